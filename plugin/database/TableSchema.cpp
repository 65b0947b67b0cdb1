/*
 * Answers schema questions about the tables of a database. TableExistsIn checks a name against the
 * table and view names and can keep those names cached on the database object. DescribeFields
 * walks the grid columns of a table object to list its fields. With types, it first reads the
 * table's index and column schema rows through the connection, so that primary key columns and
 * column defaults can be written as field definition words. Each schema read swallows its own
 * failure, so a failed read only costs the words that read would supply.
 */
#include "plugin/database/TableSchema.h"

#include "platform/data/RecordSet.h"
#include "platform/data/Schema.h"
#include "platform/dataset/Field.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/base/Tokens.h"
#include "plugin/objects/DBForm.h"
#include "plugin/objects/DBTable.h"
#include "plugin/objects/TableGrid.h"

#include <algorithm>
#include <vector>

namespace kx::plugin {

namespace {

using kx::data::RecordSet;
using kx::data::SchemaKind;
using kx::data::Value;

// Compared without regard to case through SameText; an empty list gives false.
bool HasName(const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return SameText(n, name); });
}

// Inner double quotes are doubled: He said "hi" becomes "He said ""hi""".
std::string DoubleQuoted(const QString& text) {
    return "\"" + QString(text).replace(u'"', QStringLiteral("\"\"")).toStdString() + "\"";
}

// A column default as the servers write it, in the words field descriptions
// use: PostgreSQL's cast after a text ('abc'::character varying) and
// MariaDB's bit literal (b'1') go.
QString PlainDefault(const QString& value) {
    // Example: in "'abc'::character varying" the mark "'::" starts at 4, so left(5) gives "'abc'";
    // the last such mark is used, so one inside the text itself survives.
    if (value.startsWith(u'\'')) {
        const qsizetype cast = value.lastIndexOf(QStringLiteral("'::"));
        if (cast > 0) {
            return value.left(cast + 1);
        }
    }
    // Example: "b'101'" gives the digits "101", which read in base 2 make 5 and return "5"; "b''"
    // or other digits fail the conversion, and the text stays as it is.
    if (value.size() >= 3 && value.startsWith(QStringLiteral("b'"), Qt::CaseInsensitive) &&
        value.endsWith(u'\'')) {
        bool ok = false;
        const qulonglong n = value.mid(2, value.size() - 3).toULongLong(&ok, 2);
        if (ok) {
            return QString::number(n);
        }
    }
    return value;
}

// The schema rows of one table that DescribeFields reads; empty after a failure.
struct TableKeysAndDefaults {
    std::vector<QString> primaryColumns;               // one entry per primary index row
    std::vector<std::pair<QString, QString>> defaults; // column, default text
};

// Two separate tries, so a failed index read still leaves the defaults and the reverse; rows read
// before a failure stay in out.
TableKeysAndDefaults ReadKeysAndDefaults(TADOForm& db, const QString& table) {
    TableKeysAndDefaults out;
    kx::data::Connection& c = db.ADOConnection();
    try {
        std::unique_ptr<RecordSet> rows =
            c.openSchema(SchemaKind::Indexes, {Value(), Value(), Value(), Value(), table});
        const int name = rows->columnIndex(QStringLiteral("COLUMN_NAME"));
        const int primary = rows->columnIndex(QStringLiteral("PRIMARY_KEY"));
        for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
            // Each index row names one column, so a primary key of several columns gives one entry
            // per column.
            if (rows->value(primary).toBool()) {
                out.primaryColumns.push_back(rows->value(name).toString());
            }
        }
    } catch (const std::exception&) {
        // The entries then lack the PrimaryKey words.
    }
    try {
        std::unique_ptr<RecordSet> rows =
            c.openSchema(SchemaKind::Columns, {Value(), Value(), table});
        const int name = rows->columnIndex(QStringLiteral("COLUMN_NAME"));
        const int has = rows->columnIndex(QStringLiteral("COLUMN_HASDEFAULT"));
        const int text = rows->columnIndex(QStringLiteral("COLUMN_DEFAULT"));
        for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
            const QString value = PlainDefault(rows->value(text).toString());
            // A default is kept only when the provider flags one and its text, after PlainDefault,
            // is non-empty.
            if (rows->value(has).toBool() && !value.isEmpty()) {
                out.defaults.emplace_back(rows->value(name).toString(), value);
            }
        }
    } catch (const std::exception&) {
        // The entries then lack the Default words.
    }
    return out;
}

} // namespace

