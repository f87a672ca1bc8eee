/*
 * Turns a token into an image name and back, and draws its picture from that name alone, so no
 * table of tokens is kept between naming and drawing. A name holds the token's kind number and its
 * two text fields. QML's image loading enters through requestImage with the prefix already
 * stripped, while a document's resource lookup enters through tokenOfName, which strips it first;
 * both then share one parser. What fieldsOf takes apart, tokenOfId must put together in the same
 * order.
 */
#include "editor/body/inline_token_image_provider.h"

#include "editor/body/canvas_fonts.h"
#include "editor/body/inline_token_attachment.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QStringList>

#include <cstdlib>
#include <string>
#include <utility>

namespace quillet::app {

namespace {

const QString providerId = QStringLiteral("quillettoken");
// The part after the scheme must equal providerId, by which the engine finds the provider. QUrl
// lowercases a host, so both must stay lower case for a name to survive the trip through a URL.
const QString namePrefix = QStringLiteral("image://quillettoken/");
// The URL alphabet has no '/', so a field can hold any text without disturbing the separators.
constexpr auto fieldEncoding = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// The references point into `token`, so the pair must not outlive it.
std::pair<const std::string&, const std::string&> fieldsOf(const CanvasToken& token) {
    switch (token.kind()) {
    case CanvasToken::Kind::file: {
        const auto& file = std::get<CanvasToken::File>(token.value);
        return {file.attachmentId, file.fileName};
    }
    case CanvasToken::Kind::tag: {
        const auto& tag = std::get<CanvasToken::Tag>(token.value);
        return {tag.command, tag.arg};
    }
    case CanvasToken::Kind::goal: {
        const auto& goal = std::get<CanvasToken::Goal>(token.value);
        return {goal.goalId, goal.title};
    }
    case CanvasToken::Kind::location: {
        const auto& location = std::get<CanvasToken::Location>(token.value);
        return {location.label, location.target};
    }
    case CanvasToken::Kind::person: {
        const auto& person = std::get<CanvasToken::Person>(token.value);
        return {person.personId, person.name};
    }
    }
    std::abort();
}

QString encoded(const std::string& field) {
    return QString::fromLatin1(QByteArray(field.data(), static_cast<qsizetype>(field.size())).toBase64(fieldEncoding));
}

// Strict decoding rejects foreign characters instead of skipping them; missing padding is
// accepted. An empty field decodes to an empty string, not to a failure.
std::optional<std::string> decoded(QStringView field) {
    const auto result = QByteArray::fromBase64Encoding(field.toLatin1(), QByteArray::Base64UrlEncoding |
                                                                              QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return std::nullopt;
    return result.decoded.toStdString();
}

std::optional<CanvasToken> tokenOfId(QStringView id) {
    const QList<QStringView> parts = id.split(u'/');
    // Empty parts count: the fields "a" and "" end a name in "/YQ/", which still splits into
    // three.
    if (parts.size() != 3) return std::nullopt;
    bool ok = false;
    const int kind = parts[0].toInt(&ok);
    const auto first = decoded(parts[1]);
    const auto second = decoded(parts[2]);
    if (!ok || !first || !second) return std::nullopt;
    switch (static_cast<CanvasToken::Kind>(kind)) {
    case CanvasToken::Kind::file: return CanvasToken::file(*first, *second);
    case CanvasToken::Kind::tag: return CanvasToken::tag(*first, *second);
    case CanvasToken::Kind::goal: return CanvasToken::goal(*first, *second);
    case CanvasToken::Kind::location: return CanvasToken::location(*first, *second);
    case CanvasToken::Kind::person: return CanvasToken::person(*first, *second);
    }
    // Reached when the number matches no kind, since the cast above accepts any int.
    return std::nullopt;
}

} // namespace

InlineTokenImageProvider::InlineTokenImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage InlineTokenImageProvider::requestImage(const QString& id, QSize* size, const QSize&) {
    const std::optional<CanvasToken> token = tokenOfId(id);
    // Never an empty picture: the text field would warn about it.
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // An id that can't be parsed keeps the transparent pixel.
    if (token) image = render(*token, qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
    if (size) *size = image.size();
    return image;
}

QString InlineTokenImageProvider::resourceName(const CanvasToken& token) {
    const auto [first, second] = fieldsOf(token);
    return namePrefix + QString::number(static_cast<int>(token.kind())) + u'/' + encoded(first) + u'/' +
           encoded(second);
}

std::optional<CanvasToken> InlineTokenImageProvider::tokenOfName(const QString& name) {
    if (!name.startsWith(namePrefix)) return std::nullopt;
    return tokenOfId(QStringView(name).sliced(namePrefix.size()));
}

QImage InlineTokenImageProvider::render(const CanvasToken& token, qreal devicePixelRatio) {
    InlineTokenAttachment attachment(token);
    attachment.renderRetinaImage(CanvasFonts::base(), devicePixelRatio);
    return attachment.image();
}

void InlineTokenImageProvider::installInto(QQmlEngine& engine) {
    // The engine takes ownership of the provider. The check lets every attach of a text view call
    // this again without replacing it.
    if (!engine.imageProvider(providerId)) engine.addImageProvider(providerId, new InlineTokenImageProvider);
}

} // namespace quillet::app
