/*
 * Takes in contacts and files from outside the app: the share helper's hand-over, a link with
 * contact data in it, or a local file. Each way in checks the size before it parses, then sets a
 * contacts import or a shared file on the store for a sheet to show. The sheet's actions store the
 * file as an attachment, with its token in an item's body, in one transaction, and clear the
 * shared file only once that succeeded. The state lives on the store, so a callback that comes
 * late can work through a new object.
 */
#include "store/incoming_handover.h"

#include "platform/bounded_file_reader.h"
#include "store/app_store.h"
#include "store/attachment_actions.h"
#include "store/contacts_parse_queue.h"
#include "store/conversions.h"
#include "store/file_name_rules.h"

#include <QFile>
#include <QUrlQuery>
#include <array>
#include <quillet/canvas_token.h>
#include <quillet/ids.h>
#include <quillet/text.h>

namespace quillet::app {

namespace {

// A payload's key in the hand-over, and the extension that tells the parser how to read it.
struct HandoverType {
    const char* type;
    const char* ext;
};
// The order the share helper's payloads are tried in.
constexpr std::array<HandoverType, 3> handoverTypes{{
    {"application/x-quillet-vcard", "vcf"},
    {"text/csv", "csv"},
    {"text/vcard", "vcf"},
}};

// The longest base64 text that can decode to contact data within the bound.
constexpr qint64 maxContactBase64 = (BoundedFileReader::maxContactBytes + 2) / 3 * 4;

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

bool isBlank(const std::string& text) { return text::trimmedView(text).empty(); }

// "[[file:<id>|<name>]]", written so that any name reads back as one token.
std::string fileToken(const Attachment& attachment) {
    return CanvasToken::file(attachment.id, attachment.fileName).markdownString();
}

// The first of several equal keys wins. An absent key gives none, a key without a value an empty
// string; valueOr treats both as missing. Full decoding turns "%2B" into "+", and QUrlQuery leaves
// a plain "+" as it is, so base64 text comes through either way.
std::optional<QString> firstValue(const QUrlQuery& query, const QString& key) {
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded))
        if (name == key) return value;
    return std::nullopt;
}

QString valueOr(const std::optional<QString>& value, const QString& fallback) {
    return value && !value->isEmpty() ? *value : fallback;
}

} // namespace

QString IncomingHandover::newId() const {
    return QString::fromStdString(QuilletIDs::uuidv7(store_.services().clock.now()));
}

void IncomingHandover::toast(const QString& message) { store_.showToast(message, std::nullopt, false, std::nullopt); }

QList<AppleContactCandidate> IncomingHandover::parseContacts(const QByteArray& data, const QString& ext) const {
    return ContactsParseQueue::parseNow(data, ext);
}

// Leaves `fromShareHelper` false: these contacts came from a link or a file, and no hand-over on
// disk waits for the import to close.
void IncomingHandover::setContactsImport(const QString& sourceTitle, QList<AppleContactCandidate> candidates) {
    store_.setIncomingContactsImport(
        IncomingContactsImport{.id = newId(), .sourceTitle = sourceTitle, .candidates = std::move(candidates)});
}

// ---- Share helper hand-over ----------------------------------------------------------------------

void IncomingHandover::checkSharedContactsFromExtension() {
    // The waiting import keeps its sheet; the next hand-over stays for a later check.
    if (store_.incomingContactsImport()) return;
    const auto& reader = store_.services().handoverReader;
    if (!reader) return;
    const std::optional<Handover> handover = reader->take();
    if (!handover) return;

    const HandoverType* chosen = nullptr;
    QByteArray data;
    for (const HandoverType& candidate : handoverTypes) {
        const auto it = handover->items.constFind(QLatin1String(candidate.type));
        // A payload over the bound counts as absent, so the next type gets its turn. The first one
        // within the bound ends the search, even when it is empty or holds no contact.
        if (it == handover->items.constEnd() || it->size() > BoundedFileReader::maxContactBytes) continue;
        chosen = &candidate;
        data = *it;
        break;
    }
    QList<AppleContactCandidate> candidates;
    // The list can be filled only when `chosen` is set, which is why the title further down may
    // read chosen->ext without a test.
    if (chosen && !data.isEmpty()) candidates = parseContacts(data, QLatin1String(chosen->ext));
    // Nothing in it to store: done with at once, not read again at every activation.
    if (candidates.isEmpty()) {
        reader->settle();
        return;
    }
    // It stays on disk until its import is closed (AppStore::setIncomingContactsImport).
    store_.setIncomingContactsImport(IncomingContactsImport{
        .id = newId(),
        .sourceTitle = QStringLiteral("WhatsApp Contact.") + QLatin1String(chosen->ext),
        .candidates = std::move(candidates),
        .fromShareHelper = true});
}

// ---- URLs ----------------------------------------------------------------------------------------

void IncomingHandover::handleIncomingURL(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("quillet") && url.host().toLower() == QLatin1String("import-contacts")) {
        handleContactURL(url);
        return;
    }
    // Our own scheme with any other host, and any address that is not a local file, is dropped
    // without a toast.
    if (scheme == QLatin1String("quillet") || !url.isLocalFile()) return;
    handleFile(url.toLocalFile());
}

