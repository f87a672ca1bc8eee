#include "store/quit_guard.h"

#include <utility>

namespace quillet::app {

QuitGuard::QuitGuard(std::shared_ptr<ConsoleLog> console, std::shared_ptr<Scheduler> scheduler, QObject* parent)
    : QObject(parent), console_(std::move(console)), scheduler_(std::move(scheduler)) {}

QuitGuard::~QuitGuard() { scheduler_->cancel(retry_); }

void QuitGuard::setKeptNowhere(const QObject* holder, bool keptNowhere) {
    const bool before = textKeptNowhere();
    const auto found = holders_.find(holder);
    if (keptNowhere && found == holders_.end()) {
        holders_.emplace(holder, connect(holder, &QObject::destroyed, this,
                                         [this, holder] { setKeptNowhere(holder, false); }));
    } else if (!keptNowhere && found != holders_.end()) {
        disconnect(found->second);
        holders_.erase(found);
    }
    if (before == textKeptNowhere()) return;
    emit textKeptNowhereChanged();
    if (held_ && !textKeptNowhere()) {
        setHeld(false);
        emit quitResumed();
    }
}

bool QuitGuard::requestQuit() {
    if (passing_) return true;
    // Asked again over the held quit: the user has read why, and goes.
    if (held_) {
        setHeld(false);
        passing_ = true;
        logLoss(QStringLiteral("quit again while held"));
        return true;
    }
    emit retryRequested();
    if (textKeptNowhere()) {
        setHeld(true);
        return false;
    }
    passing_ = true;
    return true;
}

void QuitGuard::stay() {
    setHeld(false);
}

void QuitGuard::endWithoutUser() {
    if (passing_) return;
    passing_ = true;
    setHeld(false);
    emit retryRequested();
    logLoss(QStringLiteral("ended by the session"));
}

void QuitGuard::setHeld(bool held) {
    if (held_ == held) return;
    held_ = held;
    scheduler_->cancel(std::exchange(retry_, 0));
    if (held_) retry_ = scheduler_->schedule(retryIntervalMs, [this] { retryWhileHeld(); });
    emit heldChanged();
}

void QuitGuard::retryWhileHeld() {
    retry_ = 0;
    emit retryDue();
    // Text kept meanwhile let the quit go on, which ended the hold.
    if (held_ && !retry_) retry_ = scheduler_->schedule(retryIntervalMs, [this] { retryWhileHeld(); });
}

void QuitGuard::logLoss(const QString& how) {
    if (!textKeptNowhere()) return;
    console_->error(QStringLiteral("quit"),
                    QStringLiteral("%1 with typed text neither saved nor kept on disk (%2 %3); it is lost")
                        .arg(how)
                        .arg(holders_.size())
                        .arg(holders_.size() == 1 ? QStringLiteral("place") : QStringLiteral("places")));
}

} // namespace quillet::app
