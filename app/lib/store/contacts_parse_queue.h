#pragma once

#include "platform/apple_contact_candidate.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <functional>

namespace quillet::app {

// Contact files parsed off the main thread, so a file of many thousand cards leaves the window
// answering. One parse runs at a time, and results come back on the owner's thread in the order the
// files came; none comes back once the queue is gone.
class ContactsParseQueue : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(QList<AppleContactCandidate>)>;

    explicit ContactsParseQueue(QObject* parent = nullptr);
    // Waits for the parse in progress; its result is dropped.
    ~ContactsParseQueue() override;

    // The candidates of `data` read as a vCard or CSV file by `ext` (every contact, with or
    // without a phone).
    void parse(QByteArray data, QString ext, Done done);
    // Parses still to come back.
    int pending() const { return pending_; }
    // The candidates of `data`, on the calling thread.
    static QList<AppleContactCandidate> parseNow(const QByteArray& data, const QString& ext);

private:
    QThreadPool pool_;
    int pending_ = 0;
};

} // namespace quillet::app
