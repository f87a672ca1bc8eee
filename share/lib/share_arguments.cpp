/*
 * Turns the command line into the list of providers that are read later, or into an error or a
 * help request. Options are checked first, then providers are added for files, texts and standard
 * input, in that order. Nothing is loaded here: each text or input provider holds a source that
 * runs when it is first asked.
 */
#include "share_arguments.h"

#include "bounded_read.h"
#include "file_item_provider.h"

#include <QCommandLineParser>

namespace quillet::share {

namespace {

// Case and surrounding blanks are ignored, so " Text/VCard " is a vCard; an unknown name gives no
// type, which the caller turns into an error.
std::optional<SharedType> typeNamed(const QString& name) {
    const QString lower = name.trimmed().toLower();
    for (const char* vCard : {"vcard", "text/vcard", "text/x-vcard", "text/directory"})
        if (lower == QLatin1String(vCard)) return SharedType::vCard;
    if (lower == QLatin1String("csv") || lower == QLatin1String("text/csv")) return SharedType::commaSeparatedText;
    return std::nullopt;
}

} // namespace

ShareArguments ShareArguments::parse(const QStringList& arguments, const QString& workingDirectory,
                                     bool inputIsTerminal, DataItemProvider::Source standardInput) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Hands a contact card or contact file over to Quillet."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption text(QStringLiteral("text"), QStringLiteral("Contact data given as text."),
                                  QStringLiteral("DATA"));
    const QCommandLineOption type(QStringLiteral("type"),
                                  QStringLiteral("The kind of --text and standard input: vcard or csv."),
                                  QStringLiteral("TYPE"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("The suggested name of the data."),
                                  QStringLiteral("NAME"));
    parser.addOptions({text, type, name});
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Contact files or file: URLs; - reads standard input."),
                                 QStringLiteral("[FILE...]"));

    ShareArguments result;
    // Taken before parsing, so the help text is there even when the command line turns out to be
    // wrong.
    result.helpText = parser.helpText();
    // Unlike process(), parse() does not end the program on a bad option or a help request, so
    // both are left to the caller.
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    // addHelpOption also registers help-all, which is treated here as plain help.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        result.helpRequested = true;
        return result;
    }
    std::optional<SharedType> declaredType;
    if (parser.isSet(type)) {
        declaredType = typeNamed(parser.value(type));
        if (!declaredType) {
            result.error = QStringLiteral("Unknown type: %1 (use vcard or csv)").arg(parser.value(type));
            return result;
        }
    }
    const std::optional<QString> suggestedName =
        parser.isSet(name) ? std::optional(parser.value(name)) : std::nullopt;

    ItemProviders providers;
    bool readInput = false;
    const QStringList positional = parser.positionalArguments();
    for (const QString& argument : positional) {
        if (argument == QLatin1String("-")) {
            // Only a flag, because the source can be moved into one provider only: "- a.vcf -"
            // gives the file first, then standard input once.
            readInput = true;
            continue;
        }
        // AssumeLocalFile makes "card.vcf" a path under the working directory even when no such
        // file exists, rather than a guessed web address.
        providers.push_back(std::make_shared<FileItemProvider>(
            QUrl::fromUserInput(argument, workingDirectory, QUrl::AssumeLocalFile)));
    }
    const QStringList texts = parser.values(text);
    for (const QString& data : texts) {
        QByteArray bytes = data.toUtf8();
        providers.push_back(std::make_shared<DataItemProvider>(
            [bytes = std::move(bytes)]() -> LoadedData {
                // The limit counts UTF-8 bytes, not characters, and is checked at loading, so a
                // long text ends as TooLarge and not as a command line error.
                if (bytes.size() > maxInputBytes) return TooLarge{};
                return bytes;
            },
            declaredType, suggestedName));
    }
    if (positional.isEmpty() && texts.isEmpty()) {
        // Providers stay absent here, which differs from an empty list: the controller then fails
        // at once instead of waiting for someone to type.
        if (inputIsTerminal) return result;
        readInput = true;
    }
    if (readInput)
        providers.push_back(std::make_shared<DataItemProvider>(std::move(standardInput), declaredType, suggestedName));
    result.providers = std::move(providers);
    return result;
}

} // namespace quillet::share
