/*
 * Decides whether the app may quit while typed text is not on disk. Holders report through
 * setKeeping, and the map has only those whose text is at risk, so an empty map lets a quit
 * through. A quit request asks the holders to try again, then either passes or is held; a timer
 * repeats the try until the map empties, the user asks again or the hold is called off.
 */
#include "store/quit_guard.h"

#include <algorithm>
#include <utility>

namespace quillet::app {

QuitGuard::QuitGuard(std::shared_ptr<ConsoleLog> console, std::shared_ptr<Scheduler> scheduler, QObject* parent)
    : QObject(parent), console_(std::move(console)), scheduler_(std::move(scheduler)) {}

QuitGuard::~QuitGuard() { scheduler_->cancel(retry_); }

void QuitGuard::setKeeping(const QObject* holder, TextKeeping keeping) {
    const bool before = textKeptNowhere();
    const auto found = holders_.find(holder);
    if (keeping != TextKeeping::onDisk && found == holders_.end()) {
        // A destroyed holder is taken out like one whose text reached the disk, so it cannot hold
        // up a quit; its pointer then serves only as the map key.
        holders_.emplace(holder, Holder{keeping, connect(holder, &QObject::destroyed, this, [this, holder] {
                                                     setKeeping(holder, TextKeeping::onDisk);
                                                 })});
    } else if (keeping != TextKeeping::onDisk) {
        found->second.keeping = keeping;
    } else if (found != holders_.end()) {
        // Otherwise a holder that is added again later would have two connections.
        disconnect(found->second.gone);
        holders_.erase(found);
    }
    if (before != textKeptNowhere()) emit textKeptNowhereChanged();
    if (held_ && !textNotOnDisk()) {
        // The hold ends before the signal: a listener that calls requestQuit from it would
        // otherwise count as the user asking again, and a loss would be logged.
        setHeld(false);
        emit quitResumed();
    }
}

bool QuitGuard::textKeptNowhere() const {
    return std::any_of(holders_.begin(), holders_.end(),
                       [](const auto& holder) { return holder.second.keeping == TextKeeping::nowhere; });
}

QString QuitGuard::heldMessage() const {
    if (textKeptNowhere())
        return QStringLiteral(
            "Typed text could not be saved, and no copy could be kept on disk: it is only in this window. "
            "Free some space; it is saved as soon as storage works again, and Quillet then quits. Quitting "
            "again quits now, and the text is lost.");
    return QStringLiteral(
        "Typed text could not be saved, and no copy could be kept on disk: it is kept in memory only, "
        "until you log out. Free some space; it is saved as soon as storage works again, and Quillet then "
        "quits. Quitting again quits now, and the text is lost if you log out before Quillet starts again.");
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
    // Holders have to answer before this emit returns, since the next line already reads the map.
    emit retryRequested();
    if (textNotOnDisk()) {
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
    // Set before the holders try, so a quit requested meanwhile goes through. With the hold ended
    // too, their success does not emit quitResumed.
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
    // This timer has fired. A retryDue handler may end the hold and even start a new one with its
    // own timer, so a non-zero id afterwards means none is needed.
    retry_ = 0;
    emit retryDue();
    // Text kept meanwhile let the quit go on, which ended the hold.
    if (held_ && !retry_) retry_ = scheduler_->schedule(retryIntervalMs, [this] { retryWhileHeld(); });
}

void QuitGuard::logLoss(const QString& how) {
    const auto nowhere = std::size_t(std::count_if(holders_.begin(), holders_.end(), [](const auto& holder) {
        return holder.second.keeping == TextKeeping::nowhere;
    }));
    const auto places = [](std::size_t count) {
        return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? QStringLiteral("place") : QStringLiteral("places"));
    };
    if (nowhere > 0)
        console_->error(QStringLiteral("quit"),
                        QStringLiteral("%1 with typed text neither saved nor kept on disk (%2); it is lost")
                            .arg(how, places(nowhere)));
    // The holders left over are those in memory only: of three with one kept nowhere, the lines
    // say "1 place" and "2 places".
    if (holders_.size() > nowhere)
        console_->error(QStringLiteral("quit"),
                        QStringLiteral("%1 with typed text kept only in memory (%2); it is lost at logout")
                            .arg(how, places(holders_.size() - nowhere)));
}

} // namespace quillet::app