void IncomingHandover::handleContactURL(const QUrl& url) {
    const QUrlQuery query(url);
    const std::optional<QString> d = url.hasQuery() ? firstValue(query, QStringLiteral("d")) : std::nullopt;
    if (!d || d->isEmpty()) {
        toast(QStringLiteral("No contact data found"));
        return;
    }
    const QString ext = valueOr(firstValue(query, QStringLiteral("ext")), QStringLiteral("vcf"));
    const QString title = valueOr(firstValue(query, QStringLiteral("name")), QStringLiteral("WhatsApp Contact.vcf"));

    // URL-safe base64, padding optional, to the standard alphabet.
    QString base64 = *d;
    // For example "-_8" becomes "+/8", is padded to "+/8=" and decodes to the two bytes FB FF.
    base64.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    while (base64.size() % 4 != 0) base64 += QLatin1Char('=');
    // The length is compared before anything is decoded, so an overlong link costs no second
    // buffer; the made-up error result sends it down the same branch as bad base64. The limit
    // counts whole groups of four: a bound of 10 bytes would allow 16 characters, which is up to
    // 12 bytes. Characters outside Latin-1 turn into "?", which strict decoding refuses.
    const auto decoded = base64.size() > maxContactBase64
                             ? QByteArray::FromBase64Result{{}, QByteArray::Base64DecodingStatus::IllegalInputLength}
                             : QByteArray::fromBase64Encoding(base64.toLatin1(),
                                                              QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        toast(QStringLiteral("Failed to read contact"));
        return;
    }
    QList<AppleContactCandidate> candidates = parseContacts(*decoded, ext);
    if (candidates.isEmpty()) {
        toast(QStringLiteral("No valid contacts found"));
        return;
    }
    setContactsImport(FileNameRules::sanitizeFileName(title, store_.services().clock.now()), std::move(candidates));
}

void IncomingHandover::handleFile(const QString& path) {
    BoundedFileReader::Result read = BoundedFileReader::read(path, BoundedFileReader::maxFileBytes);
    if (!read.data) {
        store_.services().console->error(QStringLiteral("handleIncomingURL"), read.error);
        toast(QStringLiteral("Failed to open shared file"));
        return;
    }
    const QString lastComponent = QUrl::fromLocalFile(path).fileName();
    const QString ext = FileNameRules::extension(lastComponent).toLower();
    const QString name = FileNameRules::sanitizeFileName(lastComponent, store_.services().clock.now());

    // The id stays empty here and is given only when the file is really offered as a file;
    // contacts get an id of their own in setContactsImport.
    IncomingSharedFile shared{.id = {},
                              .fileName = name,
                              .data = std::move(*read.data),
                              .mimeType = FileNameRules::mimeTypeForName(name, QStringLiteral("application/octet-stream"))};
    // Contact data beyond its bound is not read as contacts; the file is still offered as a file.
    if ((ext == QLatin1String("vcf") || ext == QLatin1String("vcard")) &&
        shared.data.size() <= BoundedFileReader::maxContactBytes) {
        // Parsed off the main thread; the sheet opens once the candidates are ready.
        AppStore* store = &store_;
        // Taken before the call, because `shared` is moved into the callback within the same
        // argument list and the order of arguments is not fixed: shared.data read there could
        // already be empty. The two QByteArrays share their bytes, so this copies no content.
        const QByteArray data = shared.data;
        store_.contactsParseQueue().parse(data, ext, [store, shared = std::move(shared)](
                                                         QList<AppleContactCandidate> candidates) mutable {
            // Works through the captured store, not `this`: the object that started the parse may
            // be gone when the result comes.
            IncomingHandover handover(*store);
            if (!candidates.isEmpty()) {
                handover.setContactsImport(shared.fileName, std::move(candidates));
                return;
            }
            // No contacts were found, so the file is offered as an ordinary one and nothing the
            // user sent is lost.
            shared.id = handover.newId();
            store->setIncomingSharedFile(shared);
        });
        return;
    }
    shared.id = newId();
    store_.setIncomingSharedFile(shared);
}

// None means the file could not be read, and the user has been told. An empty list means it was
// read and held no contacts, which is left to the caller to report.
std::optional<QList<AppleContactCandidate>> IncomingHandover::parseContactsFile(const QUrl& url) {
    const QString path = url.toLocalFile();
    const BoundedFileReader::Result read =
        path.isEmpty() ? BoundedFileReader::Result{std::nullopt, url.toString() + QStringLiteral(": not a local file")}
                       : BoundedFileReader::read(path, BoundedFileReader::maxContactBytes);
    if (!read.data) {
        store_.services().console->error(QStringLiteral("parseContactsFile"), read.error);
        toast(QStringLiteral("Failed to read contact file"));
        return std::nullopt;
    }
    return parseContacts(*read.data, FileNameRules::extension(url.fileName()));
}

// ---- The incoming-file sheet's actions -----------------------------------------------------------

