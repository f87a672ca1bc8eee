#pragma once

#include <QFuture>
#include <QPromise>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace quillet::app {

// The one open question "may Quillet read this contacts folder?". Asking again while it is open
// joins it, so the user sees one prompt; every asker gets the answer.
class ContactsAccessPrompt {
public:
    // `show` runs only when a new question opens (it may answer at once). Each call gets a future
    // of its own (a future carries one continuation).
    QFuture<bool> ask(const QString& folder, const std::function<void(const QString&)>& show);
    // False when no question is open.
    bool answer(bool allowed);

private:
    std::vector<std::shared_ptr<QPromise<bool>>> waiting_;
};

} // namespace quillet::app
