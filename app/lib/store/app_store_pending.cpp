// Stand-ins for store actions that are built elsewhere; they do nothing yet.
#include "store/app_store.h"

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

} // namespace quillet::app
