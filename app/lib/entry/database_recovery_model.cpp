/*
 * Runs the recovery of a damaged database on a worker thread and turns its outcome into a state
 * and a text to show. recover starts a run, the finished future brings the outcome back to this
 * object, stop only asks the run to end, and useRecovered puts the new file in place. state_
 * decides which of these calls has an effect; the others return without a change. The worker is
 * given copies of the function, the paths and the stop token, so it shares no members with this
 * object.
 */
#include "entry/database_recovery_model.h"

#include "store/future_watch.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>
#include <filesystem>
#include <map>
#include <quillet/damaged_file_swap.h>
#include <quillet/database_error.h>
#include <quillet/database_recovery.h>
#include <variant>

namespace quillet::app {

namespace {

// A recovery that ended on a stop asked for.
struct StoppedRun {};

// A recovery's report, why it failed, or its stop.
using Outcome = std::variant<DatabaseRecoveryReport, QString, StoppedRun>;

// The tables the report names, as the user knows them; in the order they are named.
const std::vector<std::pair<std::string, QString>>& tableNames() {
    // The order here is also the order of the report's sentences, as inOrder walks this list.
    static const std::vector<std::pair<std::string, QString>> names{
        {"items", QStringLiteral("items")},
        {"items_fts_content", QStringLiteral("the search index")},
        {"goals", QStringLiteral("goals")},
        {"people", QStringLiteral("people")},
        {"categories", QStringLiteral("categories")},
        {"item_goals", QStringLiteral("links to goals")},
        {"item_people", QStringLiteral("links to people")},
        {"subtasks", QStringLiteral("subtasks")},
        {"attachments", QStringLiteral("files")},
        {"sync_outbox", QStringLiteral("changes waiting to sync")},
        {"sync_state", QStringLiteral("sync settings")},
        {"server_meta", QStringLiteral("host records")},
    };
    return names;
}

// A table missing from the list is shown by its own name rather than left out.
QString nameOf(const std::string& table) {
    for (const auto& [name, shown] : tableNames())
        if (name == table) return shown;
    return QString::fromStdString(table);
}

// The report's tables, those it names first in its order.
std::vector<DatabaseRecoveryReport::Table> inOrder(const DatabaseRecoveryReport& report) {
    // The names are the outer loop, so their order wins over the report's. A report of goals, x,
    // items comes out as items, goals, x, with the unlisted x added by the second pass.
    std::vector<DatabaseRecoveryReport::Table> tables;
    for (const auto& [name, shown] : tableNames())
        for (const auto& table : report.tables)
            if (table.name == name) tables.push_back(table);
    for (const auto& table : report.tables) {
        bool named = false;
        for (const auto& [name, shown] : tableNames())
            named = named || table.name == name;
        if (!named) tables.push_back(table);
    }
    return tables;
}

// Only 1 takes the singular: "1 item", but "0 items" and "2 items".
QString count(std::int64_t n, const QString& one, const QString& many) {
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? one : many);
}

} // namespace

DatabaseRecoveryModel::DatabaseRecoveryModel(QString databasePath, Recover recover, PutInPlace putInPlace,
                                             QObject* parent)
    : QObject(parent), databasePath_(std::move(databasePath)), recover_(std::move(recover)),
      putInPlace_(std::move(putInPlace)) {
    // One thread of its own keeps runs from overlapping, and lets the destructor wait for this
    // model's work alone.
    pool_.setMaxThreadCount(1);
}

// Supplies the library's recovery and file swap to the constructor above. Each lambda keeps its
// own copy of the clock, as both run after the caller's reference may have ended.
DatabaseRecoveryModel::DatabaseRecoveryModel(QString databasePath, const Clock& clock, QObject* parent)
    : DatabaseRecoveryModel(
          std::move(databasePath),
          [clock](const std::string& damaged, const std::string& recovered, std::stop_token stop) {
              return DatabaseRecovery::recover(damaged, recovered, clock, std::move(stop));
          },
          [clock](const std::string& recovered, const std::string& database) {
              return DamagedFileSwap::putInPlace(recovered, database, clock);
          },
          parent) {}

