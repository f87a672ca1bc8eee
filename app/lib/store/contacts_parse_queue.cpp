/*
 * Turns the bytes of a contacts file into import candidates on a worker thread. parse() runs
 * parseNow() on the queue's own pool and hands the list to the caller's callback through a watch
 * tied to this object.
 */
#include "store/contacts_parse_queue.h"

#include "store/conversions.h"
#include "store/future_watch.h"

#include <QtConcurrent/QtConcurrentRun>
#include <quillet/contact_importer.h>

namespace quillet::app {

// The single thread is what keeps parses from overlapping and makes them run in the order they
// were queued.
ContactsParseQueue::ContactsParseQueue(QObject* parent) : QObject(parent) { pool_.setMaxThreadCount(1); }

ContactsParseQueue::~ContactsParseQueue() { pool_.waitForDone(); }

QList<AppleContactCandidate> ContactsParseQueue::parseNow(const QByteArray& data, const QString& ext) {
    const auto contacts =
        QuilletContactImporter::parseFile(std::string_view(data.constData(), size_t(data.size())), ext.toStdString(),
                                          false);
    QList<AppleContactCandidate> out;
    out.reserve(qsizetype(contacts.size()));
    for (const auto& contact : contacts) out << toCandidate(contact);
    return out;
}

void ContactsParseQueue::parse(QByteArray data, QString ext, Done done) {
    ++pending_;
    QFuture<QList<AppleContactCandidate>> future =
        QtConcurrent::run(&pool_, [data = std::move(data), ext = std::move(ext)] { return parseNow(data, ext); });
    FutureWatch::whenFinished(future, this, [this, done = std::move(done)](const auto& finished) {
        // Counted down before the callback, so pending() read inside it no longer includes this
        // parse. A parse without a result still calls back, with an empty list.
        --pending_;
        done(FutureWatch::resultOf(finished).value_or(QList<AppleContactCandidate>()));
    });
}

} // namespace quillet::app
