// Stand-ins for store actions that are built elsewhere; they do nothing yet.
#include "store/app_store.h"

#include <QtConcurrent>

namespace quillet::app {

void AppStore::toggleDone(const QString&) {}
void AppStore::toggleWaiting(const QString&) {}
void AppStore::toggleKind(const QString&) {}
void AppStore::bringItemToToday(const QString&) {}
void AppStore::archiveItem(const QString&) {}
void AppStore::copyItemText(const QString&) {}
void AppStore::deleteItem(const QString&) {}
void AppStore::openWhatsApp(const QString&) {}
void AppStore::callPhone(const QString&) {}
void AppStore::copyPhone(const QString&) {}

QFuture<std::optional<QString>> AppStore::fetchAttachmentForPreview(const Attachment&) {
    return QtFuture::makeReadyFuture(std::optional<QString>());
}

std::optional<Item> AppStore::attachIncomingFile(const IncomingSharedFile&, const Item&) { return std::nullopt; }

std::optional<Item> AppStore::createItemWithIncomingFile(const IncomingSharedFile&, const QString&, ItemKind) {
    return std::nullopt;
}

} // namespace quillet::app
