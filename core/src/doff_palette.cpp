/*
 * Supplies the slash-command list and the colour of a tag word, both drawn from the same palette
 * constants. The two tables are independent: a command's colour isn't consulted when a tag is
 * coloured, so a new colour for a word such as "urgent" has to be set in both.
 */
#include "quillet/doff_palette.h"

#include <utility>

#include "quillet/text.h"

namespace quillet {

const std::vector<SlashCommandItem>& QuilletDoffPalette::slashCommands() {
    using P = QuilletDoffPalette;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<SlashCommandItem> commands{
        {"important", "Important", "High priority", P::sand, true},
        {"urgent", "Urgent", "Urgent priority", P::rose, true},
        {"done", "Done", "Mark as done", P::sage, true},
        {"waiting", "Waiting", "Mark as waiting", P::sand, true},
        {"todo", "Todo", "Reset to todo", P::slate, true},
        {"pin", "Pin", "Pin to Today", P::slate, true},
        {"note", "Note", "Convert to Note", P::mauve, true},
        {"task", "Task", "Convert to Task", P::slate, true},
        {"archive", "Archive", "Archive item", P::grey, true},
        {"h1", "Heading 1", "Insert # Heading", P::slate, false},
        {"h2", "Heading 2", "Insert ## Subheading", P::slate, false},
        {"bullet", "Bullet List", "Insert \u2022 bullet", P::slate, false},
        {"check", "Checklist", "Insert \u2610 checkbox", P::sage, false},
        {"quote", "Quote", "Insert > quote", P::slate, false},
        {"divider", "Divider", "Insert divider line", P::grey, false},
        {"file", "Attach File", "Files, Photos, or Camera", P::link, false},
        {"location", "Location", "Insert Apple Maps pin", P::link, false},
        {"contact", "Contact", "Insert @contact (WhatsApp)", P::mauve, false},
        {"tidy", "Tidy", "Auto-format canvas", P::link, false},
    };
    return commands;
}

std::string QuilletDoffPalette::tagColorHex(std::string_view word) {
    // Entries must be lower case, since the word is lowered before the comparison. English and
    // Indonesian words share a colour: "selesai" gets the sage of "done".
    static const std::pair<const char*, const char*> colours[] = {
        {"important", sand}, {"penting", sand}, {"waiting", sand}, {"tunggu", sand},
        {"urgent", rose},    {"done", sage},    {"selesai", sage}, {"todo", slate},
        {"pin", slate},      {"task", slate},   {"note", mauve},   {"catatan", mauve},
    };
    const std::string lower = text::lowercased(word);
    for (const auto& [w, colour] : colours)
        if (lower == w) return colour;
    // A word outside the table, "archive" included, is grey.
    return grey;
}

} // namespace quillet
