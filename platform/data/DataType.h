// Column and parameter types, numbered as ADO's DataTypeEnum so that the
// usual mapping of ADO types to field kinds applies unchanged.
//
// A Value (QVariant) of each type holds: TinyInt, SmallInt, Integer,
// UnsignedTinyInt -> int; BigInt -> qlonglong; Single, Double, Numeric ->
// double; Currency -> kx::data::Currency; Boolean -> bool; Date,
// DBTimeStamp -> QDateTime (see makeDateTime); DBDate -> QDate; DBTime -> QTime; every text
// type and Guid -> QString; every binary type -> QByteArray. A null value is
// a default-constructed QVariant.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace kx::data {

using Value = QVariant;

enum class DataType {
    Empty = 0,
    SmallInt = 2,
    Integer = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    Boolean = 11,
    Variant = 12,
    Decimal = 14,
    TinyInt = 16,
    UnsignedTinyInt = 17,
    BigInt = 20,
    Guid = 72,
    Binary = 128,
    Char = 129,
    WChar = 130,
    Numeric = 131,
    DBDate = 133,
    DBTime = 134,
    DBTimeStamp = 135,
    VarChar = 200,
    LongVarChar = 201,
    VarWChar = 202,
    LongVarWChar = 203,
    VarBinary = 204,
    LongVarBinary = 205,
};

// A date-time value as this layer gives it: the wall-clock date and time
// as stored (Jet date-times have no time zone), in a QDateTime in Qt::UTC
// so that no time-zone rules apply. Date-times handed in with any other time
// zone are taken by their own date() and time().
inline QDateTime makeDateTime(const QDate& d, const QTime& t) {
    return QDateTime(d, t, Qt::UTC);
}

// True for the text types (Char ... LongVarWChar, Guid excluded).
bool isTextType(DataType t);
// True for Binary, VarBinary and LongVarBinary.
bool isBinaryType(DataType t);
// Converts v to the representation of type t listed above; null stays null.
// Throws DataError when the value cannot be converted.
Value coerceValue(const Value& v, DataType t);

// One column of a record set, as the provider describes it.
struct Column {
    QString name;
    DataType type = DataType::Empty;
    // Characters for text types, bytes for Binary/VarBinary, 0 otherwise
    // (long types included).
    int definedSize = 0;
    int precision = 0; // digits of Numeric/Decimal
    int scale = 0;     // decimals of Numeric/Decimal
    bool nullable = true;
    bool autoIncrement = false; // value given by the database (Jet AutoInc)
    bool keyColumn = false;     // part of the base table's primary key
    bool isLong = false;        // Memo or long binary
    bool writable = true;       // false for computed columns and AutoInc
    QString baseTable;          // empty when not from a single table
    QString baseColumn;
};

// A read-only column of a result the provider makes up (schema rowsets, a
// hidden row key).
Column readOnlyColumn(const QString& name, DataType type, int size = 0);

// The index of the last column whose base column is name (any letter case), or -1.
inline int findBaseColumn(const QList<Column>& columns, const QString& name) {
    for (int i = static_cast<int>(columns.size()) - 1; i >= 0; --i) {
        if (columns[i].baseColumn.compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

} // namespace kx::data
