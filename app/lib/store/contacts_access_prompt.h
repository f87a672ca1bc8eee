#pragma once

#include <QFuture>
#include <QPromise>
#include <QString>
#include <functional>
#include <memory>

namespace quillet::app {

// The one open question "may Quillet read this contacts folder?". Asking again while it is open
// joins it, so the user sees one prompt.
class ContactsAccessPrompt {
public:
    // `show` runs only when a new question opens (it may answer at once).
    QFuture<bool> ask(const QString& folder, const std::function<void(const QString&)>& show);
    // False when no question is open.
    bool answer(bool allowed);
    bool isOpen() const { return pending_ != nullptr; }

private:
    std::shared_ptr<QPromise<bool>> pending_;
};

} // namespace quillet::app
