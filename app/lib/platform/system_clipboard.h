/*
 * Declares a clipboard without state of its own.
 */
#pragma once

#include "platform/clipboard.h"

namespace quillet::app {

// QGuiApplication's clipboard.
class SystemClipboard : public Clipboard {
public:
    void setText(const QString& text) override;
    QString text() const override;
    void setImage(const QImage& image) override;
    QImage image() const override;
    void setMimeData(QMimeData* data) override;
    // The clipboard owns the result, which may become invalid once its content changes; don't keep
    // the pointer.
    const QMimeData* mimeData() const override;
};

} // namespace quillet::app
