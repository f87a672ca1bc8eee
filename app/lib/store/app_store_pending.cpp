// Minimal forms of the carry-over and undo actions the home screen calls; the item actions replace them.
#include "store/app_store.h"

#include "store/conversions.h"

namespace quillet::app {

namespace {
std::vector<std::string> idsOf(const std::vector<Item>& items) {
    std::vector<std::string> ids;
    ids.reserve(items.size());
    for (const Item& item : items) ids.push_back(item.id);
    return ids;
}
} // namespace

void AppStore::bringAllCarryoverToToday() {
    const auto count = carryoverTasks_.size();
    try {
        repo_->bringCarryoverToToday(idsOf(carryoverTasks_));
    } catch (const std::exception& error) {
        services_.console->line(QStringLiteral("[Quillet bringCarryover error] ") + QString::fromUtf8(error.what()));
        return;
    }
    reloadAll();
    scheduleDebouncedSync();
    showToast(QStringLiteral("Moved %1 to Today").arg(count), std::nullopt, false, std::nullopt);
}

void AppStore::parkAllCarryover() {
    const auto count = carryoverTasks_.size();
    try {
        repo_->parkCarryoverToBacklog(idsOf(carryoverTasks_));
    } catch (const std::exception& error) {
        services_.console->line(QStringLiteral("[Quillet parkCarryover error] ") + QString::fromUtf8(error.what()));
        return;
    }
    reloadAll();
    scheduleDebouncedSync();
    showToast(QStringLiteral("Parked %1 to All").arg(count), std::nullopt, false, std::nullopt);
}

void AppStore::performUndo() {
    if (!toast_ || !toast_->undoItemId) return;
    const ToastBannerState undo = *toast_;
    setToast(std::nullopt);
    try {
        if (undo.undoWasDelete) {
            repo_->restoreItem(toStd(*undo.undoItemId));
        } else if (undo.undoPreviousStatus) {
            repo_->updateItem(toStd(*undo.undoItemId), ItemPatch{.status = undo.undoPreviousStatus});
        }
    } catch (const std::exception& error) {
        services_.console->line(QStringLiteral("[Quillet undo error] ") + QString::fromUtf8(error.what()));
        return;
    }
    reloadAll();
    scheduleDebouncedSync();
}

} // namespace quillet::app
