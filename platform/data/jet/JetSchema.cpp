/*
 * Builds the embedded engine's schema rowsets from SQLite's catalog. jetSchema first lists user
 * tables and views from sqlite_master, leaving out the engine's own sqlite_ objects and the
 * saved-query store, ordered by name ignoring case. For the requested kind it then defines the
 * column set and appends one row per matching table, column, index column, saved query or
 * parameter, filtering with the positional restrictions through matches. Column and index details
 * come from tableInfo and indexesOf, types from jetTypeOf, and queries from jetProcedures;
 * TABLE_CATALOG, TABLE_SCHEMA and their procedure counterparts are always Null.
 */
#include "platform/data/jet/JetSchema.h"

#include "platform/data/ClientRecordSet.h"
#include "platform/data/jet/JetCatalog.h"
#include "platform/data/jet/JetSavedQueries.h"
#include "platform/data/jet/JetSql.h"
#include "platform/data/jet/SqliteEngine.h"

namespace kx::data {

namespace {

// Defaults written by the translator for Now(), Date() and Time() read back
// as Jet wrote them.
QString jetDefaultText(const QString& stored) {
    // Each pair maps the SQLite expression the translator stores for a default to the Jet function
    // text shown instead.
    static const std::pair<const char*, const char*> known[] = {
        {"strftime('%Y-%m-%d %H:%M:%S','now','localtime')", "Now()"},
        {"strftime('%Y-%m-%d 00:00:00','now','localtime')", "Date()"},
        {"strftime('1899-12-30 %H:%M:%S','now','localtime')", "Time()"},
    };
    QString s = stored.trimmed();
    // Outer parentheses, any number of them, are stripped before comparing, so "((strftime(...)))"
    // still matches; text like "(a)+(b)" gets mangled here but then matches nothing.
    while (s.startsWith(u'(') && s.endsWith(u')'))
        s = s.mid(1, s.size() - 2).trimmed();
    for (const auto& [from, to] : known)
        if (s == QLatin1String(from))
            return QString::fromLatin1(to);
    // Anything not recognised is returned exactly as stored, parentheses and spaces included, not
    // the stripped text.
    return stored;
}

// Whether restriction i (when there is one) names value, in any letter case.
bool matches(const QList<Value>& restrictions, int i, const QString& value) {
    // A restriction that is absent, Null or empty matches everything; for example {Null, Null,
    // "orders"} filters only on position 2, the table name.
    if (i >= restrictions.size() || restrictions[i].isNull() ||
        restrictions[i].toString().isEmpty())
        return true;
    return restrictions[i].toString().compare(value, Qt::CaseInsensitive) == 0;
}

} // namespace

std::unique_ptr<RecordSet> jetSchema(const std::shared_ptr<SqliteDb>& db, SchemaKind kind,
                                     const QList<Value>& r) {
    QList<Column> cols;
    QList<QVector<Value>> rows;
    // The ESCAPE clause makes the underscore literal, so only names starting with "sqlite_" are
    // skipped; the saved-query store is excluded by binding its name.
    auto tables = queryRows(db,
                            QStringLiteral("SELECT name, type FROM sqlite_master WHERE type "
                                           "IN ('table','view') AND name NOT LIKE 'sqlite\\_%' "
                                           "ESCAPE '\\' AND name <> ? ORDER BY name COLLATE "
                                           "NOCASE"),
                            {QString::fromLatin1(kSavedQueryTable)});
    switch (kind) {
    case SchemaKind::Tables:
        cols = {readOnlyColumn(QStringLiteral("TABLE_CATALOG"), DataType::VarWChar, 128),
                readOnlyColumn(QStringLiteral("TABLE_SCHEMA"), DataType::VarWChar, 128),
                readOnlyColumn(QStringLiteral("TABLE_NAME"), DataType::VarWChar, 128),
                readOnlyColumn(QStringLiteral("TABLE_TYPE"), DataType::VarWChar, 32),
                readOnlyColumn(QStringLiteral("DESCRIPTION"), DataType::VarWChar, 255)};
        for (const auto& t : tables) {
            // Any catalog type other than "view" is reported as TABLE.
            QString type =
                t[1].toString() == u"view" ? QStringLiteral("VIEW") : QStringLiteral("TABLE");
            // Position 2 filters TABLE_NAME and position 3 TABLE_TYPE, both ignoring case, so
            // "view" matches VIEW.
            if (matches(r, 2, t[0].toString()) && matches(r, 3, type))
                rows.append({Value(), Value(), t[0], type, Value()});
        }
        break;
    case SchemaKind::Columns:
        cols = {readOnlyColumn(QStringLiteral("TABLE_CATALOG"), DataType::VarWChar, 128),
                readOnlyColumn(QStringLiteral("TABLE_SCHEMA"), DataType::VarWChar, 128),
                readOnlyColumn(QStringLiteral("TABLE_NAME"), DataType::VarWChar, 128),
                readOnlyColumn(QStringLiteral("COLUMN_NAME"), DataType::VarWChar, 128),
                readOnlyColumn(QStringLiteral("ORDINAL_POSITION"), DataType::Integer),
                readOnlyColumn(QStringLiteral("COLUMN_HASDEFAULT"), DataType::Boolean),
                readOnlyColumn(QStringLiteral("COLUMN_DEFAULT"), DataType::LongVarWChar),
                readOnlyColumn(QStringLiteral("IS_NULLABLE"), DataType::Boolean),
                readOnlyColumn(QStringLiteral("DATA_TYPE"), DataType::Integer),
                readOnlyColumn(QStringLiteral("CHARACTER_MAXIMUM_LENGTH"), DataType::Integer),
                readOnlyColumn(QStringLiteral("NUMERIC_PRECISION"), DataType::Integer),
                readOnlyColumn(QStringLiteral("NUMERIC_SCALE"), DataType::Integer),
                readOnlyColumn(QStringLiteral("COLUMN_FLAGS"), DataType::Integer),
                readOnlyColumn(QStringLiteral("TYPE_NAME"), DataType::VarWChar, 32)};
        for (const auto& t : tables) {
            if (!matches(r, 2, t[0].toString()))
                continue;
            auto info = tableInfo(db, t[0].toString());
            // Objects for which tableInfo returns nothing are skipped without a row.
            if (!info)
                continue;
            for (int i = 0; i < info->columns.size(); ++i) {
                const auto& c = info->columns[i];
                if (!matches(r, 3, c.name))
                    continue;
                JetType jt = jetTypeOf(c.declType);
                // A declared type that jetTypeOf maps to Empty is reported as VARCHAR.
                if (jt.type == DataType::Empty)
                    jt = jetTypeOf(QStringLiteral("VARCHAR"));
                // AutoInc is only claimed for the rowid-alias column of a table with autoIncrement
                // set.
                bool autoInc = i == info->rowidAlias && info->autoIncrement;
                QString typeName = autoInc ? QStringLiteral("AutoInc") : jt.name;
                // For example a nullable non-long column gets 0x10|0x20|0x40 = 0x70, and a NOT
                // NULL or key long column gets 0x80.
                int flags = (jt.isLong ? 0x80 : 0x10) | (c.notNull || c.pk ? 0 : 0x20 | 0x40);
                // ORDINAL_POSITION counts from 1; IS_NULLABLE is false for NOT NULL and primary
                // key columns; length and precision are Null when zero, and NUMERIC_SCALE only
                // appears when precision does.
                rows.append({Value(), Value(), info->name, c.name, i + 1, c.hasDefault,
                             c.hasDefault ? Value(jetDefaultText(c.defaultText)) : Value(),
                             !(c.notNull || c.pk), int(jt.type), jt.size ? Value(jt.size) : Value(),
                             jt.precision ? Value(jt.precision) : Value(),
                             jt.precision ? Value(jt.scale) : Value(), flags, typeName});
            }
        }
        break;
    case SchemaKind::Indexes:
    case SchemaKind::PrimaryKeys: {
        bool pkOnly = kind == SchemaKind::PrimaryKeys;
        if (pkOnly)
            cols = {readOnlyColumn(QStringLiteral("TABLE_CATALOG"), DataType::VarWChar, 128),
                    readOnlyColumn(QStringLiteral("TABLE_SCHEMA"), DataType::VarWChar, 128),
                    readOnlyColumn(QStringLiteral("TABLE_NAME"), DataType::VarWChar, 128),
                    readOnlyColumn(QStringLiteral("COLUMN_NAME"), DataType::VarWChar, 128),
                    readOnlyColumn(QStringLiteral("ORDINAL"), DataType::Integer),
                    readOnlyColumn(QStringLiteral("PK_NAME"), DataType::VarWChar, 128)};
        else
            cols = {readOnlyColumn(QStringLiteral("TABLE_CATALOG"), DataType::VarWChar, 128),
                    readOnlyColumn(QStringLiteral("TABLE_SCHEMA"), DataType::VarWChar, 128),
                    readOnlyColumn(QStringLiteral("TABLE_NAME"), DataType::VarWChar, 128),
                    readOnlyColumn(QStringLiteral("INDEX_NAME"), DataType::VarWChar, 128),
                    readOnlyColumn(QStringLiteral("PRIMARY_KEY"), DataType::Boolean),
                    readOnlyColumn(QStringLiteral("UNIQUE"), DataType::Boolean),
                    readOnlyColumn(QStringLiteral("ORDINAL_POSITION"), DataType::Integer),
                    readOnlyColumn(QStringLiteral("COLUMN_NAME"), DataType::VarWChar, 128)};
        // The table name sits at restriction 2 for primary keys but at 4 for indexes, where 2 is
        // the index name.
        int tableRestriction = pkOnly ? 2 : 4;
        for (const auto& t : tables) {
            // Views are skipped: only tables are asked for indexes here.
            if (t[1].toString() != u"table" || !matches(r, tableRestriction, t[0].toString()))
                continue;
            auto info = tableInfo(db, t[0].toString());
            if (!info)
                continue;
            for (const auto& ix : indexesOf(db, *info)) {
                if (pkOnly) {
                    if (!ix.primary)
                        continue;
                    for (int k = 0; k < ix.columns.size(); ++k)
                        rows.append({Value(), Value(), info->name, ix.columns[k], k + 1, ix.name});
                    // After the first primary index, the rest of this table's indexes are not
                    // looked at.
                    break;
                }
                if (!matches(r, 2, ix.name))
                    continue;
                // One row per indexed column, numbered from 1, with the index's primary and unique
                // flags repeated on each.
                for (int k = 0; k < ix.columns.size(); ++k)
                    rows.append({Value(), Value(), info->name, ix.name, ix.primary, ix.unique,
                                 k + 1, ix.columns[k]});
            }
        }
        break;
    }
    case SchemaKind::Procedures:
        cols = {readOnlyColumn(QStringLiteral("PROCEDURE_CATALOG"), DataType::VarWChar, 128),
                readOnlyColumn(QStringLiteral("PROCEDURE_SCHEMA"), DataType::VarWChar, 128),
                readOnlyColumn(QStringLiteral("PROCEDURE_NAME"), DataType::VarWChar, 128),
                readOnlyColumn(QStringLiteral("PROCEDURE_TYPE"), DataType::SmallInt)};
        // Views come through jetProcedures too, so each one is listed here with the same procedure
        // type.
        for (const SavedQuery& q : jetProcedures(db))
            if (matches(r, 2, q.name))
                rows.append({Value(), Value(), q.name, 2}); // DB_PT_PROCEDURE
        break;
    case SchemaKind::ProcedureParameters:
        cols = {readOnlyColumn(QStringLiteral("PROCEDURE_CATALOG"), DataType::VarWChar, 128),
                readOnlyColumn(QStringLiteral("PROCEDURE_SCHEMA"), DataType::VarWChar, 128),
                readOnlyColumn(QStringLiteral("PROCEDURE_NAME"), DataType::VarWChar, 128),
                readOnlyColumn(QStringLiteral("PARAMETER_NAME"), DataType::VarWChar, 128),
                readOnlyColumn(QStringLiteral("ORDINAL_POSITION"), DataType::Integer),
                readOnlyColumn(QStringLiteral("PARAMETER_TYPE"), DataType::SmallInt),
                readOnlyColumn(QStringLiteral("DATA_TYPE"), DataType::Integer),
                readOnlyColumn(QStringLiteral("CHARACTER_MAXIMUM_LENGTH"), DataType::Integer),
                readOnlyColumn(QStringLiteral("TYPE_NAME"), DataType::VarWChar, 32)};
        for (const SavedQuery& q : jetProcedures(db)) {
            if (!matches(r, 2, q.name))
                continue;
            // Only the names are taken from the declaration; every parameter is reported as
            // VarWChar "Text" with no length, whatever type it was declared with.
            const QStringList names = jetParameterNames(q.parameters);
            for (int i = 0; i < names.size(); ++i)
                if (matches(r, 3, names[i]))
                    rows.append({Value(), Value(), q.name, names[i], i + 1, 1,
                                 int(DataType::VarWChar), Value(), QStringLiteral("Text")});
        }
        break;
    }
    // The collected rows become a client-side record set with the read-only columns defined above.
    return std::make_unique<ClientRecordSet>(cols, rows);
}

} // namespace kx::data
