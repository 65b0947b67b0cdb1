/*
 * Runs statement texts and finds the table they name. ExecuteSql lowercases a text to classify it,
 * takes a table name from the first FROM through SqlScanner and TableNameFromSql, and then either
 * loads the rows into a table object or runs the text without rows. Without rows, the text is
 * split per statement where the dialect asks for it. QueryTable and ShowAllRows build a SELECT and
 * pass it through ExecuteSql, so the same scanner reads back the name they enclosed.
 */
#include "plugin/database/SqlStatements.h"

#include "plugin/base/Application.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/base/Tokens.h"
#include "plugin/objects/DBForm.h"
#include "plugin/objects/DBTable.h"

#include <array>
#include <cctype>

namespace kx::plugin {

namespace {

// Casts to unsigned char before std::tolower, because tolower is undefined for negative char
// values such as the bytes of non-ASCII text.
std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

bool Contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// A text counts as a query when "select" occurs anywhere in it and no definition phrase does;
// "create view v as select 1" is no query and runs without rows.
bool IsQuery(const std::string& lower) {
    static constexpr std::array<std::string_view, 5> kDefinitions = {
        "create view", "create table", "create or replace view", "create procedure",
        "create function"};
    if (!Contains(lower, "select")) {
        return false;
    }
    for (std::string_view d : kDefinitions) {
        if (Contains(lower, d)) {
            return false;
        }
    }
    return true;
}

// Reads the tokens of a statement for TableNameFromSql.
class SqlScanner {
public:
    explicit SqlScanner(std::string_view text) : text_(text) {}

    // The next token; false at the end. quoted tells an enclosed token.
    bool Next(std::string& token, bool& quoted) {
        SkipBlanksAndComments();
        if (pos_ >= text_.size()) {
            return false;
        }
        ReadPart(token, quoted);
        // "." right after a name joins the next name to it.
        while (pos_ < text_.size() && text_[pos_] == '.' && pos_ + 1 < text_.size() &&
               !IsSeparator(text_[pos_ + 1])) {
            // Example: "dbo.[Order Details]" gives the token "dbo.Order Details" with quoted true;
            // a "." followed by a blank or "(" is left for the next call.
            ++pos_;
            std::string more;
            bool moreQuoted = false;
            ReadPart(more, moreQuoted);
            token += "." + more;
            quoted = quoted || moreQuoted;
        }
        return true;
    }

private:
    // ";" is no separator, so "Orders;" comes out as one token and TableNameFromSql strips the
    // ";".
    static bool IsSeparator(char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '(' || c == ',';
    }

    void SkipBlanksAndComments() {
        while (pos_ < text_.size()) {
            if (IsSeparator(text_[pos_])) {
                ++pos_;
            } else if (text_.substr(pos_, 2) == "/*") {
                const size_t end = text_.find("*/", pos_ + 2);
                pos_ = end == std::string_view::npos ? text_.size() : end + 2;
            } else if (text_.substr(pos_, 2) == "//") {
                const size_t end = text_.find_first_of("\r\n", pos_ + 2);
                pos_ = end == std::string_view::npos ? text_.size() : end;
            } else {
                return;
            }
        }
    }

    void ReadPart(std::string& token, bool& quoted) {
        token.clear();
        quoted = false;
        const char c = text_[pos_];
        // An enclosed part runs to its closing character, or to the end of the text when none
        // follows; the enclosing characters are not kept in the token.
        if (c == '"' || c == '\'' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            const size_t end = text_.find(close, pos_ + 1);
            const size_t stop = end == std::string_view::npos ? text_.size() : end;
            token.assign(text_.substr(pos_ + 1, stop - pos_ - 1));
            pos_ = end == std::string_view::npos ? text_.size() : end + 1;
            if (c == '[') {
                // "[[name]]" gives name: every leading "[" and trailing "]" goes.
                while (!token.empty() && token.front() == '[') {
                    token.erase(0, 1);
                }
                while (pos_ < text_.size() && text_[pos_] == ']') {
                    ++pos_;
                }
            }
            quoted = true;
            return;
        }
        // An unenclosed part stops at a separator, a "." or a comment start, leaving each of them
        // for Next and SkipBlanksAndComments.
        const size_t start = pos_;
        while (pos_ < text_.size() && !IsSeparator(text_[pos_]) && text_[pos_] != '.' &&
               text_.substr(pos_, 2) != "/*" && text_.substr(pos_, 2) != "//") {
            ++pos_;
        }
        // Blanks and comments were skipped before this, so only a "." lands here; without the step
        // the scanner would return the same empty token forever.
        if (pos_ == start) {
            ++pos_; // a lone "." or similar: one character
        }
        token.assign(text_.substr(start, pos_ - start));
    }

