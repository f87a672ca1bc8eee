// What a settings write is reported as, against what its file then holds.
#include "platform/settings_write_check.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quillet::app;

// A file with lines Qt cannot read (edited by hand, cut short) makes QSettings report a format error
// although the write went ahead: that is a save, not a failure.
TEST(SettingsWriteCheck, AFileWithUnreadableLinesIsStillWritten) {
    const QByteArray unreadable[] = {"[General\nname=Ana\n", QByteArray("\xff\xfe\x00garbage=\n[[[", 12)};
    for (const QByteArray& content : unreadable) {
        SCOPED_TRACE(content.toStdString());
        QTemporaryDir dir;
        const QString path = dir.filePath("Quillet.conf");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        QSettings settings(path, QSettings::IniFormat);
        settings.setValue("quillet.userName", "Budi");
        EXPECT_EQ(SettingsWriteCheck::sync(settings), std::nullopt);
        EXPECT_EQ(QSettings(path, QSettings::IniFormat).value("quillet.userName").toString(), "Budi");
    }
}
