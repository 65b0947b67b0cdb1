// What the embedded engine reads from a file's catalog: tables and views
// with their columns, and a table's indexes as Jet names them.
#pragma once

#include "platform/data/DataType.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <optional>

namespace kx::data {

class SqliteDb;

// One SELECT's worth of results as rows of Values; binds fill its "?" in turn.
QList<QVector<Value>> queryRows(const std::shared_ptr<SqliteDb>& db, const QString& sql,
                                const QVector<Value>& binds = {});

// A column as the table's declaration gives it.
struct TableColumn {
    QString name;
    QString declType;
    bool notNull = false;
    QString defaultText;
    bool hasDefault = false;
    int pk = 0;
};

// A table or view as sqlite_master and its table_info describe it.
struct TableInfo {
    QString name;
    QString type; // "table" or "view"
    QString sql;
    QList<TableColumn> columns;
    bool autoIncrement = false; // the INTEGER PRIMARY KEY counts by AUTOINCREMENT
    bool withoutRowid = false;
    int rowidAlias = -1; // column that is the rowid, or -1
};

// The table or view named table (any letter case); nullopt when there is none.
std::optional<TableInfo> tableInfo(const std::shared_ptr<SqliteDb>& db, const QString& table);

// An index of a table as Jet knows it.
struct IndexInfo {
    QString name;       // as Jet names it
    QString storedName; // as SQLite stores it ("" for the rowid key)
    bool unique = false;
    bool primary = false;
    QStringList columns;
};

// The indexes of t, its rowid key first (as "PrimaryKey") when it has one.
QList<IndexInfo> indexesOf(const std::shared_ptr<SqliteDb>& db, const TableInfo& t);

} // namespace kx::data
