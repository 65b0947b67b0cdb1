/*
 * Maps field kinds to and from their names and sorts them into groups. The name table is indexed
 * by the enum value, so its order must follow the enum. Each predicate tests a fixed set of kinds,
 * and the sets overlap unevenly: AutoInc is an integer kind but not numeric, and FMTBcd is a float
 * kind but not numeric.
 */
#include "platform/dataset/FieldKind.h"

#include <array>

namespace kx::dataset {

namespace {
// One name per kind, in enum order; FieldKindName indexes it directly, so 37 gives "FMTBcd".
constexpr std::array<const char*, FieldKindCount> kNames = {
    "Unknown",     "Char",      "SmallInt",  "Integer", "Word",     "Boolean",    "Float",
    "Currency",    "BCD",       "Date",      "Time",    "DateTime", "Bytes",      "VarBytes",
    "AutoInc",     "Blob",      "Memo",      "Picture", "FmtMemo",  "ParadoxOle", "dBaseOle",
    "TypedBinary", "Cursor",    "FixedChar", "String",  "BigInt",   "ADT",        "Array",
    "Reference",   "DataSet",   "OraBlob",   "OraClob", "Variant",  "Interface",  "Dispatch",
    "Guid",        "TimeStamp", "FMTBcd"};
} // namespace

QString FieldKindName(int kind) {
    if (kind < 0 || kind >= FieldKindCount)
        return QStringLiteral("Unknown");
    return QString::fromLatin1(kNames[kind]);
}

// Linear scan; no two names differ only in case, so at most one entry matches. "fmtbcd" gives
// ftFMTBcd, while both an unknown name and "Unknown" give ftUnknown.
FieldKind FieldKindFromName(const QString& name) {
    for (int i = 0; i < FieldKindCount; ++i)
        if (name.compare(QLatin1String(kNames[i]), Qt::CaseInsensitive) == 0)
            return static_cast<FieldKind>(i);
    return ftUnknown;
}

bool IsNumericKind(FieldKind kind) {
    switch (kind) {
    case ftSmallInt:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftBigInt:
        return true;
    default:
        return false;
    }
}

bool IsIntegerKind(FieldKind kind) {
    return kind == ftSmallInt || kind == ftInteger || kind == ftWord || kind == ftAutoInc ||
           kind == ftBigInt;
}

bool IsFloatKind(FieldKind kind) {
    return kind == ftFloat || kind == ftCurrency || kind == ftBCD || kind == ftFMTBcd;
}

bool IsDateTimeKind(FieldKind kind) {
    return kind == ftDate || kind == ftTime || kind == ftDateTime || kind == ftTimeStamp;
}

bool IsBlobKind(FieldKind kind) {
    return kind == ftBlob || kind == ftPicture || kind == ftParadoxOle || kind == ftDBaseOle ||
           kind == ftTypedBinary;
}

bool IsStreamKind(FieldKind kind) {
    return IsBlobKind(kind) || kind == ftMemo || kind == ftFmtMemo || kind == ftOraBlob ||
           kind == ftOraClob;
}

// Blob kinds and ftUnknown are ruled out before the switch, which lists the remaining non-textual
// kinds; Memo, FmtMemo, Bytes and VarBytes fall to the default and stay transferable.
bool IsTransferable(FieldKind kind) {
    if (kind == ftUnknown || IsBlobKind(kind))
        return false;
    switch (kind) {
    case ftCursor:
    case ftADT:
    case ftArray:
    case ftReference:
    case ftDataSet:
    case ftOraBlob:
    case ftOraClob:
    case ftVariant:
    case ftInterface:
    case ftDispatch:
    case ftGuid:
        return false;
    default:
        return true;
    }
}

} // namespace kx::dataset
