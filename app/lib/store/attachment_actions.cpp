/*
 * Creates, imports, copies and deletes attachments, and notices when a cached file was edited
 * outside the app. Each way of adding one ends in store(), which writes the bytes to the cache
 * folder while hashing and counting them, commits the file and then adds the record; callers
 * differ only in the copy function they pass. Edits are found by comparing a file's digest with
 * the one in its record. Successful changes reload the store and schedule a sync, except for
 * additions made inside a caller's transaction. Failures are logged, some also shown as a toast,
 * and come back as an empty result or false.
 */
#include "store/attachment_actions.h"

#include "platform/bounded_file_reader.h"
#include "platform/checked_save_file.h"
#include "store/app_store.h"
#include "store/conversions.h"
#include "store/file_digest.h"
#include "store/file_name_rules.h"
#include "store/private_folder.h"
#include "store/sha256_hasher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <quillet/attachment_cache_file.h>
#include <quillet/ids.h>

namespace quillet::app {

namespace {

const QString octetStream = QStringLiteral("application/octet-stream");
// 1 << 20 is 1,048,576 bytes. It caps how much of an imported file is held in memory at once.
constexpr qint64 copyChunkBytes = 1 << 20;

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

} // namespace

QString AttachmentActions::sanitizeFileName(const QString& fileName) const {
    return FileNameRules::sanitizeFileName(fileName, store_.services().clock.now());
}

// Logs every failure under its operation name; an empty toast text keeps it out of the user's
// sight.
void AttachmentActions::failed(const QString& operation, const QString& error, const QString& toast) {
    store_.services().console->error(operation, error);
    if (!toast.isEmpty()) store_.showToast(toast, std::nullopt, false, std::nullopt);
}

// The returned function refers to data without copying it, so it must be run while the caller's
// array is still alive. Both callers use it up within a single store() call.
AttachmentActions::CopyInto AttachmentActions::copyOf(const QByteArray& data) {
    return [&data](QIODevice& out, Sha256Hasher& hash, qint64& size) {
        // Hash and size are set only after the write succeeded; a default CopyOutcome reports
        // success.
        if (auto reason = CheckedSaveFile::writeAll(out, data))
            return CopyOutcome{Copy::writeFailed, *reason};
        hash.addData(data);
        size = data.size();
        return CopyOutcome{};
    };
}

std::optional<Attachment> AttachmentActions::addAttachment(const QString& itemId, const QString& fileName,
                                                           const QByteArray& data, const QString& mimeType) {
    return store(itemId, fileName, mimeType, copyOf(data), {});
}

std::optional<Attachment> AttachmentActions::addAttachmentInTransaction(const QString& itemId,
                                                                        const QString& fileName,
                                                                        const QByteArray& data,
                                                                        const QString& mimeType) {
    // With After::nothing neither the reload nor the sync is started, so the store's loaded lists
    // stay as they are until something else reloads them.
    return store(itemId, fileName, mimeType, copyOf(data), {}, After::nothing);
}

// The order is folder, file, copy, commit, record. An empty mimeType is derived from the sanitized
// name. The copy function must feed the same bytes to the device and the hash and add up their
// size, since those values go into the record unchecked.
std::optional<Attachment> AttachmentActions::store(const QString& itemId, const QString& fileName,
                                                   const QString& mimeType, const CopyInto& copy,
                                                   const std::function<void(const QString&)>& readFailure,
                                                   After after) {
    const QString name = sanitizeFileName(fileName);
    // The id is made before the file because it is part of the cache path. The record gets the
    // same id and name, which lets copyAttachment work out the path again.
    const std::string id = QuilletIDs::uuidv7(store_.services().clock.now());
    const QString mime = mimeType.isEmpty() ? FileNameRules::mimeTypeForName(name, octetStream) : mimeType;
    const QString cacheDir = store_.attachmentsCacheDir();
    const auto fail = [&](const QString& error) {
        failed(QStringLiteral("addAttachment"), error, QStringLiteral("Failed to attach file"));
        return std::nullopt;
    };

    if (!PrivateFolder::ensure(cacheDir)) return fail(cacheDir + QStringLiteral(": cannot create the folder"));
    const QString path =
        QString::fromStdString(attachmentCachePath(cacheDir.toStdString(), id, name.toStdString()).string());
    CheckedSaveFile file(path);
    if (const auto error = file.open()) return fail(*error);
    Sha256Hasher hash;
    qint64 size = 0;
    const CopyOutcome outcome = copy(file.device(), hash, size);
    if (outcome.result != Copy::done) {
        // Cancelled before anything is reported, so a partly written file is not committed under
        // the final path.
        file.cancel();
        // A read failure goes to the caller's handler, which logs it under its own operation and
        // picks its own toast. Write failures, and read failures without a handler, get the
        // general message from fail.
        if (outcome.result == Copy::readFailed && readFailure) {
            readFailure(outcome.error);
            return std::nullopt;
        }
        return fail(path + QStringLiteral(": ") + outcome.error);
    }
    // The commit comes before the record is added, so a failed write cannot leave a record that
    // points at a missing file.
    if (const auto error = file.commit()) return fail(*error);

    try {
        Attachment attachment = store_.repo().addAttachment(
            id, itemId.toStdString(), name.toStdString(), name.toStdString(), mime.toStdString(), size,
            hash.hexResult().toStdString(), path.toStdString());
        if (after == After::reloadAndSync) {
            store_.reloadAll();
            store_.scheduleDebouncedSync();
        }
        return attachment;
    } catch (const std::exception& error) {
        return fail(errorText(error));
    }
}

std::optional<Attachment> AttachmentActions::importAttachment(const QString& itemId, const QUrl& fileUrl) {
    const auto readFailed = [this](const QString& error) {
        failed(QStringLiteral("importAttachment"), error, QStringLiteral("Failed to read file"));
    };
    // toLocalFile gives an empty string for a URL that is not a local file, such as a web address;
    // that is reported as a read failure before anything is opened.
    const QString path = fileUrl.toLocalFile();
    if (path.isEmpty()) {
        readFailed(fileUrl.toString() + QStringLiteral(": not a local file"));
        return std::nullopt;
    }
    const QString name = fileUrl.fileName();
    return importFile(itemId, path, name, FileNameRules::mimeTypeForName(name, octetStream), readFailed);
}

// Streams a file on disk into store(). The source is opened first, so an unreadable file is
// reported through readFailure before an id or a cache file exists.
std::optional<Attachment> AttachmentActions::importFile(const QString& itemId, const QString& path,
                                                        const QString& fileName, const QString& mimeType,
                                                        const std::function<void(const QString&)>& readFailure) {
    QFile source(path);
    if (const auto error = BoundedFileReader::open(source, BoundedFileReader::maxFileBytes)) {
        if (readFailure) readFailure(*error);
        return std::nullopt;
    }

    const CopyInto copy = [&](QIODevice& out, Sha256Hasher& hash, qint64& size) {
        QByteArray chunk;
        // Reads until the end in chunks: a file of 2,621,440 bytes, if the limit allows it,
        // arrives as 1,048,576, 1,048,576 and 524,288.
        while (!source.atEnd()) {
            chunk = source.read(copyChunkBytes);
            // Tested before the empty check, because a failed read also returns an empty array and
            // would otherwise pass for the end of the file, storing a truncated copy.
            if (source.error() != QFileDevice::NoError)
                return CopyOutcome{Copy::readFailed, path + QStringLiteral(": ") + source.errorString()};
            // An empty read without an error ends the loop, which could otherwise spin if atEnd
            // stays false.
            if (chunk.isEmpty()) break;
            size += chunk.size();
            // Counts the bytes really read, so a file that grows during the copy is still caught.
            // Exactly maxFileBytes passes, one byte more fails, and the chunk that crosses the
            // limit is not written.
            if (size > BoundedFileReader::maxFileBytes)
                return CopyOutcome{Copy::readFailed,
                                   BoundedFileReader::tooBigMessage(path, size, BoundedFileReader::maxFileBytes)};
            if (auto reason = CheckedSaveFile::writeAll(out, chunk))
                return CopyOutcome{Copy::writeFailed, *reason};
            hash.addData(chunk);
        }
        return CopyOutcome{};
    };
    return store(itemId, fileName, mimeType, copy, readFailure);
}

// The copy becomes an attachment of its own, with a new id and its own cache file, and shares
// nothing on disk with the source.
std::optional<Attachment> AttachmentActions::copyAttachment(const Attachment& source, const QString& itemId) {
    // The record's path, else where the cache keeps the file by its id and name.
    QString path = QString::fromStdString(source.localCachePath);
    // A recorded path that no longer names a regular file is treated like an empty one.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        path = QString::fromStdString(
            attachmentCachePath(store_.attachmentsCacheDir().toStdString(), source.id, source.fileName).string());
    // The empty toast means an unreadable source is only logged; a failed write still shows the
    // toast from store().
    const auto readFailed = [this](const QString& error) { failed(QStringLiteral("copyAttachment"), error, {}); };
    return importFile(itemId, path, qs(source.fileName), qs(source.mimeType), readFailed);
}

