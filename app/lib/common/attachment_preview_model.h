#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <quillet/attachment.h>

namespace quillet::app {

class AppStore;

// The in-app quick look of one local file (FilePreviewPopup.qml): what kind of file it is, its
// text, its title, and opening it in the desktop's own app. Closing it checks a previewed
// attachment for edits made meanwhile. Owned by each screen that previews files.
class AttachmentPreviewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a screen's view model")

    Q_PROPERTY(QUrl quickPreviewURL READ quickPreviewURL NOTIFY quickPreviewURLChanged)
    Q_PROPERTY(bool presented READ presented NOTIFY quickPreviewURLChanged)
    Q_PROPERTY(QString previewKind READ previewKind NOTIFY quickPreviewURLChanged)
    Q_PROPERTY(QString previewText READ previewText NOTIFY quickPreviewURLChanged)
    Q_PROPERTY(QString previewTitle READ previewTitle NOTIFY quickPreviewURLChanged)

public:
    // Opens a local file in the desktop's own app.
    using LocalFileOpener = std::function<bool(const QUrl&)>;

    explicit AttachmentPreviewModel(QObject* parent = nullptr);

    void setStore(AppStore* store) { store_ = store; }
    void setLocalFileOpener(LocalFileOpener opener) { localFileOpener_ = std::move(opener); }

    QUrl quickPreviewURL() const { return quickPreviewURL_; }
    bool presented() const { return !quickPreviewURL_.isEmpty(); }
    const std::optional<Attachment>& previewingAttachment() const { return previewAttachment_; }
    // "image", "text" or "other" for the shown file, its text (cut) and its title: an attachment's
    // own file name, else the file's name.
    QString previewKind() const { return previewKind_; }
    QString previewText() const;
    QString previewTitle() const;

    // Shows `url`; an empty url hides the preview without the check.
    void present(const QUrl& url, const std::optional<Attachment>& attachment);
    // Hides the preview; a previewed attachment is checked for edits (once) and returned.
    std::optional<Attachment> close();
    Q_INVOKABLE bool openPreviewExternally();

signals:
    void quickPreviewURLChanged();

private:
    QPointer<AppStore> store_;
    LocalFileOpener localFileOpener_;
    QUrl quickPreviewURL_;
    // Looked up once per presented file; the preview's bindings read it often.
    QString previewKind_;
    std::optional<Attachment> previewAttachment_;
};

} // namespace quillet::app
