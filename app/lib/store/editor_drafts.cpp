#include "store/editor_drafts.h"

#include "platform/bounded_file_reader.h"
#include "platform/checked_save_file.h"
#include "store/private_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>

namespace quillet::app {

EditorDrafts::EditorDrafts(QStringList folders, std::shared_ptr<ConsoleLog> console)
    : folders_(std::move(folders)), console_(std::move(console)) {}

QStringList EditorDrafts::defaultFolders(const QString& appFolder) {
    QStringList folders{appFolder + QStringLiteral("/unsaved")};
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) folders << runtime + QStringLiteral("/quillet/unsaved");
    return folders;
}

// Ids come from the database and the Host PC; a hash keeps any of them a plain file name.
QString EditorDrafts::fileName(const std::string& itemId) const {
    return QString::fromLatin1(
               QCryptographicHash::hash(QByteArray::fromStdString(itemId), QCryptographicHash::Sha1)
                   .toHex()) +
           QStringLiteral(".json");
}

bool EditorDrafts::keep(const EditorDraft& draft) {
    QString reason;
    for (const QString& folder : folders_) {
        if (!PrivateFolder::ensure(folder)) {
            reason = QStringLiteral("cannot make ") + folder;
            continue;
        }
        if (seam_ && !seam_(Step::writing, draft.itemId)) {
            reason = folder + QStringLiteral(": refused");
            continue;
        }
        // The typed text is the user's alone, whatever the umask.
        const std::optional<QString> error =
            CheckedSaveFile::write(QDir(folder).filePath(fileName(draft.itemId)), draft.toJson(),
                                   QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (!error) {
            // One draft per item: an older one elsewhere would be restored over this one.
            if (seam_) seam_(Step::removingOthers, draft.itemId);
            for (const QString& other : folders_)
                if (other != folder) QFile::remove(QDir(other).filePath(fileName(draft.itemId)));
            return true;
        }
        reason = *error;
    }
    console_->error(QStringLiteral("draft"), reason);
    return false;
}

std::vector<EditorDraft> EditorDrafts::all() const {
    std::vector<std::pair<QDateTime, EditorDraft>> found;
    for (const QString& folder : folders_) {
        const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.json")}, QDir::Files);
        for (const QFileInfo& info : files) {
            const BoundedFileReader::Result read = BoundedFileReader::read(info.filePath(), maxDraftBytes);
            if (!read.data) {
                console_->error(QStringLiteral("draft"), read.error);
                continue;
            }
            if (auto draft = EditorDraft::fromJson(*read.data))
                found.emplace_back(info.lastModified(), *draft);
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<EditorDraft> drafts;
    for (auto& [time, draft] : found)
        drafts.push_back(std::move(draft));
    return drafts;
}

void EditorDrafts::remove(const std::string& itemId) {
    if (seam_) seam_(Step::removing, itemId);
    for (const QString& folder : folders_)
        QFile::remove(QDir(folder).filePath(fileName(itemId)));
}

} // namespace quillet::app