    std::string_view text_;
    size_t pos_ = 0;
};

// Compared without regard to case: "FROM WHERE" means there is no table to name.
bool IsClauseKeyword(std::string_view word) {
    static constexpr std::array<std::string_view, 8> kKeywords = {
        "SELECT", "WHERE", "GROUP", "HAVING", "UNION", "PLAN", "ORDER", "FOR"};
    for (std::string_view k : kKeywords) {
        if (SameText(word, k)) {
            return true;
        }
    }
    return false;
}

// Executes a text that returns no rows, split under Jet.
void ExecuteWithoutRows(TADOForm& db, const std::string& sql) {
    // Outside Jet the whole text, ";" included, goes to the provider in one call.
    if (!db.Dialect().SplitsStatements()) {
        db.ExecuteNoRows(sql);
        return;
    }
    size_t pos = 0;
    std::string piece;
    while (NextToken(sql, pos, ';', piece)) {
        // The split took every ";" outside double quotes; those inside are data.
        const std::string statement = Trim(piece);
        // Skips empty pieces, such as the one after the final ";" that ExecuteSql appends.
        if (!statement.empty()) {
            db.ExecuteNoRows(statement);
        }
    }
}

} // namespace

void ExecuteSql(TADOForm& db, std::string_view sql, std::string_view resultTable) {
    // The wait cursor stays until the function returns, the catch included.
    WaitCursor wait;
    try {
        std::string text = Trim(sql);
        // Every text gets a closing ";"; the scanner keeps it on the last token and
        // TableNameFromSql strips it again.
        if (!text.empty() && text.back() != ';') {
            text += ';';
        }
        const std::string lower = LowerAscii(text);
        const bool query = IsQuery(lower);
        const std::string name =
            resultTable.empty() ? TableNameFromSql(text) : std::string(resultTable);
        // A given resultTable takes this path even for a text without SELECT; a query whose table
        // name cannot be found runs below without rows.
        if ((query && !name.empty()) || !resultTable.empty()) {
            TADOTableForm* table =
                TADOTableForm::OpenTableObject(db, name, "", false, !resultTable.empty());
            if (table) {
                // Pending edits are committed before the statement's rows replace the table
                // object's rows; when no table object comes back, nothing runs.
                table->CommitEdits(false);
                table->LoadStatementResult(text);
            }
            return;
        }
        ExecuteWithoutRows(db, text);
        // The check looks at the whole lowercased text, so a split text with any DROP TABLE piece
        // triggers one cleanup after all pieces ran.
        if (Contains(lower, "drop table")) {
            db.RemoveStaleTables();
        }
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

// Only the first unquoted FROM counts; an enclosed "FROM" is a name and is passed over.
std::string TableNameFromSql(std::string_view sql) {
    SqlScanner scanner(sql);
    std::string token;
    bool quoted = false;
    while (scanner.Next(token, quoted)) {
        if (quoted || !SameText(token, "FROM")) {
            continue;
        }
        if (!scanner.Next(token, quoted)) {
            return {};
        }
        // An enclosed token that spells a keyword is still taken as a table name.
        if (!quoted && IsClauseKeyword(token)) {
            return {};
        }
        // Example: "SELECT * FROM Orders;" yields "Orders".
        while (!token.empty() && token.back() == ';') {
            token.pop_back();
        }
        return token;
    }
    return {};
}

void QueryTable(TADOForm& db, const std::string& table, const std::string& condition) {
    if (!db.RequireTable(table)) {
        return;
    }
    // Whatever enclosing BracketTableName adds, the scanner in ExecuteSql removes again, so "Order
    // Details" finds the table object of that name.
    std::string sql = "SELECT * FROM " + BracketTableName(db, table);
    if (!condition.empty()) {
        // The condition is appended exactly as given.
        sql += " WHERE " + condition;
    }
    ExecuteSql(db, sql + ";", "");
}

void ShowAllRows(TADOForm& db, const std::string& table) {
    if (!db.RequireTable(table)) {
        return;
    }
    // ExecuteSql appends the ";" this text lacks.
    ExecuteSql(db, "SELECT * FROM " + BracketTableName(db, table), "");
}

} // namespace kx::plugin
