#include "common/attachment_preview_model.h"

#include "store/app_store.h"
#include "store/conversions.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

namespace quillet::app {

namespace {

// A preview shows at most this much of a text file.
constexpr qint64 previewTextLimit = 256 * 1024;

// "image", "text" or "other", by the file's MIME type.
QString fileKind(const QUrl& url) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(url.toLocalFile());
    if (type.name().startsWith(QLatin1String("image/"))) return QStringLiteral("image");
    if (type.inherits(QStringLiteral("text/plain"))) return QStringLiteral("text");
    return QStringLiteral("other");
}

} // namespace

AttachmentPreviewModel::AttachmentPreviewModel(QObject* parent) : QObject(parent) {}

QString AttachmentPreviewModel::previewText() const {
    if (previewKind_ != QLatin1String("text")) return {};
    QFile file(quickPreviewURL_.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.read(previewTextLimit));
}

QString AttachmentPreviewModel::previewTitle() const {
    // A cached copy is named "<id>_<name>"; the user knows the file by its own name.
    if (previewAttachment_ && !previewAttachment_->fileName.empty()) return qs(previewAttachment_->fileName);
    return QFileInfo(quickPreviewURL_.toLocalFile()).fileName();
}

void AttachmentPreviewModel::present(const QUrl& url, const std::optional<Attachment>& attachment) {
    previewAttachment_ = attachment;
    if (url == quickPreviewURL_) return;
    previewKind_ = url.isEmpty() ? QString() : fileKind(url);
    quickPreviewURL_ = url;
    emit quickPreviewURLChanged();
}

std::optional<Attachment> AttachmentPreviewModel::close() {
    std::optional<Attachment> attachment = std::exchange(previewAttachment_, std::nullopt);
    present(QUrl(), std::nullopt);
    // Edits made while the file was shown (here or in the app that opened it) go up with the next sync.
    if (attachment && store_) store_->checkAttachmentModifiedAfterPreview(*attachment);
    return attachment;
}

bool AttachmentPreviewModel::openPreviewExternally() {
    if (!quickPreviewURL_.isLocalFile()) return false;
    if (localFileOpener_) return localFileOpener_(quickPreviewURL_);
    return QDesktopServices::openUrl(quickPreviewURL_);
}

} // namespace quillet::app
