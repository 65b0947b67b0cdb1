// Copying the tables of one database into another, one transaction per
// table: the target gets every column, key, index and row, and AutoInc
// columns continue after the numbers copied.
//
//   TableCopy copy(source, target, dialect);
//   for (const TableResult& r : copy.Run()) ...
#pragma once

#include "platform/data/Connection.h"
#include "plugin/objects/ProviderDialect.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace kx::migrate {

struct TableResult {
    QString table;
    qint64 rows = 0; // rows copied; 0 when the table failed
    QString error;   // empty when the table was copied
};

struct CopyOptions {
    bool replaceExisting = false; // drop a target table of the same name first
    int batchRows = 500;          // rows between progress reports
};

class TableCopy {
public:
    // The connections stay the caller's; dialect is the target's.
    TableCopy(data::Connection& source, data::Connection& target, plugin::ProviderDialect dialect,
              CopyOptions options = {});

    // Called after every batch of rows and at the end of each table.
    std::function<void(const QString& table, qint64 done, qint64 total)> onProgress;

    // The source's tables (views and system tables left out), in its order.
    QStringList SourceTables();
    // Copies every source table; one result per table, in the same order. A
    // table that fails leaves nothing on the target.
    QList<TableResult> Run();
    // Copies one table; throws DataError, with nothing left on the target.
    qint64 CopyTable(const QString& table);

private:
    using Index = data::TableIndex;
    // The source's indexes of table, the primary key's first.
    QList<Index> IndexesOf(const QString& table);
    // Whether the target's own database has a table of exactly this name.
    bool TargetHas(const QString& table);
    // A name enclosed for the target; throws DataError where it cannot be.
    std::string Name(const QString& name) const;
    // Makes the table and its indexes; created is set once the table exists.
    void CreateTable(const QString& table, const QList<data::Column>& columns,
                     const QList<Index>& indexes, bool& created);
    // Streams every source row into the target; returns their number.
    qint64 CopyRows(const QString& table, const QList<data::Column>& columns);
    // Moves each AutoInc column's counter past the highest number copied.
    void ContinueAutoInc(const QString& table, const QList<data::Column>& columns);

    data::Connection& source_;
    data::Connection& target_;
    plugin::ProviderDialect dialect_;
    CopyOptions options_;
};

} // namespace kx::migrate
