// Schema rowsets with the OLE DB column names. Restrictions are given in
// the OLE DB order; a null or missing restriction does not restrict.
//   Tables:              TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE
//   Columns:             TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME
//   Indexes:             TABLE_CATALOG, TABLE_SCHEMA, INDEX_NAME, TYPE, TABLE_NAME
//   PrimaryKeys:         TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME
//   Procedures:          PROCEDURE_CATALOG, PROCEDURE_SCHEMA, PROCEDURE_NAME, PROCEDURE_TYPE
//   ProcedureParameters: PROCEDURE_CATALOG, PROCEDURE_SCHEMA, PROCEDURE_NAME, PARAMETER_NAME
// Rowset columns:
//   Tables: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE ("TABLE",
//     "VIEW"; system tables are left out), DESCRIPTION
//   Columns: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME,
//     ORDINAL_POSITION, COLUMN_HASDEFAULT, COLUMN_DEFAULT, IS_NULLABLE,
//     DATA_TYPE (a DataType number), CHARACTER_MAXIMUM_LENGTH,
//     NUMERIC_PRECISION, NUMERIC_SCALE, COLUMN_FLAGS, TYPE_NAME (Jet's
//     view: AutoInc, Integer, SmallInt, Float, Currency, Boolean, DateTime,
//     String, Memo, Picture, ...; the driver's type name under ODBC)
//   Indexes: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, INDEX_NAME,
//     PRIMARY_KEY, UNIQUE, ORDINAL_POSITION (from 1), COLUMN_NAME
//   PrimaryKeys: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME,
//     ORDINAL, PK_NAME
//   Procedures: PROCEDURE_CATALOG, PROCEDURE_SCHEMA, PROCEDURE_NAME,
//     PROCEDURE_TYPE
//   ProcedureParameters: PROCEDURE_CATALOG, PROCEDURE_SCHEMA,
//     PROCEDURE_NAME, PARAMETER_NAME, ORDINAL_POSITION, PARAMETER_TYPE
//     (1 input, 2 input-output, 3 output, 4 return value), DATA_TYPE,
//     CHARACTER_MAXIMUM_LENGTH, TYPE_NAME
#pragma once

#include <QString>
#include <QStringList>

namespace kx::data {

enum class SchemaKind { Tables, Columns, Indexes, PrimaryKeys, Procedures, ProcedureParameters };

// One index of a table, as the Indexes rowset gives it row by row.
struct TableIndex {
    QString name;
    bool primary = false;
    bool unique = false;
    QStringList columns; // in key order
};

} // namespace kx::data
