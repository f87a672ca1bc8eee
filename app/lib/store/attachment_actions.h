#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <quillet/attachment.h>

class QIODevice;

namespace quillet::app {

class AppStore;
class Sha256Hasher;

// The store's attachment actions: files into the attachments cache and recorded on an item, blank
// text files, the freshest copy for a preview, edits noticed after a preview, deletion. Main
// thread only; every success is followed by a reload and a debounced sync.
class AttachmentActions {
public:
    explicit AttachmentActions(AppStore& store) : store_(store) {}

    // Writes the bytes to "<cache>/<id>_<sanitised name>" and records them. An empty `mimeType`
    // is taken from the name's extension. None (with a console line and a toast) on failure.
    std::optional<Attachment> addAttachment(const QString& itemId, const QString& fileName, const QByteArray& data,
                                            const QString& mimeType);
    // addAttachment for an item being made in the caller's open transaction: the reload and the
    // sync wait for the caller, who removes the file (its localCachePath) should it roll back.
    std::optional<Attachment> addAttachmentInTransaction(const QString& itemId, const QString& fileName,
                                                         const QByteArray& data, const QString& mimeType);
    // A picked file, copied and hashed in chunks; files over 512 MiB are refused as unreadable.
    std::optional<Attachment> importAttachment(const QString& itemId, const QUrl& fileUrl);
    // A local file copied and hashed in chunks under the given name and type (an empty type is
    // taken from the name). A source that cannot be read is reported only through `readFailure`;
    // any other failure as addAttachment's.
    std::optional<Attachment> importFile(const QString& itemId, const QString& path, const QString& fileName,
                                         const QString& mimeType,
                                         const std::function<void(const QString&)>& readFailure);
    // Another item's attachment stored again for `itemId` from its cached file: a new id with the
    // same name, type and bytes. None when no cached copy can be read (a console line) or storing
    // fails (as addAttachment).
    std::optional<Attachment> copyAttachment(const Attachment& source, const QString& itemId);
    // An empty starter file for "md", "csv" or any other (plain text) extension.
    std::optional<Attachment> createBlankFileAttachment(const QString& itemId, const QString& fileName);
    // The local path to show, or none. A cached file edited outside the app is marked dirty first,
    // so the freshness check keeps it instead of downloading the Host PC's copy over it.
    QFuture<std::optional<QString>> fetchAttachmentForPreview(const Attachment& attachment);
    // Records edits made while the preview was open and toasts "Synced changes: " + name.
    void checkAttachmentModifiedAfterPreview(const Attachment& attachment);
    void deleteAttachment(const QString& attachmentId);

    QString sanitizeFileName(const QString& fileName) const;

private:
    enum class Copy { done, readFailed, writeFailed };
    struct CopyOutcome {
        Copy result = Copy::done;
        QString error;
    };
    using CopyInto = std::function<CopyOutcome(QIODevice& out, Sha256Hasher& hash, qint64& size)>;

    enum class After { reloadAndSync, nothing };

    // addAttachment's steps with the bytes coming from `copy`. A read failure of the source is
    // reported by `readFailure`; every other failure as addAttachment's.
    std::optional<Attachment> store(const QString& itemId, const QString& fileName, const QString& mimeType,
                                    const CopyInto& copy,
                                    const std::function<void(const QString&)>& readFailure,
                                    After after = After::reloadAndSync);
    static CopyInto copyOf(const QByteArray& data);
    // Marks the attachment dirty when its cached file no longer has the stored hash; true when it
    // did so. `stored` is the record as read now.
    bool markDirtyWhenChanged(const Attachment& stored);
    void failed(const QString& operation, const QString& error, const QString& toast);

    AppStore& store_;
};

} // namespace quillet::app
