/*
 * Lays out the folders once in the constructor, then derives each path in the child's environment
 * from the same temporary folder, so the two must keep the same names.
 */
#include "support/app_process_home.h"

#include <QDir>
#include <QFile>

namespace quillet::app::testing {

AppProcessHome::AppProcessHome() {
    for (const char* folder : {"data/Quillet", "config", "cache", "runtime"})
        QDir().mkpath(home_.filePath(folder));
    // A runtime folder is expected to be open to its owner only, while mkpath leaves the mode to
    // the umask.
    QFile::setPermissions(home_.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QProcessEnvironment AppProcessHome::environment(const QString& driverPlugins,
                                                const QString& driverKey) const {
    // Starts from the system's variables so that ones like PATH survive; insert replaces a value
    // already there.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home_.path());
    env.insert("XDG_DATA_HOME", home_.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home_.filePath("config"));
    env.insert("XDG_CACHE_HOME", home_.filePath("cache"));
    env.insert("XDG_RUNTIME_DIR", home_.filePath("runtime"));
    // No secret service to wait for: the key file in the app folder stands in.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home_.filePath("no-bus"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_QUICK_BACKEND", "software");
    env.insert("QT_PLUGIN_PATH", driverPlugins);
    env.insert("QT_QPA_GENERIC_PLUGINS", driverKey);
    return env;
}

} // namespace quillet::app::testing
