/*
 * Turns the tab-separated parameter lines that publications write into parameters of a command.
 * The type and direction names in a line are matched case-insensitively against two name tables,
 * and the matching index is used directly as the field kind or direction value. ParamDataType and
 * ParamKind translate between field kinds and provider data types. TextToParamValue converts the
 * value text for a kind, reading numbers, dates and times in the system locale with fallbacks.
 * ApplyParameter ties these together: it either updates a parameter the command already holds or
 * appends a new one.
 */
#include "plugin/database/ProcedureParameters.h"

#include "platform/dataset/Field.h"
#include "plugin/base/Numbers.h"
#include "plugin/base/Tokens.h"

#include <QLocale>
#include <array>
#include <stdexcept>

namespace kx::plugin {

namespace {

using kx::data::DataType;
using kx::data::Parameter;
using kx::data::ParameterDirection;
using kx::data::Value;
using namespace kx::dataset;

// Position i holds the name of field kind i, so the index that ParamTypeFromName returns can be
// cast straight to FieldKind.
constexpr std::array<const char*, FieldKindCount> kTypeNames = {
    "Unknown",     "String",       "SmallInt",   "Integer",    "Word",     "Boolean",    "Float",
    "Currency",    "BCD",          "Date",       "Time",       "DateTime", "Bytes",      "VarBytes",
    "AutoInc",     "Blob",         "Memo",       "Graphic",    "FmtMemo",  "ParadoxOle", "dBaseOle",
    "TypedBinary", "Cursor",       "FixedChar",  "WideString", "LargeInt", "ADT",        "Array",
    "Reference",   "DataSet",      "HugeBlob",   "HugeClob",   "Variant",  "Interface",  "Dispatch",
    "Guid",        "SQLTimeStamp", "FMTBcdField"};

// Position i is ParameterDirection value i, and index 0 is "Unknown"; ApplyParameter relies on
// both when it casts the index.
constexpr std::array<const char*, 5> kDirectionNames = {"Unknown", "Input", "Output", "InputOutput",
                                                        "ReturnValue"};

// Quotes the caller's original text, not the trimmed or stripped copy that failed to convert.
[[noreturn]] void NotA(const std::string& text, const char* what) {
    throw std::runtime_error("'" + text + "' is not a valid " + what + ".");
}

// Tries the system locale first and falls back to the C locale, so a plain point decimal is still
// accepted; returns false only when both parses fail.
bool ToNumber(const QString& text, double& value) {
    bool ok = false;
    value = QLocale::system().toDouble(text.trimmed(), &ok);
    if (!ok) {
        // Also without the locale's group separators and with a plain point.
        value = QLocale::c().toDouble(text.trimmed(), &ok);
    }
    return ok;
}

// Qt reads a two-digit year as 19xx; users mean the 50 years around today.
QDate InCenturyWindow(const QDate& d, const QString& format) {
    // Invalid dates, formats that already carry a four-digit year, and years of 2000 or later are
    // returned unchanged.
    if (!d.isValid() || format.contains(QStringLiteral("yyyy")) || d.year() >= 2000) {
        return d;
    }
    // A year read as 1930 becomes 2030 when 2030 is no more than 50 years after the current year;
    // otherwise the 1900s reading stays.
    const QDate later = d.addYears(100);
    return later.year() <= QDate::currentDate().year() + 50 ? later : d;
}

QDate ToDate(const QString& text) {
    const QLocale l = QLocale::system();
    const QString shortFormat = l.dateFormat(QLocale::ShortFormat);
    QDate d = l.toDate(text, shortFormat);
    // Only a short-format reading goes through the century window; a long-format reading is
    // returned as parsed.
    return d.isValid() ? InCenturyWindow(d, shortFormat) : l.toDate(text, QLocale::LongFormat);
}

QTime ToTime(const QString& text) {
    const QLocale l = QLocale::system();
    QTime t = l.toTime(text, QLocale::ShortFormat);
    return t.isValid() ? t : l.toTime(text, QLocale::LongFormat);
}

} // namespace

// Linear, case-insensitive search that returns the first matching index.
int ParamTypeFromName(std::string_view name) {
    for (size_t i = 0; i < kTypeNames.size(); ++i) {
        if (SameText(name, kTypeNames[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int ParamDirectionFromName(std::string_view name) {
    for (size_t i = 0; i < kDirectionNames.size(); ++i) {
        if (SameText(name, kDirectionNames[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Kinds with no case of their own, including Unknown and the name "WideString", fall to VarWChar.
DataType ParamDataType(FieldKind kind) {
    switch (kind) {
    case ftChar:
        return DataType::VarChar;
    case ftSmallInt:
        return DataType::SmallInt;
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        return DataType::Integer;
    case ftBoolean:
        return DataType::Boolean;
    case ftFloat:
        return DataType::Double;
    case ftCurrency:
        return DataType::Currency;
    case ftBCD:
    case ftFMTBcd:
        return DataType::Numeric;
    case ftDate:
        return DataType::DBDate;
    case ftTime:
        return DataType::DBTime;
    case ftDateTime:
    case ftTimeStamp:
        return DataType::DBTimeStamp;
    case ftBytes:
        return DataType::Binary;
    case ftVarBytes:
        return DataType::VarBinary;
    case ftBlob:
    case ftPicture:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
        return DataType::LongVarBinary;
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob:
        return DataType::LongVarChar;
    case ftFixedChar:
        return DataType::Char;
    case ftBigInt:
        return DataType::BigInt;
    case ftGuid:
        return DataType::Guid;
    case ftVariant:
        return DataType::Variant;
    default:
        return DataType::VarWChar;
    }
}

// A temporary column with only its type set is enough for the data-set layer to choose the kind.
FieldKind ParamKind(DataType type) {
    kx::data::Column c;
    c.type = type;
    return Field::KindForColumn(c);
}

Value TextToParamValue(FieldKind kind, const std::string& text) {
    const QString q = QString::fromStdString(text);
    switch (kind) {
    case ftSmallInt:
        // ParseIntDef gives 0 for text that is not a number, and the 16-bit cast wraps: "70000"
        // becomes 4464.
        return Value(int(static_cast<int16_t>(ParseIntDef(text, 0))));
    case ftInteger:
    case ftAutoInc:
        return Value(int(ParseIntDef(text, 0)));
    case ftWord:
        // The unsigned 16-bit cast wraps negatives: "-1" becomes 65535.
        return Value(int(static_cast<uint16_t>(ParseIntDef(text, 0))));
    case ftBigInt: {
        bool ok = false;
        // Parsed by Qt without the locale, so group separators are not accepted; a failure gives 0
        // rather than an error.
        const qlonglong n = q.trimmed().toLongLong(&ok);
        return Value(ok ? n : 0LL);
    }
    case ftBoolean: {
        const QString t = q.trimmed();
        // The words True and False are checked first; after that any number is accepted, with 0
        // meaning false and "2" meaning true.
        if (t.compare(u"True", Qt::CaseInsensitive) == 0) {
            return Value(true);
        }
        if (t.compare(u"False", Qt::CaseInsensitive) == 0) {
            return Value(false);
        }
        double n = 0;
        if (!ToNumber(t, n)) {
            NotA(text, "boolean value");
        }
        return Value(n != 0);
    }
    case ftFloat:
    case ftBCD: {
        double n = 0;
        if (!ToNumber(q, n)) {
            NotA(text, "floating point value");
        }
        return Value(n);
    }
    case ftCurrency: {
        QString t = q.trimmed();
        // The locale's currency symbol is removed wherever it appears, so "$12.50" is parsed as
        // "12.50" on a US locale.
        t.remove(QLocale::system().currencySymbol());
        double n = 0;
        if (!ToNumber(t, n)) {
            NotA(text, "currency value");
        }
        return Value(n);
    }
    case ftDate: {
        const QDate d = ToDate(q.trimmed());
        if (!d.isValid()) {
            NotA(text, "date");
        }
        return Value(d);
    }
    case ftTime: {
        const QTime t = ToTime(q.trimmed());
        if (!t.isValid()) {
            NotA(text, "time");
        }
        return Value(t);
    }
    case ftDateTime: {
        const QString t = q.trimmed();
        const QLocale l = QLocale::system();
        const QString shortFormat = l.dateTimeFormat(QLocale::ShortFormat);
        // Three readings are tried in order: the short format with the century window, then the
        // long format, then a date alone.
        QDateTime dt = l.toDateTime(t, shortFormat);
        if (dt.isValid()) {
            return Value(
                kx::data::makeDateTime(InCenturyWindow(dt.date(), shortFormat), dt.time()));
        }
        dt = l.toDateTime(t, QLocale::LongFormat);
        if (dt.isValid()) {
            return Value(kx::data::makeDateTime(dt.date(), dt.time()));
        }
        // A date alone is midnight of that day.
        const QDate d = ToDate(t);
        if (!d.isValid()) {
            NotA(text, "date and time");
        }
        return Value(kx::data::makeDateTime(d, QTime(0, 0)));
    }
    default:
        return Value(q);
    }
}

// Missing trailing fields stay empty: an unknown type becomes ftChar, an unknown direction becomes
// 0 (Unknown), and the size becomes 0.
void ApplyParameter(kx::data::Command& command, const std::string& line) {
    std::array<std::string, 5> fields;
    size_t pos = 0;
    for (std::string& f : fields) {
        NextToken(line, pos, '\t', f, true);
    }
    const QString name = QString::fromStdString(fields[0]);
    const int typeIndex = ParamTypeFromName(fields[1]);
    const FieldKind kind = typeIndex < 0 ? ftChar : static_cast<FieldKind>(typeIndex);
    const int directionIndex = ParamDirectionFromName(fields[2]);
    const auto direction = static_cast<ParameterDirection>(directionIndex < 0 ? 0 : directionIndex);
    const int size = ParseIntDef(fields[3], 0);
    const std::string& value = fields[4];

    const auto isInput = [](ParameterDirection d) {
        return d == ParameterDirection::Input || d == ParameterDirection::InputOutput;
    };
    // For an existing parameter, the line's type, direction and size are ignored. Only Input and
    // InputOutput parameters take the value, converted by their own type, and empty text sets
    // null.
    if (Parameter* p = command.findParameter(name)) {
        if (isInput(p->direction)) {
            p->value = value.empty() ? Value() : TextToParamValue(ParamKind(p->type), value);
        }
        return;
    }
    Parameter p;
    p.name = name;
    p.type = ParamDataType(kind);
    p.direction = direction;
    p.size = size;
    // For a new parameter, the text is converted even when it is empty; a non-input parameter
    // starts null.
    p.value = isInput(direction) ? TextToParamValue(kind, value) : Value();
    // The parameter is appended only after the conversion has succeeded, so a throw leaves the
    // command's parameter list untouched.
    command.parameters().append(p);
}

} // namespace kx::plugin