DatabaseRecoveryModel::~DatabaseRecoveryModel() {
    // The worker holds only copies, but the process must not end under it mid-write.
    stop_.request_stop();
    // Blocks until a running recovery returns, and returns at once when none is running.
    pool_.waitForDone();
}

// The new file lies beside the damaged one under a fixed name: /data/app.db gives
// /data/recovered.db.
QString DatabaseRecoveryModel::recoveredPathFor(const QString& databasePath) {
    return QFileInfo(databasePath).dir().filePath(QStringLiteral("recovered.db"));
}

QString DatabaseRecoveryModel::reportText(const DatabaseRecoveryReport& report) {
    if (report.nothingRead())
        return QStringLiteral(
            "Nothing could be read from this file, so no new file was made. The damaged file "
            "stays as it is: keep it.");
    QStringList lines;
    // Both sources add up to the total. 40 from rows and 2 from the index read "42 items came
    // back: 40 from their own rows, 2 from the search index"; with none from the index the shorter
    // sentence is used.
    const std::int64_t items = report.itemsFromRows + report.itemsFromIndex;
    if (items == 0)
        lines << QStringLiteral("No items could be read.");
    else if (report.itemsFromIndex == 0)
        lines << count(items, QStringLiteral("item"), QStringLiteral("items")) +
                     QStringLiteral(" came back, each from its own row.");
    else
        lines << count(items, QStringLiteral("item"), QStringLiteral("items")) +
                     QStringLiteral(
                         " came back: %1 from their own rows, %2 from the search index, with their "
                         "title, text and body only.")
                         .arg(report.itemsFromRows)
                         .arg(report.itemsFromIndex);
    if (report.itemsLost > 0)
        lines << QStringLiteral("%1 more %2 named in the file, but %3 text could be read nowhere.")
                     .arg(report.itemsLost)
                     .arg(report.itemsLost == 1 ? QStringLiteral("item is") : QStringLiteral("items are"),
                          report.itemsLost == 1 ? QStringLiteral("its") : QStringLiteral("their"));

    QStringList others;
    QStringList damaged;
    std::int64_t refused = 0;
    for (const auto& table : inOrder(report)) {
        // Damage and refusals are gathered before the skip below, so tables left out of the "Also
        // read" line still count in the later sentences.
        if (table.damageMet) damaged << nameOf(table.name);
        refused += table.refused;
        // The items are told above; the sync state and the host's records are no records of the user's.
        if (table.name == "items" || table.name == "items_fts_content" || table.name == "sync_state" ||
            table.name == "server_meta" || table.read == 0)
            continue;
        others << QStringLiteral("%1 %2").arg(nameOf(table.name)).arg(table.read);
    }
    if (!others.isEmpty())
        lines << QStringLiteral("Also read (removed ones included): ") + others.join(", ") + ".";
    if (!damaged.isEmpty())
        lines << QStringLiteral("Damaged pages were met in %1: what was only on them is lost.")
                     .arg(damaged.join(", "));
    if (refused > 0)
        lines << count(refused, QStringLiteral("record was"), QStringLiteral("records were")) +
                     QStringLiteral(
                         " left out: each names an item or other record that could not be read, or "
                         "holds a value that does not fit.");
    if (report.schemaDamaged)
        lines << QStringLiteral(
            "The file's list of its tables was damaged: their pages were found by what their rows look like.");
    // A renewed device is tested first, so the advice to set the Host PC again appears only when
    // the device was neither renewed nor kept. A kept device adds no line here.
    if (report.deviceRenewed)
        lines << QStringLiteral(
            "The count of changes sent to the Host PC could not be read: this computer now syncs as a new "
            "device, so that none of its changes is taken for one the Host PC already has.");
    else if (!report.deviceKept)
        lines << QStringLiteral(
            "The sync settings could not be read: to sync, set the Host PC again in Settings; "
            "the Host PC then takes this computer for a new device.");
    if (report.firstSyncCompares)
        lines << QStringLiteral(
            "The list of changes waiting for the Host PC was damaged: the next sync first compares this file "
            "with the Host PC, and sends the changes made here that it lacks. Where another device changed "
            "an "
            "item since, that version stays, and the text typed here is kept beside it as a copy.");
    // Promised only while the file still has a device to sync as and the report says that it
    // syncs.
    if ((report.deviceKept || report.deviceRenewed) && report.syncs)
        lines << QStringLiteral(
            "The next sync pulls everything again from the Host PC: the items it holds come "
            "back whole.");
    lines << QStringLiteral("The new file is %1. The damaged file stays as it is.")
                 .arg(QString::fromStdString(report.recoveredPath));
    return lines.join(QLatin1Char('\n'));
}