std::optional<Item> IncomingHandover::readItem(const std::string& id) {
    try {
        return store_.repo().getItem(id);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Item> IncomingHandover::attachIncomingFile(const IncomingSharedFile& file, const Item& item) {
    // The file and its token in the body are stored together or not at all: a file left out of
    // the body would be attached a second time at the next try.
    std::optional<Attachment> attachment;
    // Set inside the transaction and read in the catch block, where it tells a deleted item from
    // every other failure.
    bool gone = false;
    try {
        store_.db().inTransaction([&] {
            // An item deleted since it was listed would hide the file from the user.
            const std::optional<Item> current = store_.repo().getItem(item.id);
            gone = !current;
            if (gone) throw std::runtime_error("the item was deleted");
            attachment = AttachmentActions(store_).addAttachmentInTransaction(qs(item.id), file.fileName,
                                                                              file.data, file.mimeType);
            // Ends the transaction without an exception, as this code has changed nothing in the
            // item yet. The test after the catch block then ends the method.
            if (!attachment) return;
            // The body just read in this transaction, not that of `item`, which may be older:
            // building on the latter would undo an edit made since.
            std::string body = current->bodyMd;
            // The token gets a line of its own: "a" and "a\n" both become "a\n", the token and
            // "\n". A body of mere whitespace is replaced, not added to.
            if (!isBlank(body)) {
                if (!body.ends_with('\n')) body += '\n';
                body += fileToken(*attachment) + '\n';
            } else {
                body = fileToken(*attachment) + '\n';
            }
            store_.repo().updateItem(item.id, ItemPatch{.bodyMd = body});
        });
    } catch (const std::exception& error) {
        // A rollback undoes the database rows but not the file written to the cache, which would
        // stay behind with no row pointing at it.
        if (attachment) QFile::remove(qs(attachment->localCachePath));
        store_.services().console->error(QStringLiteral("attachIncomingFile"), errorText(error));
        // The lists still showed it.
        if (gone) store_.reloadAll();
        toast(QStringLiteral("Failed to attach file"));
        return std::nullopt;
    }
    // addAttachment's failure toast is up.
    if (!attachment) return std::nullopt;
    store_.reloadAll();
    store_.scheduleDebouncedSync();

    // Cleared only now: every failure above returns earlier and leaves the file on offer for
    // another try.
    store_.setIncomingSharedFile(std::nullopt);
    store_.services().haptics->impact(HapticStyle::light);
    toast(QStringLiteral("Attached to ") + qs(item.title));
    // Read again, since `item` still has the body without the token.
    return readItem(item.id);
}

std::optional<Item> IncomingHandover::createItemWithIncomingFile(const IncomingSharedFile& file, const QString& title,
                                                                 ItemKind kind) {
    // The title falls back in steps. A blank title with "report.pdf" gives "report"; a file named
    // "." has nothing left without its extension, so the whole name is used.
    std::string itemTitle = text::trimWhitespaceAndNewlines(title.toStdString());
    if (itemTitle.empty()) itemTitle = FileNameRules::withoutExtension(file.fileName).toStdString();
    if (itemTitle.empty()) itemTitle = file.fileName.toStdString();
    const Clock& clock = store_.services().clock;
    // A task is dated today by the clock's own time zone, so that near midnight it gets the user's
    // day; any other kind gets no date.
    const std::optional<std::string> targetDate =
        kind == ItemKind::task ? std::optional(QuilletIDs::localTodayISO(clock.now(), *clock.timeZone()))
                               : std::nullopt;

    // The item, its file and the token in its body are stored together or not at all: an item
    // without the file would be a second one at the next try.
    std::optional<Item> created;
    std::optional<Attachment> attachment;
    try {
        store_.db().inTransaction([&] {
            created = store_.repo().createItem(itemTitle, itemTitle, kind, ItemStatus::todo,
                                               ItemPriority::normal, "", targetDate);
            attachment = AttachmentActions(store_).addAttachmentInTransaction(qs(created->id), file.fileName,
                                                                              file.data, file.mimeType);
            // Throws where attachIncomingFile returns: the new item is already in this
            // transaction, and only an exception rolls it back.
            if (!attachment) throw std::runtime_error("the file could not be stored");
            // A second write is needed, because the token holds the attachment's id and the
            // attachment needs the item's id first.
            store_.repo().updateItem(created->id, ItemPatch{.bodyMd = fileToken(*attachment) + '\n'});
        });
    } catch (const std::exception& error) {
        // Set when a step after the attachment failed, such as the body update; the rollback does
        // not reach its file on disk.
        if (attachment) QFile::remove(qs(attachment->localCachePath));
        store_.services().console->error(QStringLiteral("createItemWithIncomingFile"), errorText(error));
        toast(QStringLiteral("Failed to create item"));
        return std::nullopt;
    }
    store_.reloadAll();
    store_.scheduleDebouncedSync();

    store_.setIncomingSharedFile(std::nullopt);
    store_.services().haptics->impact(HapticStyle::light);
    toast(kind == ItemKind::task ? QStringLiteral("Task created") : QStringLiteral("Note created"));
    // Stored: a read that fails now only keeps the editor from opening on it.
    return readItem(created->id);
}

} // namespace quillet::app
