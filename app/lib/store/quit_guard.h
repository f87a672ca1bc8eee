#pragma once

#include "platform/console_log.h"
#include "store/text_keeping.h"
#include "platform/scheduler.h"

#include <QMetaObject>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <map>
#include <memory>

namespace quillet::app {

// Typed text kept nowhere (storage refused it and no draft could be written either), or only in
// the runtime folder, which the logout empties, and the quit over it. Whoever holds such text (an
// editor, the composer's refused line) says so here, and answers retryRequested by storing it or
// keeping a draft of it on disk, if it can.
//
// A quit the user asks for lets every holder try once more. Over text still not on disk it is
// held, once: the window stays and says why, and the quit goes on by itself as soon as the text
// is stored or on disk, or when the user asks again. While it is held, the holders try again every
// few seconds: room may come back with nothing happening in the window. An end no user waits for
// never waits.
class QuitGuard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the store")

    Q_PROPERTY(bool textKeptNowhere READ textKeptNowhere NOTIFY textKeptNowhereChanged)
    // A quit is held over such text.
    Q_PROPERTY(bool held READ held NOTIFY heldChanged)
    // Why it is held.
    Q_PROPERTY(QString heldMessage READ heldMessage NOTIFY textKeptNowhereChanged)

public:
    // How often the holders try again while a quit is held.
    static constexpr int retryIntervalMs = 3000;

    QuitGuard(std::shared_ptr<ConsoleLog> console, std::shared_ptr<Scheduler> scheduler,
              QObject* parent = nullptr);
    ~QuitGuard() override;

    // Where `holder`'s text is kept now besides its window (onDisk also for text stored); a holder
    // that goes away takes its text along.
    void setKeeping(const QObject* holder, TextKeeping keeping);
    bool textKeptNowhere() const;
    // Some text is kept nowhere or only until the logout: a quit the user asks for is held.
    bool textNotOnDisk() const { return !holders_.empty(); }
    bool held() const { return held_; }
    QString heldMessage() const;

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
    // A held quit may go on: all typed text is stored or on disk.
    void quitResumed();

private:
    void setHeld(bool held);
    void retryWhileHeld();
    // A console line when the app ends over text kept nowhere, and one over text only in memory.
    void logLoss(const QString& how);

    std::shared_ptr<ConsoleLog> console_;
    std::shared_ptr<Scheduler> scheduler_;
    Scheduler::TimerId retry_ = 0;
    struct Holder {
        TextKeeping keeping;
        QMetaObject::Connection gone;
    };
    std::map<const QObject*, Holder> holders_;
    bool held_ = false;
    // A quit went through: nothing holds it any more.
    bool passing_ = false;
};

} // namespace quillet::app
