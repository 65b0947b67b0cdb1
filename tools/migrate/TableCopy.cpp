/*
 * Copies each table of the source connection to the target server. Run lists the source tables and
 * calls CopyTable on each one, turning any exception into that table's error so the later tables
 * still run. CopyTable checks for a table of the same name on the target and reads the columns and
 * indexes. Then, in one target transaction, it drops the old table when replacing, creates the new
 * one with its keys and indexes, streams the rows through a prepared inserter and moves
 * auto-increment counters past the copied values. All target SQL comes from the dialect given at
 * construction, which encloses names and supplies types and statements.
 */
#include "tools/migrate/TableCopy.h"

#include "platform/data/DataError.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldKind.h"

#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>

namespace kx::migrate {

using data::Column;
using data::DataError;
using data::SchemaKind;
using data::Value;

namespace {

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// The server's column type for a source column: the field word of its
// field kind, with the size the data set layer reports, as the dialect
// writes them; long text instead where the row has no room for the column.
QString columnType(const plugin::ProviderDialect& dialect, const Column& c, bool asLongText) {
    // A BCD column of precision 10 and scale 2 gets the size (10,2). A text column of defined size
    // 50 gets (50), unless it is long or turned into long text, when no size is written. A kind
    // with no field word, or a word the dialect has no type for, throws and fails the whole table.
    const dataset::FieldKind kind = dataset::Field::KindForColumn(c);
    const std::optional<plugin::FieldWord> word =
        asLongText ? plugin::fwMemo : plugin::FieldWordOfKind(kind);
    std::string size;
    if (kind == dataset::ftBCD || kind == dataset::ftFMTBcd)
        size = "(" + std::to_string(c.precision) + "," + std::to_string(c.scale) + ")";
    else if (c.definedSize > 0 && !c.isLong && !asLongText)
        size = "(" + std::to_string(c.definedSize) + ")";
    const std::optional<plugin::ColumnType> type =
        word ? dialect.ColumnTypeOf(*word, size) : std::nullopt;
    if (!type)
        throw DataError(QStringLiteral("The column %1 (%2) has no type on this server.")
                            .arg(c.name, dataset::FieldKindName(kind)));
    return text(type->type + type->extras);
}

// Which columns become long text so that the row's sized text fits the
// dialect's limit: the widest first.
QList<bool> longTextColumns(const plugin::ProviderDialect& dialect, const QList<Column>& columns) {
    // Only sized, non-long text columns count toward the total, and a limit of zero or below means
    // no limit. For example, with a limit of 100 and text widths 80, 30 and 20, the total is 130.
    // The 80 column becomes long text, leaving 50, which fits, so the others stay sized.
    // stable_sort keeps equal widths in column order.
    QList<bool> asLong(columns.size(), false);
    const int limit = dialect.RowTextCharacters();
    if (limit <= 0)
        return asLong;
    QList<int> sized;
    qint64 total = 0;
    for (int i = 0; i < columns.size(); ++i) {
        if (dataset::IsTextKind(dataset::Field::KindForColumn(columns[i])) && !columns[i].isLong) {
            sized << i;
            total += columns[i].definedSize;
        }
    }
    std::stable_sort(sized.begin(), sized.end(),
                     [&](int a, int b) { return columns[a].definedSize > columns[b].definedSize; });
    for (int i : sized) {
        if (total <= limit)
            break;
        asLong[i] = true;
        total -= columns[i].definedSize;
    }
    return asLong;
}

} // namespace

TableCopy::TableCopy(data::Connection& source, data::Connection& target,
                     plugin::ProviderDialect dialect, CopyOptions options)
    : source_(source), target_(target), dialect_(dialect), options_(options) {
    // A batch size of 0 would make CopyRows take a remainder by zero, so anything below 1 is
    // raised to 1.
    if (options_.batchRows < 1)
        options_.batchRows = 1;
}

QStringList TableCopy::SourceTables() {
    QStringList names;
    // Restrictions go catalog, schema, name, type, so only entries whose type is TABLE are listed.
    auto tables = source_.openSchema(SchemaKind::Tables,
                                     {Value(), Value(), Value(), QStringLiteral("TABLE")});
    for (tables->moveFirst(); !tables->eof(); tables->moveNext())
        names << tables->value(QStringLiteral("TABLE_NAME")).toString();
    return names;
}

// Tables are copied in the order the source lists them. Each failure is stored with its message
// whitespace-collapsed and does not stop the rest.
QList<TableResult> TableCopy::Run() {
    QList<TableResult> results;
    for (const QString& table : SourceTables()) {
        TableResult r;
        r.table = table;
        try {
            r.rows = CopyTable(table);
        } catch (const DataError& e) {
            r.error = e.message().simplified();
        } catch (const std::exception& e) {
            r.error = QString::fromLocal8Bit(e.what()).simplified();
        }
        results << r;
    }
    return results;
}

// Every identifier written to the target passes through here. A name the dialect cannot enclose
// throws a DataError, which fails the current table.
std::string TableCopy::Name(const QString& name) const {
    const std::string n = name.toStdString();
    if (auto enclosed = dialect_.EncloseName(n))
        return *enclosed;
    throw DataError(QStringLiteral("The name %1 cannot be written for the target.").arg(name));
}

QList<TableCopy::Index> TableCopy::IndexesOf(const QString& table) {
    QList<Index> out = source_.indexes(table);
    // Puts primary indexes first while keeping the source order within each group.
    std::stable_partition(out.begin(), out.end(), [](const Index& i) { return i.primary; });
    return out;
}

bool TableCopy::TargetHas(const QString& table) {
    // The schema call already filters by name, but the loop compares TABLE_NAME exactly, so only
    // an entry equal to the name, case included, counts.
    auto tables = target_.openSchema(SchemaKind::Tables, {Value(), Value(), table});
    for (tables->moveFirst(); !tables->eof(); tables->moveNext())
        if (tables->value(QStringLiteral("TABLE_NAME")).toString() == table)
            return true;
    return false;
}

qint64 TableCopy::CopyTable(const QString& table) {
    // Checked before the transaction begins. Without --replace, an existing table fails this table
    // before anything is written.
    const bool existed = TargetHas(table);
    if (existed && !options_.replaceExisting)
        throw DataError(
            QStringLiteral("The target already has a table %1 (--replace drops it).").arg(table));
    QList<Column> columns;
    {
        // The scope closes this cursor once its columns are read; CopyRows opens the table again
        // for the rows.
        auto rows = source_.openTable(table, data::CursorLocation::Server);
        columns = rows->columns();
    }
    const QList<Index> indexes = IndexesOf(table);

    const bool ddlRollsBack = target_.capabilities().transactionalDdl;
    bool created = false;
    target_.beginTransaction();
    try {
        // The drop shares the transaction with the create and the copy. Where DDL rolls back, a
        // failed copy therefore leaves the old table in place.
        if (existed)
            target_.execute(QStringLiteral("DROP TABLE ") + text(Name(table)));
        CreateTable(table, columns, indexes, created);
        const qint64 copied = CopyRows(table, columns);
        ContinueAutoInc(table, columns);
        target_.commit();
        return copied;
    } catch (...) {
        try {
            target_.rollback();
            // A server that commits each DDL statement keeps the new table.
            if (created && !ddlRollsBack)
                target_.execute(QStringLiteral("DROP TABLE ") + text(Name(table)));
        } catch (const DataError&) {
            // the first failure is the one to report
        }
        // Rethrown unchanged to Run, which records the message of a DataError or std::exception.
        throw;
    }
}

void TableCopy::CreateTable(const QString& table, const QList<Column>& columns,
                            const QList<Index>& indexes, bool& created) {
    QStringList defs;
    const QList<bool> asLongText = longTextColumns(dialect_, columns);
    for (qsizetype n = 0; n < columns.size(); ++n) {
        const Column& c = columns[n];
        QString def = text(Name(c.name)) + u' ' + columnType(dialect_, c, asLongText[n]);
        // Auto-increment columns never get NOT NULL here, whatever their source nullability says.
        if (!c.nullable && !c.autoIncrement)
            def += QStringLiteral(" NOT NULL");
        defs << def;
        // MariaDB makes no AUTO_INCREMENT column that leads no key.
        const bool leadsAKey = std::any_of(indexes.begin(), indexes.end(), [&](const Index& i) {
            return !i.columns.isEmpty() && i.columns.first() == c.name;
        });
        // The extra KEY is added only when the dialect asks for one and no index has this column
        // as its first column.
        if (c.autoIncrement && dialect_.AutoIncNeedsKey() && !leadsAKey)
            defs << QStringLiteral("KEY (%1)").arg(text(Name(c.name)));
    }
    // The primary key becomes a constraint inside CREATE TABLE, while the other indexes get
    // separate statements once the table exists.
    for (const Index& i : indexes) {
        if (!i.primary)
            continue;
        QStringList keys;
        for (const QString& k : i.columns)
            keys << text(Name(k));
        defs << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QStringLiteral(", ")));
    }
    target_.execute(QStringLiteral("CREATE TABLE %1 (%2)")
                        .arg(text(Name(table)), defs.join(QStringLiteral(", "))));
    // Set only after CREATE TABLE succeeded, so the cleanup in CopyTable never drops a table this
    // call did not make.
    created = true;
    for (const Index& i : indexes) {
        if (i.primary)
            continue;
        // The target index name joins table and index with an underscore; e.g. table orders with
        // index ix_date gives orders_ix_date.
        QStringList keys;
        for (const QString& k : i.columns)
            keys << text(Name(k));
        // Index names are unique per schema on some servers, per table on others.
        target_.execute(text(dialect_.CreateIndexStatement(
            Name(table + u'_' + i.name), Name(table), keys.join(QStringLiteral(", ")).toStdString(),
            i.unique, false)));
    }
}

