/*
 * Copies a genuine Access file into a new embedded-engine database. convertAccessFile checks the
 * source and the target, opens the source through its driver, reads the keys from the file's table
 * definitions and creates the database at a staged path. copyTable then rebuilds each user table:
 * it maps every reported column to an engine type word, declares the primary key inside CREATE
 * TABLE, adds the other indexes afterwards and inserts every row through one parameterised
 * command. All tables are copied in one transaction, and the target name appears only when the
 * staged file is committed.
 */
#include "platform/data/AccessConversion.h"

#include "platform/data/AccessFile.h"
#include "platform/data/AccessKeys.h"
#include "platform/data/Command.h"
#include "platform/data/Connection.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/DataError.h"
#include "platform/data/jet/DatabaseFile.h"
#include "platform/io/FileError.h"
#include "platform/io/StagedFile.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace kx::data {

namespace {

// Quotes an identifier for the engine's SQL by doubling each closing bracket, so a name like a]b
// becomes [a]]b] and cannot end the quoted name early.
QString bracket(const QString& name) {
    QString n = name;
    n.replace(u']', QStringLiteral("]]"));
    return u'[' + n + u']';
}

// The embedded engine's column type for a column the driver described.
QString typeWord(const Column& c, bool autoIncrement) {
    // A column flagged AutoInc by the driver, or listed as such in the file's keys, becomes
    // COUNTER whatever type it reports, so the engine numbers new rows itself.
    if (c.autoIncrement || autoIncrement)
        return QStringLiteral("COUNTER");
    switch (c.type) {
    case DataType::Boolean:
        return QStringLiteral("BIT");
    case DataType::TinyInt:
    case DataType::UnsignedTinyInt:
        return QStringLiteral("BYTE");
    case DataType::SmallInt:
        return QStringLiteral("SHORT");
    case DataType::Integer:
        return QStringLiteral("LONG");
    case DataType::BigInt:
        return QStringLiteral("DECIMAL(19,0)");
    case DataType::Single:
        return QStringLiteral("SINGLE");
    case DataType::Double:
        return QStringLiteral("DOUBLE");
    // The driver gives Currency columns as NUMERIC without their scale;
    // the four fixed decimals of CURRENCY keep every value it can hold.
    case DataType::Currency:
    case DataType::Numeric:
    case DataType::Decimal:
        return QStringLiteral("CURRENCY");
    case DataType::Date:
    case DataType::DBDate:
    case DataType::DBTime:
    case DataType::DBTimeStamp:
        return QStringLiteral("DATETIME");
    case DataType::Guid:
        return QStringLiteral("GUID");
    case DataType::Binary:
    case DataType::VarBinary:
    case DataType::LongVarBinary:
        return QStringLiteral("LONGBINARY");
    default:
        break;
    }
    // Text that fits the engine's sized TEXT (1 to 255 characters, not flagged long) keeps its
    // size. A text column of size 300, a long text column, or any type not matched above falls
    // through to MEMO.
    if (isTextType(c.type) && !c.isLong && c.definedSize > 0 && c.definedSize <= 255)
        return QStringLiteral("TEXT(%1)").arg(c.definedSize);
    return QStringLiteral("MEMO");
}

using Index = AccessIndex;

// The indexes of keys whose columns all are among cols.
QList<Index> usableIndexes(const AccessTableKeys& keys, const QList<Column>& cols) {
    // An index that names any column the open table does not report is dropped whole rather than
    // trimmed, so CREATE INDEX never refers to an absent column.
    QList<Index> out;
    for (const Index& i : keys.indexes) {
        bool known = true;
        for (const QString& k : i.columns)
            known = known && std::any_of(cols.begin(), cols.end(),
                                         [&](const Column& c) { return c.name == k; });
        if (known)
            out << i;
    }
    return out;
}

// keys: what the file's table definitions say, when they could be read;
// otherwise the driver is asked (and reports no keys today).
void copyTable(Connection& src, Connection& dst, const QString& table,
               const std::optional<AccessTableKeys>& keys) {
    auto rows = src.openTable(table);
    const QList<Column> cols = rows->columns();
    // With keys read from the file, only the indexes whose columns all exist are used. Without
    // them, the driver's own index list is taken.
    const QList<Index> indexes = keys ? usableIndexes(*keys, cols) : src.indexes(table);
    QStringList defs, names, marks;
    for (const Column& c : cols) {
        // The AutoInc list comes only from the file's keys. When those keys are absent, only the
        // driver's own flag in typeWord counts.
        defs << bracket(c.name) + u' ' + typeWord(c, keys && keys->autoIncrement.contains(c.name));
        names << bracket(c.name);
        marks << QStringLiteral("?");
    }
    // The primary key has to be part of CREATE TABLE, so it goes in as a table constraint here.
    // Every other index is created in a second pass, once the table exists.
    for (const Index& i : indexes) {
        if (!i.primary)
            continue;
        QStringList keys;
        for (const QString& k : i.columns)
            keys << bracket(k);
        defs << QStringLiteral("CONSTRAINT %1 PRIMARY KEY (%2)")
                    .arg(bracket(i.name), keys.join(QStringLiteral(", ")));
    }
    dst.execute(QStringLiteral("CREATE TABLE %1 (%2)")
                    .arg(bracket(table), defs.join(QStringLiteral(", "))));
    for (const Index& i : indexes) {
        if (i.primary)
            continue;
        QStringList keys;
        for (const QString& k : i.columns)
            keys << bracket(k);
        // Each index name is prefixed with its table's name, for example Orders_CustomerID, so
        // equally named indexes of two tables get different names.
        dst.execute(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                        .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(),
                             bracket(table + u'_' + i.name), bracket(table),
                             keys.join(QStringLiteral(", "))));
    }
    // One command is prepared per table and reused for every row. Each parameter carries the
    // column's name, type and size along with the row's value, in column order, to match the
    // question marks.
    Command insert(dst);
    insert.setText(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(bracket(table), names.join(QStringLiteral(", ")),
                            marks.join(QStringLiteral(", "))));
    for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
        QList<Parameter> params;
        for (int i = 0; i < cols.size(); ++i)
            params << Parameter{cols[i].name, cols[i].type, ParameterDirection::Input,
                                cols[i].definedSize, rows->value(i)};
        // Assigning the whole list replaces the previous row's parameters rather than adding to
        // them.
        insert.parameters() = params;
        insert.execute();
    }
}

} // namespace

