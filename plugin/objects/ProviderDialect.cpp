#include "plugin/objects/ProviderDialect.h"

#include <algorithm>
#include <cctype>

namespace kx::plugin {

bool ProviderDialect::IsJet() const {
    return kind_ == pkJet || kind_ == pkJetExcel;
}

std::string ProviderDialect::TableName(std::string_view name) const {
    // Anything but a plain word is bracketed, and a "]" inside is doubled, so
    // that no name (a result table's, say) can end the name and go on as SQL.
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x80 || std::isalnum(u) || c == '_' || c == '.' || c == '$';
    });
    if (plain && kind_ != pkJetExcel) {
        return std::string(name);
    }
    std::string out = "[";
    for (char c : name) {
        out += c;
        if (c == ']') {
            out += ']';
        }
    }
    return out + "]";
}

std::string ProviderDialect::TableCommand(std::string_view name) const {
    return kind_ == pkJetExcel ? "[" + std::string(name) + "]" : std::string(name);
}

std::optional<std::string> ProviderDialect::EncloseName(std::string_view name) const {
    if (IsJet()) {
        if (name.find_first_of("[];\"") != std::string_view::npos) {
            return std::nullopt;
        }
        return "[" + std::string(name) + "]";
    }
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

bool ProviderDialect::SplitsStatements() const {
    return IsJet();
}

ColumnTypeWords ProviderDialect::AutoIncType() const {
    switch (kind_) {
    case pkJet:
    case pkJetExcel:
        return {"COUNTER"};
    case pkOdbc:
    case pkOdbcSqlite:
        return {"INT", " AUTO_INCREMENT KEY"};
    case pkOther:
        break;
    }
    return {"INT", " AUTO_INCREMENT"};
}

ColumnTypeWords ProviderDialect::BigIntType() const {
    return {IsJet() ? "LONG" : "BIGINT"};
}

ColumnTypeWords ProviderDialect::CurrencyType() const {
    if (kind_ == pkOdbc || kind_ == pkOdbcSqlite) {
        return {"FLOAT", "", "(18,2)"};
    }
    return {"CURRENCY"};
}

ColumnTypeWords ProviderDialect::PictureType() const {
    switch (kind_) {
    case pkOdbc:
        return {"LONGBLOB"};
    case pkOdbcSqlite:
        return {"BLOB"};
    case pkJet:
    case pkJetExcel:
    case pkOther:
        break;
    }
    return {"LONGBINARY"};
}

bool ProviderDialect::DropsNumericSizes() const {
    return IsJet();
}

bool ProviderDialect::KeysInColumn() const {
    return IsJet();
}

QChar ProviderDialect::TextQuote() const {
    return IsJet() ? QChar('"') : QChar('\'');
}

std::string ProviderDialect::DateTimeLiteral(std::string_view iso) const {
    const char quote = IsJet() ? '#' : '\'';
    return quote + std::string(iso) + quote;
}

std::string ProviderDialect::BooleanLiteral(bool value) const {
    if (IsJet()) {
        return value ? "True" : "False";
    }
    return value ? "1" : "0";
}

bool ProviderDialect::OneDateTimeType() const {
    return IsJet();
}

} // namespace kx::plugin
