#pragma once

#include "platform/app_services.h"
#include "store/toast_banner_state.h"

#include <QFuture>
#include <QString>
#include <functional>
#include <optional>
#include <quillet/enums.h>
#include <quillet/records.h>
#include <quillet/repository.h>
#include <string>
#include <vector>

namespace quillet::app {

// What the action objects need of the store: its repository and services, and the store's own
// steps they run after a change. The store wires it; tests can record the steps in order.
struct ActionContext {
    QuilletRepository* repo = nullptr;
    AppServices services;

    std::function<void()> reloadAll;
    // The reload after a change of one item and of nothing else (AppStore::reloadItem); when
    // unset, reloadAll.
    std::function<void(const std::string& itemId)> reloadItem;
    std::function<void()> scheduleDebouncedSync;
    std::function<void(const QString& message, const std::optional<QString>& undoItemId, bool wasDelete,
                       std::optional<ItemStatus> previousStatus)>
        showToast;
    std::function<std::optional<ToastBannerState>()> currentToast;
    // Takes the toast away at once (undo consumed it).
    std::function<void()> dismissToast;
    std::function<std::vector<Item>()> carryoverTasks;
    std::function<bool()> isSyncConfigured;
    // A non-manual sync; the future finishes when the run has.
    std::function<QFuture<void>()> syncNow;
    std::function<std::optional<std::string>()> activeGoalId;
    // The main list leaves the goal view for the today filter.
    std::function<void()> leaveGoal;

    void toast(const QString& message) const { showToast(message, std::nullopt, false, std::nullopt); }
    void reloadAfterItemChange(const std::string& itemId) const {
        if (reloadItem)
            reloadItem(itemId);
        else
            reloadAll();
    }
    // "[Quillet <operation> error] <message>"
    void logError(const char* operation, const std::exception& error) const;
};

} // namespace quillet::app