qint64 TableCopy::CopyRows(const QString& table, const QList<Column>& columns) {
    // total stays -1 when the count query yields no row. The source name is bracketed with ]
    // doubled, e.g. a]b becomes [a]]b].
    qint64 total = -1;
    {
        auto count = source_.openRecordSet(
            QStringLiteral("SELECT COUNT(*) FROM [%1]").arg(QString(table).replace(u']', "]]")));
        if (count && !count->eof())
            total = count->value(0).toLongLong();
    }
    QStringList names;
    for (const Column& c : columns)
        names << c.name;
    // Columns are named in source order, and each row's values are read by the same positions.
    std::unique_ptr<data::RowInserter> insert = target_.prepareInsert(table, names);
    if (!insert)
        throw DataError(QStringLiteral("The target cannot take rows through a prepared insert."));
    auto rows = source_.openTable(table, data::CursorLocation::Server);
    qint64 done = 0;
    QList<Value> values;
    for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
        values.clear();
        for (qsizetype i = 0; i < columns.size(); ++i)
            values << rows->value(int(i));
        insert->insert(values);
        // With batchRows 500 and 1200 rows, flushes and progress happen at 500 and 1000, and the
        // flush after the loop sends the last 200.
        if (++done % options_.batchRows == 0) {
            insert->flush();
            if (onProgress)
                onProgress(table, done, total);
        }
    }
    insert->flush();
    if (onProgress)
        onProgress(table, done, total < done ? done : total);
    return done;
}

// For each auto-increment column, reads the largest copied value from the target and asks the
// dialect for a statement that moves the counter past it, e.g. MAX 41 gives 42. An empty table
// (NULL max) or an empty statement from the dialect skips the column. This runs inside the table's
// transaction, after the rows.
void TableCopy::ContinueAutoInc(const QString& table, const QList<Column>& columns) {
    for (const Column& c : columns) {
        if (!c.autoIncrement)
            continue;
        auto top = target_.openRecordSet(
            QStringLiteral("SELECT MAX(%1) FROM %2").arg(text(Name(c.name)), text(Name(table))));
        if (!top || top->eof() || top->value(0).isNull())
            continue;
        const qint64 next = top->value(0).toLongLong() + 1;
        const std::string sql =
            dialect_.AutoIncContinueStatement(table.toStdString(), c.name.toStdString(), next);
        if (sql.empty())
            continue;
        auto answer = target_.openRecordSet(text(sql));
        (void)answer;
    }
}

} // namespace kx::migrate
