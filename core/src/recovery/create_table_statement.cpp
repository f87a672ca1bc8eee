#include "create_table_statement.h"

#include <cctype>
#include <string_view>

#include "sql_identifier.h"

namespace quillet {

namespace {

struct Token {
    enum class Kind { word, quoted, string, number, punctuation };
    Kind kind;
    std::string text;
};

bool isWordStart(unsigned char c) {
    return std::isalpha(c) || c == '_' || c >= 0x80;
}

bool isWordPart(unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80;
}

// The statement's tokens as SQLite's grammar splits them; none when a quote or comment is left open.
std::optional<std::vector<Token>> tokensOf(std::string_view sql) {
    std::vector<Token> tokens;
    std::size_t at = 0;
    while (at < sql.size()) {
        const auto c = static_cast<unsigned char>(sql[at]);
        if (std::isspace(c)) {
            ++at;
        } else if (sql.substr(at, 2) == "--") {
            const auto end = sql.find('\n', at);
            at = end == std::string_view::npos ? sql.size() : end + 1;
        } else if (sql.substr(at, 2) == "/*") {
            const auto end = sql.find("*/", at + 2);
            if (end == std::string_view::npos) return std::nullopt;
            at = end + 2;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : static_cast<char>(c);
            std::string text;
            std::size_t i = at + 1;
            for (;; ++i) {
                if (i >= sql.size()) return std::nullopt;
                if (sql[i] != close) {
                    text += sql[i];
                } else if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
                    text += close;
                    ++i;
                } else {
                    break;
                }
            }
            tokens.push_back({c == '\'' ? Token::Kind::string : Token::Kind::quoted, std::move(text)});
            at = i + 1;
        } else if (isWordStart(c)) {
            std::size_t end = at;
            while (end < sql.size() && isWordPart(static_cast<unsigned char>(sql[end])))
                ++end;
            tokens.push_back({Token::Kind::word, std::string(sql.substr(at, end - at))});
            at = end;
        } else if (std::isdigit(c) || (c == '.' && at + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[at + 1])))) {
            std::size_t end = at;
            while (end < sql.size() &&
                   (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '.' ||
                    ((sql[end] == '+' || sql[end] == '-') && (sql[end - 1] == 'e' || sql[end - 1] == 'E'))))
                ++end;
            tokens.push_back({Token::Kind::number, std::string(sql.substr(at, end - at))});
            at = end;
        } else {
            tokens.push_back({Token::Kind::punctuation, std::string(1, static_cast<char>(c))});
            ++at;
        }
    }
    return tokens;
}

bool isWord(const Token& token, std::string_view word) {
    return token.kind == Token::Kind::word && sqlUppercased(token.text) == word;
}

bool isPunctuation(const Token& token, char c) {
    return token.kind == Token::Kind::punctuation && token.text.size() == 1 && token.text[0] == c;
}

bool isName(const Token& token) {
    return token.kind == Token::Kind::word || token.kind == Token::Kind::quoted || token.kind == Token::Kind::string;
}

// Words that end a column's type and start its constraints.
bool startsConstraint(const Token& token) {
    for (const char* word : {"CONSTRAINT", "PRIMARY", "NOT", "NULL", "UNIQUE", "CHECK", "DEFAULT", "COLLATE",
                             "REFERENCES", "GENERATED", "AS"})
        if (isWord(token, word)) return true;
    return false;
}

using Tokens = std::vector<Token>;

// The names of a table constraint's PRIMARY KEY (…); none for another constraint.
std::vector<std::string> keyColumns(const Tokens& definition) {
    std::vector<std::string> names;
    std::size_t at = 0;
    if (at < definition.size() && isWord(definition[at], "CONSTRAINT")) at += 2;
    if (at + 2 >= definition.size() || !isWord(definition[at], "PRIMARY") || !isWord(definition[at + 1], "KEY") ||
        !isPunctuation(definition[at + 2], '('))
        return names;
    bool expectName = true;
    for (std::size_t i = at + 3; i < definition.size() && !isPunctuation(definition[i], ')'); ++i) {
        if (isPunctuation(definition[i], ',')) {
            expectName = true;
        } else if (expectName && isName(definition[i])) {
            names.push_back(definition[i].text);
            expectName = false;
        }
    }
    return names;
}

} // namespace

