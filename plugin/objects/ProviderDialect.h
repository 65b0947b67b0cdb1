// What genuinely differs in SQL text between providers: how names are
// enclosed, whether a text of several statements is split here, the words of
// column definitions and the notation of literal values. Every other provider
// difference is a capability flag of the data session.
//
//   const ProviderDialect& d = db.Dialect();
//   sql = "SELECT * FROM " + d.TableName("Order Lines");   // "[Order Lines]"
#pragma once

#include <QChar>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kx::plugin {

// The dialect families the plug-in tells apart.
enum ProviderKind : uint8_t {
    pkOther = 0,
    pkJet = 1,
    pkOdbc = 2,
    pkJetExcel = 3,
    pkOdbcSqlite = 4,
};

// A column type of a field definition: the type word, what follows the
// size, and the size the provider insists on (nullptr keeps the given one).
struct ColumnTypeWords {
    const char* type;
    const char* extras = "";
    const char* size = nullptr;
};

class ProviderDialect {
public:
    // Implicit: a kind is all a dialect is made of.
    ProviderDialect(ProviderKind kind = pkOther) : kind_(kind) {}

    ProviderKind Kind() const { return kind_; }

    // --- Names ---------------------------------------------------------------
    // A table name in statements: the name as it is when it is a plain word
    // (letters, digits, "_", ".", "$"); otherwise, and always for an Excel
    // workbook, "[" + name + "]" with every "]" inside doubled.
    std::string TableName(std::string_view name) const;
    // The command text that opens a table: the bare name; only Excel sheets
    // are bracketed.
    std::string TableCommand(std::string_view name) const;
    // A name that is not plain, enclosed for this provider ("[...]" under Jet,
    // "\"...\"" with inner quotes doubled elsewhere); nullopt when the
    // provider has no safe way to enclose it (Jet: "[", "]", ";" or '"').
    std::optional<std::string> EncloseName(std::string_view name) const;

    // --- Statements ----------------------------------------------------------
    // Whether a text of several statements is split at ";" outside double
    // quotes and run one statement at a time (the provider runs only one).
    bool SplitsStatements() const;

    // --- Column definitions ----------------------------------------------------
    ColumnTypeWords AutoIncType() const;
    ColumnTypeWords BigIntType() const;
    ColumnTypeWords CurrencyType() const;
    ColumnTypeWords PictureType() const;
    // Whether whole-number, currency and float types take no size.
    bool DropsNumericSizes() const;
    // Whether PRIMARY KEY and KEY stand in the column definition rather than
    // as table constraints.
    bool KeysInColumn() const;

    // --- Values --------------------------------------------------------------
    // The quote around text literals.
    QChar TextQuote() const;
    // A date and time literal from "yyyy-MM-dd HH:mm:ss".
    std::string DateTimeLiteral(std::string_view iso) const;
    std::string BooleanLiteral(bool value) const;
    // Whether dates, times and both share one column type, so that a field's
    // display format tells which editor fits it.
    bool OneDateTimeType() const;

    // --- Copying tables ------------------------------------------------------
    // The column type for a field kind of the given size (characters, bytes)
    // or precision and scale.
    std::string ServerColumnType(int kind, int size, int precision, int scale) const;
    // The statement that makes the table's AutoInc column give next as its
    // following number; empty where nothing needs to be said.
    std::string AutoIncContinueStatement(std::string_view table, std::string_view column,
                                         std::int64_t next) const;

private:
    bool IsJet() const;

    ProviderKind kind_;
};

} // namespace kx::plugin
