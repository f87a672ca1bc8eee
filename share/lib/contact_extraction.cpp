/*
 * Turns what a share provider offers into one contact payload of bytes, extension and file name.
 * Typed data is tried first, in table order, and a shared file URL is the last resort; the first
 * source that yields non-empty bytes wins. Failures are not reported individually: an unusable
 * source is passed over, and only an oversized one leaves a mark in the outcome.
 */
#include "contact_extraction.h"

#include "bounded_read.h"
#include "vcard_photo_strip.h"

#include <QFileInfo>

namespace quillet::share {

namespace {

struct Step {
    SharedType type;
    const char* ext;
    const char* defaultName;
};

// Order is priority, since extraction returns at the first usable payload. Moving a row changes
// which form is handed over when a provider offers several.
constexpr Step dataSteps[] = {
    {SharedType::vCard, "vcf", "WhatsApp Contact"},
    {SharedType::contact, "vcf", "Contact"},
    {SharedType::commaSeparatedText, "csv", "Contact"},
};

LoadedData readURL(const QUrl& url) {
    // Only local files are read; a remote URL counts as no data and is not fetched.
    if (!url.isLocalFile()) return std::monostate{};
    return readFileBounded(url.toLocalFile());
}

// The payload of bytes of kind `ext`, none when nothing is left to hand over.
std::optional<ContactPayload> payloadOf(const QByteArray& bytes, const QString& ext, QString fileName) {
    // Photo stripping applies to vCards only; CSV bytes pass through unchanged.
    QByteArray data = ext == QLatin1String("vcf") ? stripHeavyVCardPhoto(bytes) : bytes;
    // The app finds nothing in empty bytes, so they must not end in "Ready".
    if (data.isEmpty()) return std::nullopt;
    return ContactPayload{.data = std::move(data), .ext = ext, .fileName = std::move(fileName)};
}

} // namespace

LoadedData loadData(ItemProvider& provider, SharedType type) {
    LoadedData representation = provider.loadDataRepresentation(type);
    // Oversized data ends the load here, without asking for the same type again as an item.
    // Missing or empty data does fall through to loadItem.
    if (std::holds_alternative<TooLarge>(representation)) return representation;
    if (const auto* bytes = std::get_if<QByteArray>(&representation); bytes && !bytes->isEmpty())
        return representation;

    const LoadedItem item = provider.loadItem(type);
    // These bytes may be empty; payloadOf turns that into no payload, so the caller moves on to
    // the next step.
    if (const auto* bytes = std::get_if<QByteArray>(&item)) return *bytes;
    if (const auto* text = std::get_if<QString>(&item)) return text->toUtf8();
    if (const auto* url = std::get_if<QUrl>(&item)) return readURL(*url);
    if (std::holds_alternative<TooLarge>(item)) return TooLarge{};
    return std::monostate{};
}

std::optional<QUrl> loadFileURL(ItemProvider& provider) {
    const LoadedItem item = provider.loadItem(SharedType::fileURL);
    if (const auto* url = std::get_if<QUrl>(&item)) return url->isValid() ? std::optional(*url) : std::nullopt;
    if (const auto* bytes = std::get_if<QByteArray>(&item)) {
        // Some items carry the URL as UTF-8 text. Strict parsing rejects malformed text instead of
        // repairing it.
        const QUrl url(QString::fromUtf8(*bytes), QUrl::StrictMode);
        if (url.isValid() && !url.isEmpty()) return url;
    }
    return std::nullopt;
}

ExtractionOutcome extractContactPayload(ItemProvider& provider) {
    ExtractionOutcome outcome;
    const QString suggested = provider.suggestedName().value_or(QString());
    for (const Step& step : dataSteps) {
        if (!provider.hasItemConformingTo(step.type)) continue;
        const LoadedData data = loadData(provider, step.type);
        // The flag is not cleared later, so an outcome can hold both tooLarge and a payload from a
        // later source.
        if (std::holds_alternative<TooLarge>(data)) outcome.tooLarge = true;
        const auto* bytes = std::get_if<QByteArray>(&data);
        if (!bytes) continue;
        // The suggested name is kept as given, even when it already ends in the extension.
        const QString base = suggested.isEmpty() ? QString::fromLatin1(step.defaultName) : suggested;
        const QString ext = QString::fromLatin1(step.ext);
        // A suggested name "Ana" gives "Ana.vcf", and "Ana.vcf" gives "Ana.vcf.vcf".
        outcome.payload = payloadOf(*bytes, ext, base + u'.' + ext);
        if (outcome.payload) return outcome;
    }

    if (!provider.hasItemConformingTo(SharedType::fileURL)) return outcome;
    const std::optional<QUrl> url = loadFileURL(provider);
    if (!url) return outcome;
    // Only the part after the last dot counts, in lower case: "a.b.VCF" gives "vcf". The check
    // runs before reading, so files of other kinds are not opened.
    const QString ext = QFileInfo(url->fileName()).suffix().toLower();
    if (ext != QLatin1String("vcf") && ext != QLatin1String("vcard") && ext != QLatin1String("csv")) return outcome;
    const LoadedData data = readURL(*url);
    if (std::holds_alternative<TooLarge>(data)) outcome.tooLarge = true;
    // A "vcard" file is handed over with ext "vcf", which also gets its photo stripped, while the
    // file name keeps its own ending.
    if (const auto* bytes = std::get_if<QByteArray>(&data))
        outcome.payload = payloadOf(*bytes, ext == QLatin1String("csv") ? QStringLiteral("csv") : QStringLiteral("vcf"),
                                    url->fileName());
    return outcome;
}

} // namespace quillet::share
