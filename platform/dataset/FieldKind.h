// Field kinds: the data types a data set reports per field, numbered as the
// type-name table that the schema actions print.
#pragma once

#include <QString>

namespace kx::dataset {

enum FieldKind : int {
    ftUnknown = 0,
    ftChar = 1, // 8-bit text
    ftSmallInt = 2,
    ftInteger = 3,
    ftWord = 4,
    ftBoolean = 5,
    ftFloat = 6,
    ftCurrency = 7,
    ftBCD = 8,
    ftDate = 9,
    ftTime = 10,
    ftDateTime = 11,
    ftBytes = 12,
    ftVarBytes = 13,
    ftAutoInc = 14,
    ftBlob = 15,
    ftMemo = 16,
    ftPicture = 17,
    ftFmtMemo = 18,
    ftParadoxOle = 19,
    ftDBaseOle = 20,
    ftTypedBinary = 21,
    ftCursor = 22,
    ftFixedChar = 23,
    ftString = 24, // wide text
    ftBigInt = 25,
    ftADT = 26,
    ftArray = 27,
    ftReference = 28,
    ftDataSet = 29,
    ftOraBlob = 30,
    ftOraClob = 31,
    ftVariant = 32,
    ftInterface = 33,
    ftDispatch = 34,
    ftGuid = 35,
    ftTimeStamp = 36,
    ftFMTBcd = 37,
};

// Number of kinds; valid kinds are 0 .. FieldKindCount - 1.
inline constexpr int FieldKindCount = 38;

// The kind's name as the type-name table spells it ("Char", "FMTBcd");
// "Unknown" for a number outside the table.
QString FieldKindName(int kind);

// The kind with this name, compared without regard to case; ftUnknown when none.
FieldKind FieldKindFromName(const QString& name);

// Char, FixedChar, String.
inline bool IsTextKind(FieldKind kind) {
    return kind == ftChar || kind == ftFixedChar || kind == ftString;
}
// SmallInt, Integer, Word, Float, Currency, BCD, BigInt.
bool IsNumericKind(FieldKind kind);
// SmallInt, Integer, Word, AutoInc, BigInt: values held as whole numbers.
bool IsIntegerKind(FieldKind kind);
// Float, Currency, BCD, FMTBcd: values held as floating-point numbers.
bool IsFloatKind(FieldKind kind);
// Date, Time, DateTime, TimeStamp.
bool IsDateTimeKind(FieldKind kind);
// Blob, Picture, ParadoxOle, dBaseOle, TypedBinary.
bool IsBlobKind(FieldKind kind);
// Kinds whose value is a byte stream (the blob kinds, Memo, FmtMemo, OraBlob, OraClob).
bool IsStreamKind(FieldKind kind);
// Kinds whose values travel as text through variables, lists and files.
bool IsTransferable(FieldKind kind);

} // namespace kx::dataset
