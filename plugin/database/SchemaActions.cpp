/*
 * Carries out the schema actions on a database form's connection: it lists tables and indexes,
 * tests whether tables and fields exist, and creates or drops tables, fields, indexes and views.
 * Each action reads its arguments from positions of the action parameters and writes its answer
 * with WriteResult into the target named there. Most actions run inside Reported, so an exception
 * is reported and the action simply ends. Statements are built from SchemaSql's name quoting and
 * field-definition parsing. Column and index changes first commit the edits of an open table
 * object for that table, and column changes then reload it.
 */
#include "plugin/database/SchemaActions.h"

#include "platform/data/RecordSet.h"
#include "platform/data/Schema.h"
#include "plugin/base/Application.h"
#include "plugin/base/BoolWords.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/base/Messages.h"
#include "plugin/base/ModalRun.h"
#include "plugin/base/Options.h"
#include "plugin/base/Tokens.h"
#include "plugin/database/SchemaSql.h"
#include "plugin/database/SqlStatements.h"
#include "plugin/database/TableSchema.h"
#include "plugin/objects/DBForm.h"
#include "plugin/objects/DBTable.h"

namespace kx::plugin {

namespace {

using kx::data::RecordSet;
using kx::data::SchemaKind;
using kx::data::Value;

// CR LF is the delimiter that NameList builds with, and the value a caller passes to keep the list
// unchanged.
const char* const kLineBreak = "\r\n";

// Runs work; whatever it throws is reported and goes no further.
template <class Work> void Reported(Work&& work) {
    try {
        work();
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

// The names, each followed by CR LF, with every CR LF then replaced by the
// delimiter when that is something else.
std::string NameList(const std::vector<std::string>& names, const std::string& delimiter) {
    std::string text;
    for (const std::string& n : names) {
        // Every name, including the last, is followed by the delimiter: names A and B with ";"
        // give "A;B;".
        text += n + kLineBreak;
    }
    return delimiter == kLineBreak ? text : ReplaceAll(text, kLineBreak, delimiter);
}

// The automatic CommitEdits of the table object named table, when one is open.
void CommitTable(TADOForm& db, const std::string& table) {
    // Pending edits of the open table object are committed before the statement changes the table
    // under it.
    if (TADOTableForm* t = db.FindTable(table)) {
        t->CommitEdits(false);
    }
}

// After a change of its columns the open table object shows the table again.
// Looked up afresh: the statement may have closed it.
void ReloadTable(TADOForm& db, const std::string& table, const std::string& sqlName) {
    if (TADOTableForm* t = db.FindTable(table)) {
        // Reloads with the already SQL-ready name that the statement used.
        t->LoadStatementResult("SELECT * FROM " + sqlName);
    }
}

} // namespace

void GetTableNamesAction(TADOForm& db, const ActionParams& p) {
    // p[1] is the delimiter and p[2] the result target.
    Reported([&] { WriteResult(p[2], NameList(db.TableAndViewNames(), p[1])); });
}

void GetIndexNamesAction(TADOForm& db, const ActionParams& p) {
    Reported([&] {
        // In the OLE DB index schema the fifth restriction is the table name; the four null
        // restrictions leave catalog, schema, index name and type open.
        std::unique_ptr<RecordSet> rows =
            db.ADOConnection().openSchema(SchemaKind::Indexes, {Value(), Value(), Value(), Value(),
                                                                QString::fromStdString(p[1])});
        const int name = rows->columnIndex(QStringLiteral("INDEX_NAME"));
        const int ordinal = rows->columnIndex(QStringLiteral("ORDINAL_POSITION"));
        std::string text;
        bool first = true;
        for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
            const int position = rows->value(ordinal).toInt();
            // The schema has one row per indexed column. Keeping only position 1 (or 0) names each
            // index once, so an index on (a, b) appears once, not twice.
            if (position != 0 && position != 1) {
                continue;
            }
            // The delimiter goes only between names here, so unlike NameList there is no trailing
            // delimiter.
            if (!first) {
                text += p[2];
            }
            first = false;
            text += rows->value(name).toString().toStdString();
        }
        WriteResult(p[3], text);
    });
}

void CreateIndexAction(TADOForm& db, const ActionParams& p) {
    Reported([&] {
        CommitTable(db, p[1]);
        bool primary = false;
        bool unique = false;
        {
            // The scope is limited to this block, so the options in p[4] apply only to these two
            // lookups.
            OptionsScope options(p[4]);
            std::string value;
            primary = GetOption("PrimaryIndex", value) && IsTrueWord(value);
            unique = GetOption("Unique", value) && IsTrueWord(value);
        }
        std::string fields;
        size_t pos = 0;
        std::string field;
        // The ';'-separated list in p[2] is trimmed and quoted field by field and joined with
        // commas: "Name; City" becomes "Name,City".
        while (NextToken(p[2], pos, ';', field, true)) {
            if (!fields.empty()) {
                fields += ",";
            }
            fields += SqlName(db.Dialect(), Trim(field));
        }
        // p[3] is the index name and p[1] the table.
        const std::string sql = db.Dialect().CreateIndexStatement(
            SqlName(db.Dialect(), p[3]), SqlTableName(db, p[1]), fields, unique, primary);
        ExecuteSql(db, sql, "");
    });
}

void GetFieldNamesAction(TADOTableForm& t, const ActionParams& p) {
    Reported(
        [&] { WriteResult(p[3], DescribeFields(t, false, false, p[2], false, false, false)); });
}

void GetFieldDefsAction(TADOTableForm& t, const ActionParams& p) {
    // Differs from GetFieldNamesAction only in the first flag passed to DescribeFields.
    Reported([&] { WriteResult(p[3], DescribeFields(t, true, false, p[2], false, false, false)); });
}

void AddFieldAction(TADOForm& db, const ActionParams& p) {
    Reported([&] {
        // A name with blanks given alone is one name, not a name and a type.
        std::string name = p[2];
        // The short-circuit keeps front() off an empty name. Wrapping "Last Name" as "\"Last
        // Name\"", with inner quotes doubled, keeps it as one token when FieldDefinitionToSql
        // splits at blanks.
        if (name.find(' ') != std::string::npos && name.front() != '"') {
            name = "\"" + ReplaceAll(name, "\"", "\"\"") + "\"";
        }
        const ProviderDialect& dialect = db.Dialect();
        TableKeys keys;
        const std::string column = FieldDefinitionToSql(name + " " + p[3], keys, dialect);
        // A definition that yields no column ends the action before the table is touched.
        if (column.empty()) {
            return;
        }
        const std::string table = SqlTableName(db, p[1]);
        std::string sql = "ALTER TABLE " + table + " ADD " + column;
        // Only for OnePrimaryKeyConstraint dialects are the collected keys added to this same
        // ALTER statement.
        if (dialect.OnePrimaryKeyConstraint()) {
            // The servers take the field's keys in the same statement; an
            // AutoInc field cannot be added there without its key.
            for (const std::string& constraint : keys.ConstraintList(dialect)) {
                sql += ", ADD " + constraint;
            }
        }
        CommitTable(db, p[1]);
        ExecuteSql(db, sql + ";", "");
        // Separate index statements come only from KeysAsIndexes dialects, and they must run after
        // the column exists.
        for (const std::string& index : keys.IndexStatements(dialect, table)) {
            db.ExecuteNoRows(index);
        }
        ReloadTable(db, p[1], table);
    });
}

void CreateTableAction(TADOForm& db, const ActionParams& p) {
    WaitCursor wait;
    Reported([&] {
        const ProviderDialect& dialect = db.Dialect();
        TableKeys keys;
        std::string columns;
        size_t pos = 0;
        std::string definition;
        // Definitions are split at ';' outside quotes, and definitions that yield no column, such
        // as blank ones, are skipped.
        while (NextQuotedToken(p[2], pos, ';', definition)) {
            const std::string column = FieldDefinitionToSql(definition, keys, dialect);
            if (column.empty()) {
                continue;
            }
            if (!columns.empty()) {
                columns += ",\r";
            }
            columns += column;
        }
        // With no columns at all, no statement is sent.
        if (columns.empty()) {
            return;
        }
        const std::string table = SqlTableName(db, p[1]);
        std::string sql = "CREATE TABLE " + table + " (\r" + columns;
        // Table-level key constraints follow the columns inside the same parentheses.
        if (const std::string constraints = keys.Constraints(dialect); !constraints.empty()) {
            sql += ",\r" + constraints;
        }
        sql += "\r );";
        db.ExecuteNoRows(sql);
        for (const std::string& index : keys.IndexStatements(dialect, table)) {
            db.ExecuteNoRows(index);
        }
    });
}

void DropTableAction(TADOForm& db, const ActionParams& p) {
    // The action is refused by name while a modal run is active.
    if (RefusedDuringModalRun(p.Name())) {
        return;
    }
    Reported([&] {
        TADOTableForm* t = db.FindTable(p[1]);
        // A table object that holds only a statement result, with no database table of that name,
        // is removed and released instead of being dropped.
        if (t && t->ResultOnly() && !TableExistsIn(db, p[1], false, false)) {
            // Only a statement result: nothing in the database to drop.
            db.ReleaseTable(db.RemoveTable(t));
            return;
        }
        ExecuteSql(db, "DROP TABLE " + SqlTableName(db, p[1]) + ";", "");
    });
}

void DropFieldAction(TADOForm& db, const ActionParams& p) {
    Reported([&] {
        const std::string table = SqlTableName(db, p[1]);
        const std::string field = SqlName(db.Dialect(), p[2]);
        CommitTable(db, p[1]);
        ExecuteSql(db, "ALTER TABLE " + table + " DROP " + field + ";", "");
        ReloadTable(db, p[1], table);
    });
}

void DropIndexAction(TADOForm& db, const ActionParams& p) {
    Reported([&] {
        // The statement is built before the commit, so a name that SqlName refuses throws before
        // any edits are committed.
        const std::string sql =
            db.Dialect().DropIndexStatement(SqlName(db.Dialect(), p[2]), SqlTableName(db, p[1]));
        CommitTable(db, p[1]);
        ExecuteSql(db, sql, "");
    });
}

void TableExistsAction(TADOForm& db, const ActionParams& p) {
    // Not wrapped in Reported, so an exception here is not caught by this action.
    const bool exists = TableExistsIn(db, p[1], false, false);
    WriteResult(p[2], exists ? "True" : "False");
}

void FieldExistsAction(TADOForm& db, const ActionParams& p) {
    bool exists = false;
    Reported([&] {
        // The third OLE DB column-schema restriction is the table name.
        std::unique_ptr<RecordSet> rows = db.ADOConnection().openSchema(
            SchemaKind::Columns, {Value(), Value(), QString::fromStdString(p[1])});
        const int name = rows->columnIndex(QStringLiteral("COLUMN_NAME"));
        const QString wanted = QString::fromStdString(p[2]);
        // The loop stops at the first case-insensitive match. If the schema query throws, exists
        // stays false and "False" is still written.
        for (rows->moveFirst(); !rows->eof() && !exists; rows->moveNext()) {
            exists = rows->value(name).toString().compare(wanted, Qt::CaseInsensitive) == 0;
        }
    });
    WriteResult(p[3], exists ? "True" : "False");
}

void CreateViewAction(TADOForm& db, const ActionParams& p) {
    // An existing table or view of the new name is reported with msTableExists, and no statement
    // is sent.
    if (TableExistsIn(db, p[2], false, false)) {
        ReportFormattedError(LoadString(msTableExists), {p[2]});
        return;
    }
    Reported([&] {
        db.ExecuteNoRows("CREATE VIEW " + SqlTableName(db, p[2]) + " AS SELECT * FROM " +
                         SqlTableName(db, p[1]));
    });
}

} // namespace kx::plugin
