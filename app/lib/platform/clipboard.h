#pragma once

#include <QImage>
#include <QString>
#include <memory>

class QMimeData;

namespace quillet::app {

// The system clipboard: plain text (phone numbers, item text), images and rich MIME data (the editor).
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString& text) = 0;
    virtual QString text() const = 0;
    virtual void setImage(const QImage& image) = 0;
    virtual QImage image() const = 0;
    // Takes ownership of `data`.
    virtual void setMimeData(QMimeData* data) = 0;
    // Owned by the clipboard; null when it is empty.
    virtual const QMimeData* mimeData() const = 0;
};

} // namespace quillet::app
