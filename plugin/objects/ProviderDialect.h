// What genuinely differs in SQL text between providers: how names are
// enclosed, whether a text of several statements is split here, the column
// types that field words stand for, the shape of key and index statements and
// the notation of literal values. Every other provider difference is a
// capability flag of the data session.
//
//   const ProviderDialect& d = db.Dialect();
//   sql = "SELECT * FROM " + d.TableName("Order Lines");   // "[Order Lines]"
//   ProviderDialect(pkOdbcPostgres).ColumnTypeOf(fwCurrency, "")->type;  // "NUMERIC(19,4)"
#pragma once

#include <QChar>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kx::plugin {

// The dialect families the plug-in tells apart. The numbers are kept: table
// objects copy them and tests name them.
enum ProviderKind : uint8_t {
    pkOther = 0,
    pkJet = 1,
    pkOdbc = 2,
    pkJetExcel = 3,
    pkOdbcSqlite = 4,
    pkOdbcPostgres = 5, // PostgreSQL through ODBC
    pkOdbcMariaDb = 6,  // MariaDB (or MySQL) through ODBC
};

// The words that name a column's type: first the type words of the
// field-definition language in the order of its table, then the other
// field-kind names that field descriptions report.
enum FieldWord : uint8_t {
    fwString,
    fwChar,
    fwMemo,
    fwBoolean,
    fwInteger,
    fwBigInt,
    fwAutoInc,
    fwCurrency,
    fwFloat,
    fwDate,
    fwTime,
    fwDateTime,
    fwPicture,
    fwSmallInt,
    fwWord,
    fwBCD,
    fwFMTBcd,
    fwBlob,
    fwBytes,
    fwVarBytes,
    fwFixedChar,
    fwFmtMemo,
    fwTimeStamp,
    fwGuid,
    fwCount
};

// The field word spelt word, compared without regard to case ("string",
// "Picture"); nullopt for any other word.
std::optional<FieldWord> FindFieldWord(std::string_view word);
// The field word's own spelling ("String", "AutoInc").
const char* FieldWordName(FieldWord word);
// The field word for a field kind of the data-set layer, by its number
// (kx::dataset::FieldKind: ftString 24 gives fwString, ftAutoInc 14
// fwAutoInc); nullopt for kinds no column type stands for (Unknown, Cursor,
// ADT, Variant, ...).
std::optional<FieldWord> FieldWordOfKind(int fieldKind);

// How a DEFAULT value of a column goes into SQL.
enum DefaultNotation : uint8_t {
    dnBare, // as written: numbers, words, calls (checked by the caller)
    dnText, // in apostrophes, inner ones doubled
    dnDate, // "#...#" and plain date-time texts in apostrophes, words and calls bare
};

// A column's type in a provider's SQL.
struct ColumnType {
    std::string type;   // the type with its size: "VARCHAR(50)", "NUMERIC(19,4)"
    std::string extras; // what follows the type: " AUTO_INCREMENT", "" mostly
    DefaultNotation defaults = dnBare;
};

class ProviderDialect {
public:
    // Implicit: a kind is all a dialect is made of.
    ProviderDialect(ProviderKind kind = pkOther) : kind_(kind) {}

    ProviderKind Kind() const { return kind_; }

    // --- Names ---------------------------------------------------------------
    // A table name in statements: the name as it is when it is a plain word
    // (letters, digits, "_", ".", "$"); otherwise, and always for an Excel
    // workbook, "[" + name + "]" with every "]" inside doubled; on PostgreSQL
    // and MariaDB enclosed by EncloseName instead, as they take no brackets.
    std::string TableName(std::string_view name) const;
    // The command text that opens a table: the bare name; only Excel sheets
    // are bracketed.
    std::string TableCommand(std::string_view name) const;
    // A name that is not plain, enclosed for this provider ("[...]" under Jet,
    // "`...`" on MariaDB, "\"...\"" elsewhere, the enclosing character doubled
    // inside); nullopt when the provider has no safe way to enclose it (Jet:
    // "[", "]", ";" or '"').
    std::optional<std::string> EncloseName(std::string_view name) const;

