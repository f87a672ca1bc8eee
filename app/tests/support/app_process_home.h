#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace quillet::app::testing {

// A temporary home for the real app started as a process of its own: its data, config, cache and
// runtime folders, and the environment that points the app at them, offscreen, with a driver plugin
// that works its windows as a user would.
class AppProcessHome {
public:
    AppProcessHome();

    bool isValid() const { return home_.isValid(); }
    // The app's database file in this home.
    QString databasePath() const { return home_.filePath("data/Quillet/quillet.db"); }
    QString appFolder() const { return home_.filePath("data/Quillet"); }
    // $XDG_RUNTIME_DIR of the app.
    QString runtimeFolder() const { return home_.filePath("runtime"); }
    // The system's environment with this home, and the driver plugin `driverKey` from the folder
    // `driverPlugins` (which holds its "generic" folder).
    QProcessEnvironment environment(const QString& driverPlugins, const QString& driverKey) const;

private:
    QTemporaryDir home_;
};

} // namespace quillet::app::testing
