/*
 * Gathers the askers of one yes-or-no question and gives them all the same answer.
 */
#include "store/contacts_access_prompt.h"

namespace quillet::app {

QFuture<bool> ContactsAccessPrompt::ask(const QString& folder,
                                        const std::function<void(const QString&)>& show) {
    const bool opens = waiting_.empty();
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    waiting_.push_back(std::move(promise));
    // The promise is queued first: a `show` that answers at once would otherwise find nobody
    // waiting.
    if (opens) show(folder);
    return future;
}

bool ContactsAccessPrompt::answer(bool allowed) {
    if (waiting_.empty()) return false;
    // The list is emptied before any promise finishes, so a continuation that asks again opens a
    // new question.
    const std::vector<std::shared_ptr<QPromise<bool>>> promises = std::move(waiting_);
    waiting_.clear();
    for (const auto& promise : promises) {
        promise->addResult(allowed);
        promise->finish();
    }
    return true;
}

} // namespace quillet::app