    // --- Statements ----------------------------------------------------------
    // Whether a text of several statements is split at ";" outside double
    // quotes and run one statement at a time (the provider runs only one).
    bool SplitsStatements() const;

    // --- Column definitions --------------------------------------------------
    // The column type that word with its size suffix ("(50)", "(10,2)" or "")
    // stands for here: the size kept, replaced, dropped or supplied as the
    // provider needs. nullopt where this provider takes the word as written
    // (the words after fwPicture on Jet and generic ODBC).
    std::optional<ColumnType> ColumnTypeOf(FieldWord word, std::string_view size) const;
    // Whether PRIMARY KEY and KEY stand in the column definition rather than
    // as table constraints.
    bool KeysInColumn() const;
    // Whether the PrimaryKey fields of a table make one constraint over all of
    // them, "PRIMARY KEY (a, b)", rather than one "PRIMARY KEY a (a)" each.
    bool OnePrimaryKeyConstraint() const;
    // Whether Key fields get an index of their own after the table is made
    // ("CREATE INDEX ON t (k)"), the table taking no KEY constraint.
    bool KeysAsIndexes() const;
    // Whether an AutoInc column must be part of some key, so that one
    // without PrimaryKey or Key gets a KEY of its own.
    bool AutoIncNeedsKey() const;

    // --- Indexes -------------------------------------------------------------
    // CREATE [UNIQUE] INDEX index ON table (columns), or for a primary index
    // what this provider makes one with; every name already enclosed.
    std::string CreateIndexStatement(const std::string& index, const std::string& table,
                                     const std::string& columns, bool unique, bool primary) const;
    // DROP INDEX index ON table, or DROP INDEX index where index names belong
    // to the schema rather than the table (PostgreSQL).
    std::string DropIndexStatement(const std::string& index, const std::string& table) const;

    // The statement that deletes every row of table (a name already
    // enclosed): Jet's "DELETE * FROM t", which the servers do not take,
    // "DELETE FROM t" there.
    std::string DeleteAllStatement(const std::string& table) const;

    // --- Values --------------------------------------------------------------
    // The quote around text literals.
    QChar TextQuote() const;
    // A date and time literal from "yyyy-MM-dd HH:mm:ss".
    std::string DateTimeLiteral(std::string_view iso) const;
    std::string BooleanLiteral(bool value) const;
    // Whether dates, times and both share one column type, so that a field's
    // display format tells which editor fits it.
    bool OneDateTimeType() const;

    // --- Copying tables -------------------------------------------------------
    // Whether tables can be copied here: a column type for every field kind
    // and a way to continue AutoInc numbers (PostgreSQL and MariaDB).
    bool TakesCopiedTables() const;
    // The statement that makes the AutoInc column of table give next as its
    // following number (setval on PostgreSQL's identity sequence, MariaDB's
    // AUTO_INCREMENT); empty where this provider has none to say.
    std::string AutoIncContinueStatement(std::string_view table, std::string_view column,
                                         std::int64_t next) const;
    // How many characters the String and Char columns of one table may hold
    // together before the provider refuses the table for its row size
    // (MariaDB counts four bytes a character against 65,535 a row; long text
    // counts next to nothing); 0 where no such limit applies.
    int RowTextCharacters() const;

private:
    bool IsJet() const;
    bool IsServer() const;
    std::optional<ColumnType> JetOrOdbcColumn(FieldWord word, std::string_view size) const;
    ColumnType PostgresColumn(FieldWord word, std::string_view size) const;
    ColumnType MariaDbColumn(FieldWord word, std::string_view size) const;

    ProviderKind kind_;
};

} // namespace kx::plugin
