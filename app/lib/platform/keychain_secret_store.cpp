/*
 * Stores secrets in the desktop's secret service and turns to a small JSON file when that service
 * cannot be used. Reading blocks its caller in a nested event loop, while writing returns at once
 * and reports through its callback. Both ask the service first, and both use the same error test
 * to decide on the file, so a secret written while the service was away can be found again later.
 */
#include "platform/keychain_secret_store.h"

#include "platform/checked_save_file.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <qt6keychain/keychain.h>

namespace quillet::app {

namespace {

// Errors that mean "there is no usable Secret Service here", as opposed to "no such entry".
bool noServiceAnswered(QKeychain::Error error) {
    // Errors outside this list, such as a refused access, do not lead to the file: a read then
    // gives nothing and a write reports failure.
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented ||
           error == QKeychain::OtherError;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, QString fallbackFilePath)
    : service_(std::move(service)), fallbackFilePath_(std::move(fallbackFilePath)) {}

std::optional<QString> KeychainSecretStore::read(const QString& key) {
    // Start-up needs the key before the first reload, so this one read waits for its job.
    QKeychain::ReadPasswordJob job(service_);
    // The job lives on the stack, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    job.setKey(key);
    QEventLoop loop;
    // Connected before start() so that the end of the job cannot be missed, which would leave the
    // loop running. Other events of this thread are handled while the loop waits.
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    if (job.error() == QKeychain::NoError) return job.textData();
    // The service may be running now but have been absent when the secret was written, in which
    // case the file holds it.
    if (job.error() == QKeychain::EntryNotFound) return readFallback(key);
    if (noServiceAnswered(job.error())) return readFallback(key);
    return std::nullopt;
}

void KeychainSecretStore::write(const QString& key, const QString& value, WriteDone done) {
    auto* job = new QKeychain::WritePasswordJob(service_);
    // Nothing here keeps the pointer after start(), so the job frees itself once it has finished.
    job->setAutoDelete(true);
    job->setKey(key);
    job->setTextData(value);
    QObject::connect(job, &QKeychain::Job::finished, job, [this, key, value, done](QKeychain::Job* finished) {
        if (finished->error() == QKeychain::NoError) {
            if (done) done(true, {});
            return;
        }
        if (noServiceAnswered(finished->error())) {
            QString error;
            const bool ok = writeFallback(key, value, &error);
            if (done) done(ok, error);
            return;
        }
        if (done) done(false, QStringLiteral("Secret Service: ") + finished->errorString());
    });
    job->start();
}

std::optional<QString> KeychainSecretStore::readFallback(const QString& key) const {
    QFile file(fallbackFilePath_);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Text that is not a JSON object yields an empty object, so a damaged file reads as one
    // without the key.
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    if (!object.contains(key)) return std::nullopt;
    return object.value(key).toString();
}

bool KeychainSecretStore::writeFallback(const QString& key, const QString& value, QString* error) const {
    QJsonObject object;
    // Existing entries are loaded first because the whole file is rewritten: saving key "b" next
    // to a stored "a" must keep "a".
    if (QFile existing(fallbackFilePath_); existing.open(QIODevice::ReadOnly))
        object = QJsonDocument::fromJson(existing.readAll()).object();
    object.insert(key, value);
    // Owner-only from the first byte: the temporary file takes these permissions on open.
    if (auto failure =
            CheckedSaveFile::write(fallbackFilePath_, QJsonDocument(object).toJson(QJsonDocument::Compact),
                                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *error = *failure;
        return false;
    }
    QFile::setPermissions(fallbackFilePath_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

} // namespace quillet::app
