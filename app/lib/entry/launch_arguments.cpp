/*
 * Makes command-line words absolute, encoded URL texts while the caller's folder is still known,
 * and turns such texts back into URLs on the receiving side.
 */
#include "entry/launch_arguments.h"

#include <QDir>

namespace quillet::app {

QStringList LaunchArguments::forHandOff(const QStringList& arguments, const QString& workingFolder) {
    QStringList out;
    const QDir folder(workingFolder);
    for (const QString& argument : arguments) {
        if (argument.isEmpty()) continue;
        if (argument.startsWith(QLatin1String("quillet:"), Qt::CaseInsensitive)) {
            out << argument;
            continue;
        }
        if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            const QUrl url(argument);
            // "file:note.txt" names a file of the caller's folder, as "note.txt" does; the running
            // instance has a folder of its own.
            if (url.isLocalFile())
                out << QUrl::fromLocalFile(QDir::cleanPath(folder.absoluteFilePath(url.toLocalFile())))
                           .toString(QUrl::FullyEncoded);
            continue;
        }
        out << QUrl::fromLocalFile(QDir::cleanPath(folder.absoluteFilePath(argument))).toString(QUrl::FullyEncoded);
    }
    return out;
}

QList<QUrl> LaunchArguments::toUrls(const QStringList& handedOff) {
    QList<QUrl> urls;
    for (const QString& text : handedOff) {
        const QUrl url(text, QUrl::TolerantMode);
        // A bare "note.txt" parses as a valid relative URL, so the scheme test is what drops it.
        if (url.isValid() && !url.scheme().isEmpty()) urls << url;
    }
    return urls;
}

} // namespace quillet::app
