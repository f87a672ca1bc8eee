// Starts that race: separate processes (the probe, a start of the app's single instance each) let
// loose together through a FIFO, as two clicks on a launcher in the same second are.
#include "support/print_qstring.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Waits on the process's output, up to 20 s for each piece of it; "" when none came.
QString nextLine(QProcess& process) {
    while (!process.canReadLine())
        if (!process.waitForReadyRead(20000)) return QString();
    return QString::fromUtf8(process.readLine()).trimmed();
}

// The socket and the FIFO the probes wait on, held open here so that a write never blocks.
class RaceFolder {
public:
    RaceFolder() {
        EXPECT_EQ(::mkfifo(QFile::encodeName(barrier()).constData(), 0600), 0);
        fifo_ = ::open(QFile::encodeName(barrier()).constData(), O_RDWR);
        EXPECT_GE(fifo_, 0);
    }
    ~RaceFolder() { ::close(fifo_); }

    QString socket() const { return dir_.filePath("instance"); }
    QString barrier() const { return dir_.filePath("barrier"); }

    // A probe started with `argument`, waiting at the barrier.
    std::unique_ptr<QProcess> readyProbe(const QString& argument) {
        auto probe = std::make_unique<QProcess>();
        probe->start(QStringLiteral(QUILLET_INSTANCE_PROBE), {socket(), barrier(), argument});
        EXPECT_TRUE(probe->waitForStarted(20000));
        EXPECT_EQ(nextLine(*probe), "ready");
        return probe;
    }
    // Lets `count` waiting probes go at once: one write wakes them all.
    void go(int count) {
        EXPECT_EQ(::write(fifo_, std::string(std::size_t(count), 'g').data(), count), count);
    }

private:
    QTemporaryDir dir_;
    int fifo_ = -1;
};

// "listening" or "handed-off" (after which the process has ended with 0).
QString outcome(QProcess& probe) {
    const QString line = nextLine(probe);
    if (line == "handed-off") {
        EXPECT_TRUE(probe.waitForFinished(20000));
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.exitCode(), 0);
    }
    return line;
}

void quit(QProcess& instance) {
    instance.write("quit\n");
    EXPECT_EQ(nextLine(instance), "closed");
    EXPECT_TRUE(instance.waitForFinished(20000));
    EXPECT_EQ(instance.exitCode(), 0);
}

} // namespace

// Each round two starts go at once: one listens, the other hands its argument to it and exits 0.
// A later start still reaches the winner once the loser is gone, and after the winner quits the
// next round starts afresh.
TEST(SingleInstanceRace, TwoStartsAtOnceGiveOneInstance) {
    RaceFolder folder;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const QString first = QStringLiteral("a%1").arg(round), second = QStringLiteral("b%1").arg(round);
        auto a = folder.readyProbe(first);
        auto b = folder.readyProbe(second);
        folder.go(2);
        const QStringList outcomes{outcome(*a), outcome(*b)};
        ASSERT_EQ(outcomes.count("listening"), 1) << outcomes.join(" / ").toStdString();
        ASSERT_EQ(outcomes.count("handed-off"), 1) << outcomes.join(" / ").toStdString();
        const bool aWon = outcomes[0] == "listening";
        QProcess& winner = aWon ? *a : *b;
        EXPECT_EQ(nextLine(winner), "received " + (aWon ? second : first));

        auto later = folder.readyProbe(QStringLiteral("c%1").arg(round));
        folder.go(1);
        EXPECT_EQ(outcome(*later), "handed-off");
        EXPECT_EQ(nextLine(winner), QStringLiteral("received c%1").arg(round));
        quit(winner);
    }
}

// The instance quits while a start comes: the start either hands off before the socket closes or
// becomes the next instance, and a later start reaches whichever listens: the socket the quitting
// instance removes is never the new one's.
TEST(SingleInstanceRace, AStartDuringTheQuitLeavesOneReachableInstance) {
    RaceFolder folder;
    auto instance = folder.readyProbe("first");
    folder.go(1);
    ASSERT_EQ(outcome(*instance), "listening");
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        auto next = folder.readyProbe(QStringLiteral("n%1").arg(round));
        instance->write("quit\n");
        folder.go(1);
        const QString nextOutcome = outcome(*next);
        // A hand-off the quitting instance took before it closed.
        QString line = nextLine(*instance);
        if (line.startsWith("received")) line = nextLine(*instance);
        EXPECT_EQ(line, "closed");
        ASSERT_TRUE(instance->waitForFinished(20000));
        if (nextOutcome == "handed-off") {
            // Handed to the instance that was quitting: the next start is the instance.
            next = folder.readyProbe(QStringLiteral("m%1").arg(round));
            folder.go(1);
            ASSERT_EQ(outcome(*next), "listening");
        } else {
            ASSERT_EQ(nextOutcome, "listening");
        }
        auto later = folder.readyProbe(QStringLiteral("l%1").arg(round));
        folder.go(1);
        EXPECT_EQ(outcome(*later), "handed-off");
        EXPECT_EQ(nextLine(*next), QStringLiteral("received l%1").arg(round));
        instance = std::move(next);
    }
    quit(*instance);
}
