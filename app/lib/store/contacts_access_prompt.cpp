#include "store/contacts_access_prompt.h"

namespace quillet::app {

QFuture<bool> ContactsAccessPrompt::ask(const QString& folder, const std::function<void(const QString&)>& show) {
    if (pending_) return pending_->future();
    pending_ = std::make_shared<QPromise<bool>>();
    pending_->start();
    QFuture<bool> future = pending_->future();
    show(folder);
    return future;
}

bool ContactsAccessPrompt::answer(bool allowed) {
    if (!pending_) return false;
    const std::shared_ptr<QPromise<bool>> promise = std::move(pending_);
    promise->addResult(allowed);
    promise->finish();
    return true;
}

} // namespace quillet::app
