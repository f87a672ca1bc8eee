#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace quillet::app {

// The command line as URLs: "quillet:" links as given, anything else (a relative "file:" URL too)
// a file made absolute against the folder the command ran in.
struct LaunchArguments {
    LaunchArguments() = delete;

    // Texts as they travel to the running instance.
    static QStringList forHandOff(const QStringList& arguments, const QString& workingFolder);
    static QList<QUrl> toUrls(const QStringList& handedOff);
};

} // namespace quillet::app
