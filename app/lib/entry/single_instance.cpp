#include "entry/single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace quillet::app {

namespace {
constexpr qint64 maxMessageBytes = 1024 * 1024;

QString lockError(const QLockFile& lock, const QString& fileName) {
    switch (lock.error()) {
    case QLockFile::LockFailedError:
        return QStringLiteral("another start holds %1").arg(fileName);
    case QLockFile::PermissionError:
        return QStringLiteral("%1 cannot be made: permission denied").arg(fileName);
    default:
        return QStringLiteral("%1 cannot be made").arg(fileName);
    }
}
} // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), serverName_(std::move(serverName)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

SingleInstance::~SingleInstance() {
    close();
}

QString SingleInstance::defaultServerName() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/quillet");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder + QStringLiteral("/instance");
}

QString SingleInstance::lockFileName(const QString& serverName) {
    return serverName + QStringLiteral(".lock");
}

SingleInstance::Start SingleInstance::start(const QStringList& arguments, int timeoutMs) {
    timeoutMs_ = timeoutMs;
    error_.clear();
    const QString lockName = lockFileName(serverName_);
    QLockFile lock(lockName);
    // Held only for a hand-off or a listen; a holder that died is seen as such and replaced.
    if (!lock.tryLock(4 * timeoutMs)) {
        error_ = lockError(lock, lockName);
        if (lock.error() == QLockFile::LockFailedError) return Start::busy;
        // No lock file can be made (a full or missing runtime folder): a running instance still
        // takes the hand-off; else this one runs, reachable only if no socket file is in the way.
        switch (handOff(arguments, timeoutMs)) {
        case HandOff::taken:
            return Start::handedOff;
        case HandOff::unanswered:
            return Start::busy;
        case HandOff::nobodyListens:
            break;
        }
        return server_.listen(serverName_) ? Start::listening : Start::alone;
    }
    switch (handOff(arguments, timeoutMs)) {
    case HandOff::taken:
        return Start::handedOff;
    case HandOff::unanswered:
        error_ = QStringLiteral("the running instance did not answer on %1").arg(serverName_);
        return Start::busy;
    case HandOff::nobodyListens:
        break;
    }
    // Refused under the lock: a socket file there was left by an instance that crashed.
    QLocalServer::removeServer(serverName_);
    if (server_.listen(serverName_)) return Start::listening;
    error_ = server_.errorString();
    return Start::alone;
}

SingleInstance::HandOff SingleInstance::handOff(const QStringList& arguments, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(timeoutMs)) {
        const QLocalSocket::LocalSocketError error = socket.error();
        return error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError
                   ? HandOff::nobodyListens
                   : HandOff::unanswered;
    }
    socket.write(QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact));
    if (!socket.waitForBytesWritten(timeoutMs)) return HandOff::unanswered;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return HandOff::taken;
}

void SingleInstance::close() {
    if (!server_.isListening()) return;
    // Without the lock a start could find the socket refusing between its closing and its removal,
    // make its own in its place, and lose it here. Past the wait it goes regardless: this instance
    // must stop being reachable.
    QLockFile lock(lockFileName(serverName_));
    lock.tryLock(4 * timeoutMs_);
    server_.close();
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() > maxMessageBytes) socket->abort();
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            socket->deleteLater();
            if (buffer->size() > maxMessageBytes) return;
            const QJsonDocument document = QJsonDocument::fromJson(*buffer);
            if (!document.isArray()) return;
            QStringList arguments;
            for (const QJsonValue& value : document.array())
                if (value.isString()) arguments << value.toString();
            emit argumentsReceived(arguments);
        });
    }
}

} // namespace quillet::app
