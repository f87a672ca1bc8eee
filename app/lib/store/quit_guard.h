#pragma once

#include "platform/console_log.h"
#include "platform/scheduler.h"

#include <QMetaObject>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <map>
#include <memory>

namespace quillet::app {

// Typed text kept nowhere (storage refused it and no draft could be written either) and the quit
// over it. Whoever holds such text (an editor, the composer's refused line) says so here, and
// answers retryRequested by storing it or keeping a draft of it, if it can.
//
// A quit the user asks for lets every holder try once more. Over text still kept nowhere it is
// held, once: the window stays and says why, and the quit goes on by itself as soon as the text
// is kept somewhere, or when the user asks again. While it is held, the holders try again every
// few seconds: room may come back with nothing happening in the window. An end no user waits for
// never waits.
class QuitGuard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the store")

    Q_PROPERTY(bool textKeptNowhere READ textKeptNowhere NOTIFY textKeptNowhereChanged)
    // A quit is held over such text.
    Q_PROPERTY(bool held READ held NOTIFY heldChanged)

public:
    // How often the holders try again while a quit is held.
    static constexpr int retryIntervalMs = 3000;

    QuitGuard(std::shared_ptr<ConsoleLog> console, std::shared_ptr<Scheduler> scheduler,
              QObject* parent = nullptr);
    ~QuitGuard() override;

    // Whether `holder`'s text is kept nowhere now; a holder that goes away takes its text along.
    void setKeptNowhere(const QObject* holder, bool keptNowhere);
    bool textKeptNowhere() const { return !holders_.empty(); }
    bool held() const { return held_; }

    // A quit the user asked for (a shortcut, the window's close button, the desktop's quit): true
    // when it may go on now, false when it is held.
    bool requestQuit();
    // The held quit is called off: the window stays without being asked to go.
    Q_INVOKABLE void stay();
    // An end no user waits for (a signal at logout or shutdown): one more try, one console line
    // for text still kept nowhere, and every request from now on goes through.
    void endWithoutUser();

signals:
    void textKeptNowhereChanged();
    void heldChanged();
    // Each holder of typed text stores it now, or keeps a draft of it: the user asked to quit.
    void retryRequested();
    // The same while the quit is held, with nobody asking: a holder tries without telling the
    // user again of a failure already shown.
    void retryDue();
    // A held quit may go on: no text is kept nowhere any more.
    void quitResumed();

private:
    void setHeld(bool held);
    void retryWhileHeld();
    // One console line when the app ends over text kept nowhere.
    void logLoss(const QString& how);

    std::shared_ptr<ConsoleLog> console_;
    std::shared_ptr<Scheduler> scheduler_;
    Scheduler::TimerId retry_ = 0;
    std::map<const QObject*, QMetaObject::Connection> holders_;
    bool held_ = false;
    // A quit went through: nothing holds it any more.
    bool passing_ = false;
};

} // namespace quillet::app
