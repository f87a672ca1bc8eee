// What a settings write is reported as, against what its file then holds.
#include "platform/settings_write_check.h"

#include "entry/window_geometry.h"
#include "platform/vcard_folder_contacts_source.h"
#include "store/store_settings.h"
#include "support/full_disk_guard.h"
#include "support/store_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariantHash>
#include <functional>
#include <gtest/gtest.h>

using namespace quillet::app;
using quillet::testing::FullDiskGuard;
using quillet::app::testing::StoreFixture;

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

namespace {

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The settings a user has by now: sync mode, Host PC, name, place server, the window's place and
// the address book's answer, more than fits on the disk once it is nearly full.
QVariantHash seedSettings() {
    QSettings settings;
    settings.setValue(StoreSettings::syncModeKey, "client");
    settings.setValue(StoreSettings::hostURLKey, "http://192.168.1.20:8080");
    settings.setValue(StoreSettings::userNameKey, "Ana");
    settings.setValue(StoreSettings::placeSearchURLKey, "https://places.example/" + QString(300, 'p'));
    settings.setValue(StoreSettings::contactsFolderKey, "/srv/cards/" + QString(300, 'c'));
    settings.setValue(VCardFolderContactsSource::accessKey, "denied");
    settings.setValue(WindowGeometry::settingsKey,
                      QVariantMap{{"normal", QRect(40, 30, 520, 760)}, {"maximised", false}});
    EXPECT_EQ(SettingsWriteCheck::sync(settings), std::nullopt);
    QVariantHash values;
    for (const QString& key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

} // namespace

// Each settings writer on a disk without room: the write is reported with the system's reason, and
// Quillet.conf keeps every key and value it had. Nearly full, QSettings' small lock file still
// fits and Qt reports the write of the settings, cut short, as done; the previous file comes back,
// and reads in this process see it rather than the values that never reached it.
TEST(SettingsWriteCheck, AWriteWithoutRoomLeavesTheFileAsItWas) {
    const struct {
        const char* name;
        rlim_t largestFile;
        bool writtenAtAll; // whether Qt got as far as putting a file in place
    } disks[] = {
        {"full", 0, false},
        {"nearly full", 256, true},
    };
    const struct {
        const char* name;
        std::function<std::optional<QString>(StoreFixture&)> write;
    } writers[] = {
        {"settings sheet",
         [](StoreFixture& f) {
             return StoreSettings(f.secrets, f.console).writeHostURL("http://10.0.0.5:9090");
         }},
        {"window place at quit",
         [](StoreFixture&) {
             QSettings settings;
             return WindowGeometry::save(settings, {QRect(5, 6, 700, 800), true});
         }},
        {"address book answer",
         [](StoreFixture& f) { return VCardFolderContactsSource(f.console).setAccessAllowed(true); }},
    };
    for (const auto& disk : disks) {
        for (const auto& writer : writers) {
            SCOPED_TRACE(std::string(disk.name) + ", " + writer.name);
            StoreFixture f;
            const QVariantHash previous = seedSettings();
            const QString path = QSettings().fileName();
            const QByteArray before = bytesOf(path);
            ASSERT_GT(before.size(), 2 * 256);

            std::optional<QString> failure;
            {
                const FullDiskGuard noRoom(disk.largestFile);
                ASSERT_TRUE(noRoom.active());
                failure = writer.write(f);
            }
            EXPECT_EQ(failure, "Could not write " + path + " (File too large); the file was left as it was");
            EXPECT_EQ(bytesOf(path), before);
            EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                      QStringList{"Quillet.conf"});
            if (disk.writtenAtAll) {
                const QSettings after;
                for (auto it = previous.cbegin(); it != previous.cend(); ++it)
                    EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
            }
        }
    }
}

// A write bigger than the room left, where a file the old one's size would still fit: the reason is
// the room, not a file "left incomplete", which it is not.
TEST(SettingsWriteCheck, AWriteBiggerThanTheRoomLeftNamesTheRoom) {
    StoreFixture f;
    seedSettings();
    const QString path = QSettings().fileName();
    const QByteArray before = bytesOf(path);
    std::optional<QString> failure;
    {
        // Room for the old file and a block more, not for the new one.
        const FullDiskGuard nearlyFull(rlim_t(before.size() + 4096 + 1024));
        ASSERT_TRUE(nearlyFull.active());
        failure =
            StoreSettings(f.secrets, f.console).writeHostURL("http://10.0.0.5:9090/" + QString(8000, 'x'));
    }
    EXPECT_EQ(failure, "Could not write " + path + " (File too large); the file was left as it was");
    EXPECT_EQ(bytesOf(path), before);
}

// The address book's answer the file did not take still holds while the app runs.
TEST(SettingsWriteCheck, AnAnswerTheFileDidNotTakeHoldsUntilQuit) {
    StoreFixture f;
    seedSettings();
    VCardFolderContactsSource source(f.console);
    std::optional<QString> failure;
    {
        const FullDiskGuard nearlyFull(256);
        ASSERT_TRUE(nearlyFull.active());
        failure = source.setAccessAllowed(true);
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(source.authorizationStatus(), ContactsAuthorization::authorized);
    EXPECT_EQ(QSettings().value(VCardFolderContactsSource::accessKey).toString(), "denied");
    EXPECT_EQ(f.console->linesStartingWith("[Quillet contactsAccess error] ").size(), 1);
}
