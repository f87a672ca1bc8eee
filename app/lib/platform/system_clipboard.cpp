/*
 * Forwards each call to the application's one clipboard and keeps no copy, so reads also see what
 * other programs put there. A QGuiApplication must exist first.
 */
#include "platform/system_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace quillet::app {

void SystemClipboard::setText(const QString& text) { QGuiApplication::clipboard()->setText(text); }
QString SystemClipboard::text() const { return QGuiApplication::clipboard()->text(); }
void SystemClipboard::setImage(const QImage& image) { QGuiApplication::clipboard()->setImage(image); }
QImage SystemClipboard::image() const { return QGuiApplication::clipboard()->image(); }
// Ownership of `data` passes to the clipboard; the caller must not delete it.
void SystemClipboard::setMimeData(QMimeData* data) { QGuiApplication::clipboard()->setMimeData(data); }
const QMimeData* SystemClipboard::mimeData() const { return QGuiApplication::clipboard()->mimeData(); }

} // namespace quillet::app
