#include "create_table_statement.h"

#include <cctype>
#include <string_view>

#include "quillet/database_recovery.h"
#include "sql_identifier.h"

namespace quillet {

namespace {

// SQLite's own bound on a table's columns: no file it made holds more.
constexpr std::size_t mostColumns = 2000;
// Tokens read between two looks at the stop.
constexpr std::uint32_t tokensPerStopCheck = 4096;

struct Token {
    enum class Kind { word, quoted, string, number, punctuation };
    Kind kind = Kind::punctuation;
    // The token's bytes in the statement; a quoted one's without its quotes.
    std::string_view raw;
    // A quoted token holding its quote doubled.
    char doubled = 0;

    // A name's or a word's text, a doubled quote read as one.
    std::string text() const {
        if (!doubled) return std::string(raw);
        std::string out;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            out += raw[i];
            if (raw[i] == doubled) ++i;
        }
        return out;
    }
};

bool isWordStart(unsigned char c) {
    return std::isalpha(c) || c == '_' || c >= 0x80;
}

bool isWordPart(unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80;
}

// The statement's tokens one at a time, as SQLite's grammar splits them; it fails on a quote or
// comment left open.
class Lexer {
public:
    Lexer(std::string_view sql, std::stop_token stop) : sql_(sql), stop_(std::move(stop)) {}

    bool failed() const { return failed_; }

    std::optional<Token> next() {
        if (++read_ % tokensPerStopCheck == 0 && stop_.stop_requested()) throw DatabaseRecovery::Stopped();
        while (at_ < sql_.size()) {
            const auto c = static_cast<unsigned char>(sql_[at_]);
            if (std::isspace(c)) {
                ++at_;
            } else if (sql_.substr(at_, 2) == "--") {
                const auto end = sql_.find('\n', at_);
                at_ = end == std::string_view::npos ? sql_.size() : end + 1;
            } else if (sql_.substr(at_, 2) == "/*") {
                const auto end = sql_.find("*/", at_ + 2);
                if (end == std::string_view::npos) return fail();
                at_ = end + 2;
            } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
                const char close = c == '[' ? ']' : static_cast<char>(c);
                Token token{c == '\'' ? Token::Kind::string : Token::Kind::quoted, {}, 0};
                std::size_t i = at_ + 1;
                for (;; ++i) {
                    if (i >= sql_.size()) return fail();
                    if (sql_[i] != close) continue;
                    if (close != ']' && i + 1 < sql_.size() && sql_[i + 1] == close) {
                        token.doubled = close;
                        ++i;
                        continue;
                    }
                    break;
                }
                token.raw = sql_.substr(at_ + 1, i - at_ - 1);
                at_ = i + 1;
                return token;
            } else if (isWordStart(c)) {
                std::size_t end = at_;
                while (end < sql_.size() && isWordPart(static_cast<unsigned char>(sql_[end])))
                    ++end;
                return take(Token::Kind::word, end);
            } else if (std::isdigit(c) ||
                       (c == '.' && at_ + 1 < sql_.size() && std::isdigit(static_cast<unsigned char>(sql_[at_ + 1])))) {
                std::size_t end = at_;
                while (end < sql_.size() &&
                       (std::isalnum(static_cast<unsigned char>(sql_[end])) || sql_[end] == '.' ||
                        ((sql_[end] == '+' || sql_[end] == '-') && (sql_[end - 1] == 'e' || sql_[end - 1] == 'E'))))
                    ++end;
                return take(Token::Kind::number, end);
            } else {
                return take(Token::Kind::punctuation, at_ + 1);
            }
        }
        return std::nullopt;
    }

private:
    Token take(Token::Kind kind, std::size_t end) {
        Token token{kind, sql_.substr(at_, end - at_), 0};
        at_ = end;
        return token;
    }
    std::nullopt_t fail() {
        failed_ = true;
        at_ = sql_.size();
        return std::nullopt;
    }

