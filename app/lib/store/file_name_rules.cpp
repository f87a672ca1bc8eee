/*
 * Rules on names alone: the MIME lookup goes by extension, so no file need exist. The other two
 * take the extension from extension(), so they agree on what counts as one.
 */
#include "store/file_name_rules.h"

#include <QMimeDatabase>
#include <cmath>
#include <quillet/text.h>

namespace quillet::app {

QString FileNameRules::sanitizeFileName(const QString& name, Instant now) {
    QString clean = QString::fromStdString(text::trimWhitespaceAndNewlines(name.toStdString()));
    clean.replace(QLatin1Char('/'), QLatin1Char('_'));
    clean.replace(QLatin1Char('\\'), QLatin1Char('_'));
    clean.replace(QLatin1Char(':'), QLatin1Char('_'));
    if (clean.isEmpty()) clean = QStringLiteral("berkas_") + QString::number(static_cast<qint64>(std::trunc(now)));
    return clean;
}

QString FileNameRules::extension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Zero is a leading dot: ".profile" has no extension, while "a.tar.gz" gives "gz".
    if (dot <= 0) return {};
    return name.mid(dot + 1);
}

QString FileNameRules::withoutExtension(const QString& name) {
    const QString ext = extension(name);
    // A trailing dot goes although the extension is empty: "a." becomes "a", and "." becomes "".
    return ext.isEmpty() && !name.endsWith(QLatin1Char('.')) ? name : name.left(name.size() - ext.size() - 1);
}

QString FileNameRules::mimeTypeForName(const QString& name, const QString& fallback) {
    if (extension(name).isEmpty()) return fallback;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault() || type.name().isEmpty()) return fallback;
    return type.name();
}

} // namespace quillet::app