std::optional<Attachment> AttachmentActions::createBlankFileAttachment(const QString& itemId,
                                                                       const QString& fileName) {
    // Sanitized here already because the extension and the heading are taken from the final name.
    const QString name = sanitizeFileName(fileName);
    const QString ext = FileNameRules::extension(name).toLower();
    QByteArray content;
    // The content follows the lower-cased extension: "Notes.MD" starts as "# Notes" and an empty
    // line, a csv gets one header row, and other names give a file of zero bytes.
    if (ext == QLatin1String("md"))
        content = (QStringLiteral("# ") + FileNameRules::withoutExtension(name) + QStringLiteral("\n\n")).toUtf8();
    else if (ext == QLatin1String("csv"))
        content = QByteArrayLiteral("Kolom 1,Kolom 2,Kolom 3\n");
    const QString mime = FileNameRules::mimeTypeForName(name, QStringLiteral("text/plain"));
    return addAttachment(itemId, name, content, mime);
}

// True only when the file's digest differs from the record and the repository accepted the change.
// No path, an unreadable file, equal digests and a repository error all give false, without a
// reload or a sync.
bool AttachmentActions::markDirtyWhenChanged(const Attachment& stored) {
    if (stored.localCachePath.empty()) return false;
    const auto digest = FileDigest::ofFile(QString::fromStdString(stored.localCachePath));
    if (!digest || digest->sha256.toStdString() == stored.sha256) return false;
    try {
        store_.repo().markAttachmentDirty(stored.id, digest->size, digest->sha256.toStdString());
    } catch (const std::exception& error) {
        failed(QStringLiteral("markAttachmentDirty"), errorText(error), {});
        return false;
    }
    store_.reloadAll();
    store_.scheduleDebouncedSync();
    return true;
}