void convertAccessFile(const QString& source, const QString& destinationConnection) {
    // The checks run in order: a missing file, then a file whose header is not Access, then a
    // connection string without Data Source, then a target that already exists. Each throws before
    // anything is opened or written.
    if (!QFileInfo(source).isFile())
        throw DataError(couldNotFindFileMessage(source));
    if (!isGenuineAccessFile(source))
        throw DataError(QStringLiteral("'%1' is not an Access file.").arg(source));
    ConnectionString dst = ConnectionString::parse(destinationConnection);
    const QString target = dst.value(QStringLiteral("Data Source"));
    if (target.isEmpty())
        throw DataError(QStringLiteral("The connection string names no Data Source."));
    if (QFileInfo::exists(target))
        throw DataError(QStringLiteral("Database already exists."));

    ConnectionString from;
    from.set(QStringLiteral("Provider"), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    from.set(QStringLiteral("Data Source"), source);
    Connection src;
    // The source connection gets only the provider and the source path; no password is passed for
    // it.
    src.open(from.toString());
    // Read before anything is written: a file whose keys cannot be read is
    // still converted, with the keys the driver reports.
    const std::optional<AccessKeys> keys = readAccessKeys(source);
    // The staged file is told that the writer also creates a companion file ending in "-journal"
    // next to the staged path.
    io::StagedFile staged(target, io::StagedFile::WriterCreates{{QStringLiteral("-journal")}});
    ConnectionString made = dst;
    made.set(QStringLiteral("Provider"), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    made.set(QStringLiteral("Data Source"), staged.Path());
    // createDatabase receives all the destination's options, including any new-database password,
    // but pointed at the staged path instead of the target.
    createDatabase(made.toString());
    {
        ConnectionString open = made;
        // The new-database key is for creating only. To open the file, its value moves under the
        // ordinary password key: New Database Password=x becomes Database Password=x.
        if (open.contains(QStringLiteral("Jet OLEDB:New Database Password"))) {
            open.set(QStringLiteral("Jet OLEDB:Database Password"),
                     open.value(QStringLiteral("Jet OLEDB:New Database Password")));
            open.remove(QStringLiteral("Jet OLEDB:New Database Password"));
        }
        Connection out;
        out.open(open.toString());
        // If any table copy throws, neither commit nor staged.Commit() is reached, so the target
        // name never appears.
        out.beginTransaction();
        auto tables = src.openSchema(SchemaKind::Tables,
                                     {Value(), Value(), Value(), QStringLiteral("TABLE")});
        // The restriction lists only schema rows of type TABLE, so views and system tables are not
        // copied.
        QStringList names;
        for (tables->moveFirst(); !tables->eof(); tables->moveNext())
            names << tables->value(QStringLiteral("TABLE_NAME")).toString();
        for (const QString& t : names)
            copyTable(src, out, t,
                      keys ? std::optional<AccessTableKeys>(keys->value(t)) : std::nullopt);
        out.commit();
    }
    try {
        staged.Commit();
    } catch (const io::FileError& e) {
        // A file error from the final commit is turned into a DataError, the one exception type
        // convertAccessFile's callers handle.
        throw DataError(e.message());
    }
}

} // namespace kx::data
