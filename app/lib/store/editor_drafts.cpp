#include "store/editor_drafts.h"

#include "platform/bounded_file_reader.h"
#include "platform/checked_save_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include <linux/magic.h>
#include <sys/vfs.h>

namespace quillet::app {

namespace {

constexpr QLatin1String revisionKey("revision");
constexpr QLatin1String asideSuffix(".aside.json");

// Over a file already there, in one step (QFile::rename never replaces one). A failure leaves both
// as they were.
void replacingRename(const QString& from, const QString& to) {
    std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData());
}

// A file system kept in memory, such as /var/tmp made a tmpfs: what it holds goes at the latest
// when the machine stops, so it is told as lasting no longer than the runtime folder.
// One statfs: QStorageInfo would read the whole mount table at every start.
bool isInMemory(const QString& path) {
    struct statfs info {};
    if (::statfs(QFile::encodeName(path).constData(), &info) != 0) return false;
    return info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC;
}

} // namespace

EditorDrafts::EditorDrafts(std::vector<DraftFolder> folders, std::shared_ptr<ConsoleLog> console)
    : folders_(std::move(folders)), console_(std::move(console)) {}

std::vector<DraftFolder> EditorDrafts::defaultFolders(const QString& appFolder, const QString& spareBase,
                                                      uid_t user) {
    std::vector<DraftFolder> folders{DraftFolder::own(appFolder + QStringLiteral("/unsaved"), TextKeeping::onDisk)};
    if (!spareBase.isEmpty()) folders.push_back(spareFolder(appFolder, spareBase, user));
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        folders.push_back(DraftFolder::own(runtime + QStringLiteral("/quillet/unsaved"), TextKeeping::untilLogout));
    return folders;
}

DraftFolder EditorDrafts::spareFolder(const QString& appFolder, const QString& spareBase, uid_t user) {
    const QFileInfo app(appFolder);
    const QString canonical = app.canonicalFilePath();
    const QByteArray key = (canonical.isEmpty() ? QDir::cleanPath(app.absoluteFilePath()) : canonical).toUtf8();
    return DraftFolder::below(
        spareBase,
        QStringLiteral("quillet-%1/").arg(user) +
            QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex()),
        user, isInMemory(spareBase) ? TextKeeping::untilLogout : TextKeeping::onDisk);
}

std::vector<QString> EditorDrafts::usablePaths() const {
    std::vector<QString> paths;
    for (const DraftFolder& folder : folders_)
        if (folder.usable()) paths.push_back(folder.path());
    return paths;
}

// Ids come from the database and the Host PC; a hash keeps any of them a plain file name.
QString EditorDrafts::fileName(const std::string& itemId) const {
    return QString::fromLatin1(
               QCryptographicHash::hash(QByteArray::fromStdString(itemId), QCryptographicHash::Sha1)
                   .toHex()) +
           QStringLiteral(".json");
}

QString EditorDrafts::asideFileName(const std::string& itemId) const {
    QString name = fileName(itemId);
    name.chop(5); // ".json"
    return name + asideSuffix;
}

bool EditorDrafts::holdsDraft(const std::string& itemId) const {
    const std::vector<QString> paths = usablePaths();
    return std::any_of(paths.begin(), paths.end(), [&](const QString& folder) {
        return QFileInfo::exists(QDir(folder).filePath(fileName(itemId)));
    });
}

EditorDrafts::Read EditorDrafts::read(const QString& path) const {
    const BoundedFileReader::Result file = BoundedFileReader::read(path, maxDraftBytes);
    if (!file.data) return {.copy = std::nullopt, .error = file.error};
    const QJsonDocument document = QJsonDocument::fromJson(*file.data);
    if (!document.isObject()) return {};
    const QJsonObject object = document.object();
    std::optional<EditorDraft> draft = EditorDraft::fromJsonObject(object);
    if (!draft) return {};
    draft->aside = path.endsWith(asideSuffix);
    return {.copy = Copy{.draft = std::move(*draft), .revision = object.value(revisionKey).toInteger()},
            .error = {}};
}

// Above every copy left in another folder, so that a keep ending before those go leaves its own
// file the newest. The folder's own copy is replaced, and other folders hold none but after such
// an end: the usual keep reads nothing.
std::int64_t EditorDrafts::nextRevision(const QString& folder, const std::string& itemId) const {
    std::int64_t revision = 0;
    for (const QString& other : usablePaths()) {
        const QString path = QDir(other).filePath(fileName(itemId));
        if (other == folder || !QFileInfo::exists(path)) continue;
        if (const Read found = read(path); found.copy) revision = std::max(revision, found.copy->revision);
    }
    return revision + 1;
}