QFuture<std::optional<QString>> AttachmentActions::fetchAttachmentForPreview(const Attachment& attachment) {
    try {
        // Local edits are recorded before the backend is asked for the latest version, so that it
        // does not run while an edited file still counts as unchanged.
        if (const auto stored = store_.repo().getAttachment(attachment.id)) markDirtyWhenChanged(*stored);
    } catch (const std::exception&) {
        // The freshness check reads the record again and falls back to the app's copy.
    }
    // An empty host tells the backend call that sync is not configured; the call is made either
    // way.
    const QString host = store_.isSyncConfigured() ? store_.hostURL() : QString();
    return store_.services().syncBackend->ensureLatest(attachment, host, store_.apiKey());
}

void AttachmentActions::checkAttachmentModifiedAfterPreview(const Attachment& attachment) {
    std::optional<Attachment> stored;
    try {
        // The record is read again instead of relying on the passed attachment, whose digest and
        // path may be out of date by the time the preview closes.
        stored = store_.repo().getAttachment(attachment.id);
    } catch (const std::exception&) {
        return;
    }
    if (!stored || !markDirtyWhenChanged(*stored)) return;
    store_.showToast(QStringLiteral("Synced changes: ") + qs(stored->fileName), std::nullopt, false, std::nullopt);
}

void AttachmentActions::deleteAttachment(const QString& attachmentId) {
    try {
        store_.repo().deleteAttachment(attachmentId.toStdString());
    } catch (const std::exception& error) {
        failed(QStringLiteral("deleteAttachment"), errorText(error), {});
        return;
    }
    // Reached only when the repository call did not throw; a failed delete is logged without a
    // toast and leaves the loaded lists alone.
    store_.reloadAll();
    store_.scheduleDebouncedSync();
}

} // namespace quillet::app