bool TableExistsIn(TADOForm& db, std::string_view name, bool useCache, bool includeResultOnly) {
    try {
        std::optional<std::vector<std::string>>& cache = db.CachedTableNames();
        // A filled cache answers without reading the database, so it holds result-only names only
        // if the call that filled it asked for them.
        if (useCache && cache) {
            return HasName(*cache, name);
        }
        std::vector<std::string> names = db.TableAndViewNames();
        if (includeResultOnly) {
            for (const auto& t : db.Tables()) {
                if (t->ResultOnly()) {
                    names.push_back(t->TableName());
                }
            }
        }
        const bool found = HasName(names, name);
        // Only a useCache call stores the names; other calls leave the cache as it is.
        if (useCache) {
            cache = std::move(names);
        }
        return found;
    } catch (const std::exception& e) {
        ReportException(e);
        return false;
    }
}

std::string DescribeFields(TADOTableForm& t, bool withTypes, bool quoteEach,
                           std::string_view delimiter, bool skipNonTransferable, bool useTitles,
                           bool skipHidden) {
    TableKeysAndDefaults schema;
    // Schema rows are read only for typed output, once per call.
    if (withTypes) {
        schema = ReadKeysAndDefaults(t.Owner(), QString::fromStdString(t.TableName()));
    }
    const TableGrid& grid = t.DBGrid();
    std::string out;
    bool first = true;
    for (int i = 0; i < static_cast<int>(grid.Columns().size()); ++i) {
        const GridColumn& column = grid.Columns()[static_cast<size_t>(i)];
        kx::dataset::Field* f = grid.ColumnField(i);
        if (!f || (skipNonTransferable && !f->IsTransferable()) ||
            (skipHidden && !column.visible)) {
            continue;
        }
        // The delimiter goes only between written entries, so skipped columns leave no empty slot.
        if (!first) {
            out += delimiter;
        }
        first = false;
        // An empty column title falls back to the field's display label.
        const QString caption = useTitles
                                    ? (column.title.isEmpty() ? f->DisplayLabel() : column.title)
                                    : f->FieldName();
        // Only a blank makes a caption enclosed; other characters leave it bare.
        const bool enclosed = caption.contains(u' ');
        std::string entry = enclosed ? DoubleQuoted(caption) : caption.toStdString();
        if (withTypes) {
            // Example: a String field of size 50 gives "String(50)"; the renamings match only the
            // exact words, so a Blob with a size stays "Blob(n)".
            QString kind = kx::dataset::FieldKindName(f->DataType());
            if (f->Size() > 0) {
                kind += QStringLiteral("(%1)").arg(f->Size());
            }
            if (kind.compare(u"BCD(4)", Qt::CaseInsensitive) == 0) {
                kind = QStringLiteral("Currency");
            } else if (kind.compare(u"Blob", Qt::CaseInsensitive) == 0) {
                kind = QStringLiteral("Picture");
            }
            entry += " " + kind.toStdString();
            if (f->Required()) {
                entry += " Required";
            }
            // Compared against the field name without regard to case; each matching primary row
            // appends the word.
            for (const QString& key : schema.primaryColumns) {
                if (key.compare(f->FieldName(), Qt::CaseInsensitive) == 0) {
                    entry += " PrimaryKey";
                }
            }
            for (const auto& [name, value] : schema.defaults) {
                if (name.compare(f->FieldName(), Qt::CaseInsensitive) != 0) {
                    continue;
                }
                // Example: the default 'abc' becomes Default="abc"; any other text, such as 0, is
                // written bare, and only the first default found for the column is used.
                if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\'')) {
                    const std::string inner = Unquote(value.toStdString(), '\'');
                    entry += " Default=" + DoubleQuoted(QString::fromStdString(inner));
                } else {
                    entry += " Default=" + value.toStdString();
                }
                break;
            }
        }
        // Entries whose caption had a blank are not enclosed again; the others become one quoted
        // entry with types included, so Name String(50) Default="x" turns into "Name String(50)
        // Default=""x""".
        if (quoteEach && !enclosed) {
            entry = DoubleQuoted(QString::fromStdString(entry));
        }
        out += entry;
    }
    return out;
}

} // namespace kx::plugin