    std::string_view sql_;
    std::stop_token stop_;
    std::size_t at_ = 0;
    std::uint64_t read_ = 0;
    bool failed_ = false;
};

// A keyword in any ASCII case.
bool isWord(const Token& token, std::string_view word) {
    if (token.kind != Token::Kind::word || token.raw.size() != word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = token.raw[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != word[i]) return false;
    }
    return true;
}

bool isWord(const std::optional<Token>& token, std::string_view word) {
    return token && isWord(*token, word);
}

bool isPunctuation(const Token& token, char c) {
    return token.kind == Token::Kind::punctuation && token.raw.size() == 1 && token.raw[0] == c;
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

// One definition inside the statement's parentheses, read token by token: a column, or a table
// constraint, of which only a PRIMARY KEY's columns matter here.
struct Definition {
    enum class Part { first, type, constraints, table };
    Part part = Part::first;
    TableShape::Declared column;
    // The depth of parentheses inside the definition.
    int depth = 0;
    // The last token at depth 0 was PRIMARY, the KEY of a PRIMARY KEY, NOT.
    bool afterPrimary = false;
    bool afterKey = false;
    bool afterNot = false;
    // A column's own PRIMARY KEY, DESC: never the row id.
    bool key = false;
    bool keyDescending = false;
    // A table constraint: the tokens at depth 0 so far, whether it is named, and its PRIMARY KEY's
    // columns: the list is read, its first name and how many it names.
    int tableTokens = 0;
    bool named = false;
    bool primaryList = false;
    bool inKeyList = false;
    bool expectKeyName = true;
    std::size_t keyNames = 0;
    std::string firstKeyName;
};

} // namespace