// Both fields change before the one signal, so a slot reads a state and a text that belong
// together. An empty report clears the text of the run before.
void DatabaseRecoveryModel::setState(State state, QString report) {
    state_ = state;
    report_ = std::move(report);
    emit stateChanged();
}

void DatabaseRecoveryModel::recover() {
    // A new run may start from Ready, Failed, NothingRead or Recovered, but not while a worker is
    // busy or once the file is placed.
    if (state_ == Recovering || state_ == Stopping || state_ == Placed) return;
    // A stop source stays stopped once asked, so reusing the old one would end the next run at its
    // first check.
    stop_ = std::stop_source();
    setState(Recovering, {});
    const std::string damaged = databasePath_.toStdString();
    const std::string recovered = recoveredPathFor(databasePath_).toStdString();
    QFuture<Outcome> future = QtConcurrent::run(
        &pool_, [recover = recover_, damaged, recovered, stop = stop_.get_token()]() -> Outcome {
            // Exceptions become values here, so the handler below can tell a stop from a failure.
            // Stopped is caught first; otherwise it could be taken for an error if it is a
            // std::exception.
            try {
                return recover(damaged, recovered, stop);
            } catch (const DatabaseRecovery::Stopped&) {
                return StoppedRun{};
            } catch (const std::exception& error) {
                return QString::fromUtf8(error.what());
            }
        });
    FutureWatch::whenFinished(future, this, [this](const QFuture<Outcome>& done) {
        const auto outcome = FutureWatch::resultOf(done);
        if (!outcome) {
            setState(Failed,
                     QStringLiteral("The recovery stopped before its end. The damaged file stays as it is."));
        } else if (std::holds_alternative<StoppedRun>(*outcome)) {
            // Back to Ready and not Failed, as the stop was asked for; recover can be called
            // again.
            setState(Ready, QStringLiteral("The recovery was stopped: no new file was made. The damaged file "
                                           "stays as it is."));
        } else if (const auto* error = std::get_if<QString>(&*outcome)) {
            setState(Failed,
                     QStringLiteral("The recovery failed: %1. The damaged file stays as it is.").arg(*error));
        } else {
            const auto& report = std::get<DatabaseRecoveryReport>(*outcome);
            // Stored before the state changes, because a slot on stateChanged may call
            // useRecovered at once. A run that finishes in spite of a stop request also ends here,
            // going from Stopping to its real result.
            recoveredPath_ = QString::fromStdString(report.recoveredPath);
            setState(report.nothingRead() ? NothingRead : Recovered, reportText(report));
        }
    });
}

// Only raises the request. The state stays Stopping until the worker returns and its future sets
// the next one.
void DatabaseRecoveryModel::stop() {
    if (state_ != Recovering) return;
    stop_.request_stop();
    setState(Stopping, {});
}

void DatabaseRecoveryModel::useRecovered() {
    if (state_ != Recovered) return;
    // Must come before the swap, as this is where the owner lets go of the damaged file.
    if (beforePlacing_) beforePlacing_();
    try {
        // The swap returns the path where the damaged file is now kept, which the text passes on.
        const std::string aside = putInPlace_(recoveredPath_.toStdString(), databasePath_.toStdString());
        setState(
            Placed,
            QStringLiteral("The recovered file is in place; Quillet starts again on it. The damaged file is "
                           "kept as %1.")
                .arg(QString::fromStdString(aside)));
    } catch (const std::exception& error) {
        // Failed is not Recovered, so another attempt at placing needs a new recovery first.
        setState(Failed, QStringLiteral("The recovered file could not be put in place: %1. Nothing of the "
                                        "damaged file was written.")
                             .arg(QString::fromUtf8(error.what())));
        return;
    }
    // Sent after the state is Placed, since DatabaseErrorWindow::restarting looks for that state
    // once the event loop is told to end.
    emit restartRequested();
}

} // namespace quillet::app