TextKeeping EditorDrafts::keep(const EditorDraft& draft) {
    QString reason;
    for (const DraftFolder& target : folders_) {
        const QString& folder = target.path();
        if (!target.make()) {
            reason = QStringLiteral("cannot make ") + folder + QStringLiteral(" as a folder of this user's alone");
            continue;
        }
        if (seam_ && !seam_(Step::writing, draft.itemId)) {
            reason = folder + QStringLiteral(": refused");
            continue;
        }
        QJsonObject object = draft.toJsonObject();
        object.insert(revisionKey, qint64(nextRevision(folder, draft.itemId)));
        // The typed text is the user's alone, whatever the umask.
        const std::optional<QString> error =
            CheckedSaveFile::write(QDir(folder).filePath(fileName(draft.itemId)),
                                   QJsonDocument(object).toJson(QJsonDocument::Compact),
                                   QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (!error) {
            // One draft per item: an older one elsewhere would be restored over this one.
            if (seam_) seam_(Step::removingOthers, draft.itemId);
            for (const QString& other : usablePaths()) {
                QFile::remove(QDir(other).filePath(asideFileName(draft.itemId)));
                if (other != folder) QFile::remove(QDir(other).filePath(fileName(draft.itemId)));
            }
            return target.keeps();
        }
        reason = *error;
    }
    console_->error(QStringLiteral("draft"), reason);
    return TextKeeping::nowhere;
}

std::vector<EditorDraft> EditorDrafts::all() {
    struct Found {
        QString path;
        QDateTime modified;
        Copy copy;
    };
    // One not set aside (kept after the other was); the higher revision; of two equal ones (files
    // of an older version) the later file.
    const auto newer = [](const Found& a, const Found& b) {
        if (a.copy.draft.aside != b.copy.draft.aside) return !a.copy.draft.aside;
        return a.copy.revision != b.copy.revision ? a.copy.revision > b.copy.revision
                                                  : a.modified > b.modified;
    };
    std::vector<Found> found;
    std::unordered_map<std::string, std::size_t> byItem;
    for (const DraftFolder& folder : folders_) {
        if (!folder.usable()) {
            // Something else stands where the spare folder would be: nothing of it is read.
            const QFileInfo there(folder.path());
            if (there.exists() || there.isSymLink())
                console_->error(QStringLiteral("draft"),
                                folder.path() + QStringLiteral(": not a folder of this user's alone; passed over"));
            continue;
        }
        const QFileInfoList files =
            QDir(folder.path()).entryInfoList({QStringLiteral("*.json")}, QDir::Files);
        for (const QFileInfo& info : files) {
            Read draft = read(info.filePath());
            if (!draft.error.isEmpty()) console_->error(QStringLiteral("draft"), draft.error);
            if (!draft.copy) continue;
            Found next{
                .path = info.filePath(), .modified = info.lastModified(), .copy = std::move(*draft.copy)};
            const auto [known, first] = byItem.try_emplace(next.copy.draft.itemId, found.size());
            if (first) {
                found.push_back(std::move(next));
                continue;
            }
            // Two copies of one draft: a keep or a put-back ended before the older one went.
            Found& kept = found[known->second];
            if (newer(next, kept)) std::swap(kept, next);
            QFile::remove(next.path);
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.modified < b.modified; });
    std::vector<EditorDraft> drafts;
    for (Found& f : found)
        drafts.push_back(std::move(f.copy.draft));
    return drafts;
}

// The drafts set aside first: a remove that ends half way leaves the newest text, never an older one
// alone.
void EditorDrafts::remove(const std::string& itemId) {
    if (seam_) seam_(Step::removing, itemId);
    const std::vector<QString> paths = usablePaths();
    for (const QString& folder : paths)
        QFile::remove(QDir(folder).filePath(asideFileName(itemId)));
    for (const QString& folder : paths)
        QFile::remove(QDir(folder).filePath(fileName(itemId)));
}

void EditorDrafts::setAside(const std::string& itemId) {
    for (const QString& folder : usablePaths()) {
        const QDir dir(folder);
        if (!QFileInfo::exists(dir.filePath(fileName(itemId)))) continue;
        if (seam_ && !seam_(Step::settingAside, itemId)) continue;
        replacingRename(dir.filePath(fileName(itemId)), dir.filePath(asideFileName(itemId)));
    }
}

void EditorDrafts::putBack(const std::string& itemId) {
    for (const QString& folder : usablePaths()) {
        const QDir dir(folder);
        const QString aside = dir.filePath(asideFileName(itemId));
        if (!QFileInfo::exists(aside)) continue;
        if (seam_ && !seam_(Step::puttingBack, itemId)) continue;
        if (holdsDraft(itemId))
            QFile::remove(aside);
        else
            replacingRename(aside, dir.filePath(fileName(itemId)));
    }
}

} // namespace quillet::app