std::optional<CreateTableStatement> CreateTableStatement::read(const std::string& sql) {
    const auto tokens = tokensOf(sql);
    if (!tokens) return std::nullopt;
    const Tokens& t = *tokens;
    std::size_t at = 0;
    const auto word = [&](std::string_view w) {
        if (at < t.size() && isWord(t[at], w)) {
            ++at;
            return true;
        }
        return false;
    };
    if (!word("CREATE")) return std::nullopt;
    if (!word("TEMP")) word("TEMPORARY");
    if (!word("TABLE")) return std::nullopt;
    if (word("IF") && !(word("NOT") && word("EXISTS"))) return std::nullopt;
    CreateTableStatement statement;
    if (at >= t.size() || !isName(t[at])) return std::nullopt;
    statement.table = t[at++].text;
    if (at + 1 < t.size() && isPunctuation(t[at], '.') && isName(t[at + 1])) {
        statement.table = t[at + 1].text;
        at += 2;
    }
    // Only a list of columns: CREATE TABLE … AS SELECT is a query.
    if (at >= t.size() || !isPunctuation(t[at], '(')) return std::nullopt;
    ++at;

    // The definitions, split at the commas outside parentheses.
    std::vector<Tokens> definitions(1);
    for (int depth = 0;; ++at) {
        if (at >= t.size()) return std::nullopt;
        if (isPunctuation(t[at], '(')) ++depth;
        if (isPunctuation(t[at], ')') && depth-- == 0) break;
        if (depth == 0 && isPunctuation(t[at], ',')) {
            definitions.emplace_back();
            continue;
        }
        definitions.back().push_back(t[at]);
    }
    ++at;
    // What may follow the list: its options, and one ending semicolon.
    while (at < t.size()) {
        if (word("WITHOUT")) {
            if (!word("ROWID")) return std::nullopt;
            statement.withoutRowid = true;
        } else if (!word("STRICT") && !isPunctuation(t[at++], ',')) {
            if (!isPunctuation(t[at - 1], ';') || at != t.size()) return std::nullopt;
        }
    }

    std::vector<std::string> keys;
    for (const Tokens& definition : definitions) {
        if (definition.empty()) return std::nullopt;
        const Token& first = definition.front();
        if (isWord(first, "CONSTRAINT") || isWord(first, "PRIMARY") || isWord(first, "UNIQUE") ||
            isWord(first, "CHECK") || isWord(first, "FOREIGN")) {
            for (std::string& key : keyColumns(definition))
                keys.push_back(std::move(key));
            continue;
        }
        if (!isName(first)) return std::nullopt;
        TableShape::Declared column{first.text, "", false, false};
        std::size_t i = 1;
        for (int depth = 0; i < definition.size() && (depth > 0 || !startsConstraint(definition[i])); ++i) {
            if (isPunctuation(definition[i], '(')) ++depth;
            if (isPunctuation(definition[i], ')')) --depth;
            if (depth == 0 && definition[i].kind == Token::Kind::word)
                column.type += (column.type.empty() ? "" : " ") + definition[i].text;
        }
        for (int depth = 0; i < definition.size(); ++i) {
            if (isPunctuation(definition[i], '(')) ++depth;
            if (isPunctuation(definition[i], ')')) --depth;
            if (depth > 0) continue;
            // A generated column is not stored where the record's fields say.
            if (isWord(definition[i], "GENERATED") || isWord(definition[i], "AS")) return std::nullopt;
            if (isWord(definition[i], "PRIMARY") && i + 1 < definition.size() && isWord(definition[i + 1], "KEY"))
                keys.push_back(column.name);
            if (isWord(definition[i], "NOT") && i + 1 < definition.size() && isWord(definition[i + 1], "NULL"))
                column.notNull = true;
        }
        statement.columns.push_back(std::move(column));
    }
    if (statement.columns.empty()) return std::nullopt;
    // The table's only key, declared INTEGER, is its row id under a name of its own.
    if (keys.size() == 1 && !statement.withoutRowid)
        for (TableShape::Declared& column : statement.columns)
            if (sqlUppercased(column.name) == sqlUppercased(keys.front()) && sqlUppercased(column.type) == "INTEGER")
                column.rowid = true;
    return statement;
}

} // namespace quillet