std::optional<CreateTableStatement> CreateTableStatement::read(const std::string& sql, std::stop_token stop) {
    Lexer lexer(sql, std::move(stop));
    std::optional<Token> token = lexer.next();
    const auto word = [&](std::string_view w) {
        if (isWord(token, w)) {
            token = lexer.next();
            return true;
        }
        return false;
    };
    if (!word("CREATE")) return std::nullopt;
    if (!word("TEMP")) word("TEMPORARY");
    if (!word("TABLE")) return std::nullopt;
    if (word("IF") && !(word("NOT") && word("EXISTS"))) return std::nullopt;
    CreateTableStatement statement;
    if (!token || !isName(*token)) return std::nullopt;
    statement.table = token->text();
    token = lexer.next();
    if (token && isPunctuation(*token, '.')) {
        token = lexer.next();
        if (!token || !isName(*token)) return std::nullopt;
        statement.table = token->text();
        token = lexer.next();
    }
    // Only a list of columns: CREATE TABLE … AS SELECT is a query.
    if (!token || !isPunctuation(*token, '(')) return std::nullopt;

    // The table's PRIMARY KEY clauses, the first one's column, and whether it was a column's DESC.
    std::size_t keys = 0;
    std::string keyName;
    bool keyDescending = false;
    Definition definition;
    // Ends the definition read so far; false when it does not read.
    const auto finish = [&]() -> bool {
        if (definition.part == Definition::Part::first) return false;
        if (definition.part == Definition::Part::table) {
            if (definition.primaryList) {
                keys += definition.keyNames == 1 ? 1 : 2;
                if (keyName.empty()) keyName = definition.firstKeyName;
            }
        } else {
            if (definition.key) {
                ++keys;
                if (keyName.empty()) {
                    keyName = definition.column.name;
                    keyDescending = definition.keyDescending;
                }
            }
            if (statement.columns.size() >= mostColumns) return false;
            statement.columns.push_back(std::move(definition.column));
        }
        definition = Definition{};
        return true;
    };
    for (token = lexer.next();; token = lexer.next()) {
        if (!token) return std::nullopt;
        const Token& t = *token;
        if (definition.depth == 0 && (isPunctuation(t, ',') || isPunctuation(t, ')'))) {
            if (!finish()) return std::nullopt;
            if (isPunctuation(t, ')')) break;
            continue;
        }
        const bool open = isPunctuation(t, '('), close = isPunctuation(t, ')');
        switch (definition.part) {
        case Definition::Part::first:
            if (isWord(t, "CONSTRAINT") || isWord(t, "PRIMARY") || isWord(t, "UNIQUE") || isWord(t, "CHECK") ||
                isWord(t, "FOREIGN")) {
                definition.part = Definition::Part::table;
                break;
            }
            if (!isName(t)) return std::nullopt;
            definition.column.name = t.text();
            definition.part = Definition::Part::type;
            continue;
        case Definition::Part::type:
            if (definition.depth == 0 && startsConstraint(t)) {
                definition.part = Definition::Part::constraints;
                break;
            }
            // A type's words, a quoted name among them as its text (SQLite dequotes a quoted type).
            if (definition.depth == 0 && (t.kind == Token::Kind::word || t.kind == Token::Kind::quoted ||
                                          t.kind == Token::Kind::string))
                definition.column.type += (definition.column.type.empty() ? "" : " ") + t.text();
            definition.depth += open ? 1 : close ? -1 : 0;
            continue;
        default:
            break;
        }
        if (definition.part == Definition::Part::constraints) {
            if (definition.depth == 0) {
                // A generated column is not stored where the record's fields say.
                if (isWord(t, "GENERATED") || isWord(t, "AS")) return std::nullopt;
                if (definition.afterKey && isWord(t, "DESC")) definition.keyDescending = true;
                definition.afterKey = definition.afterPrimary && isWord(t, "KEY");
                if (definition.afterKey) definition.key = true;
                definition.afterPrimary = isWord(t, "PRIMARY");
                if (definition.afterNot && isWord(t, "NULL")) definition.column.notNull = true;
                definition.afterNot = isWord(t, "NOT");
            }
        } else if (definition.depth == 0) {
            // [CONSTRAINT name] PRIMARY KEY (column, …)
            const int at = definition.tableTokens++;
            if (at == 0 && isWord(t, "CONSTRAINT")) definition.named = true;
            const bool keyWord = definition.afterPrimary && isWord(t, "KEY");
            definition.afterPrimary = isWord(t, "PRIMARY") && at == (definition.named ? 2 : 0);
            if (keyWord) definition.primaryList = definition.inKeyList = true;
        } else if (definition.depth == 1 && definition.inKeyList) {
            if (isPunctuation(t, ',')) {
                definition.expectKeyName = true;
            } else if (definition.expectKeyName && isName(t)) {
                if (definition.keyNames++ == 0) definition.firstKeyName = t.text();
                definition.expectKeyName = false;
            }
        }
        definition.depth += open ? 1 : close ? -1 : 0;
        // The key's list ends with its parenthesis.
        if (definition.depth == 0 && close) definition.inKeyList = false;
    }
    // What may follow the list: its options, and one ending semicolon.
    for (token = lexer.next(); token; token = lexer.next()) {
        if (isWord(*token, "WITHOUT")) {
            token = lexer.next();
            if (!isWord(token, "ROWID")) return std::nullopt;
            statement.withoutRowid = true;
        } else if (isPunctuation(*token, ';')) {
            if (lexer.next()) return std::nullopt;
            break;
        } else if (!isWord(*token, "STRICT") && !isPunctuation(*token, ',')) {
            return std::nullopt;
        }
    }
    if (lexer.failed() || statement.columns.empty()) return std::nullopt;
    // The table's only key, declared INTEGER, is its row id under a name of its own; a column's own
    // PRIMARY KEY DESC is not (SQLite keeps that quirk of its first versions).
    if (keys == 1 && !statement.withoutRowid && !keyDescending)
        for (TableShape::Declared& column : statement.columns)
            if (sqlUppercased(column.name) == sqlUppercased(keyName) && sqlUppercased(column.type) == "INTEGER")
                column.rowid = true;
    return statement;
}

} // namespace quillet
