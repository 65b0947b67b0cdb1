// The embedded engine's row store: the rows of one query, read from the file
// and, for a single-table result, written back by primary key, by rowid or
// (with neither) by all original values.
#pragma once

#include "platform/data/RowStore.h"

#include <QList>
#include <QString>
#include <QVector>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kx::data {

class SqliteDb;
class SqliteStmt;

class SqliteQueryStore : public RowStore {
public:
    // Prepares sql with binds and learns its columns and how its rows can be
    // found again. withRowid: bring the rowid along (hidden) whenever the
    // result allows it. Throws DataError for text after the statement.
    SqliteQueryStore(std::shared_ptr<SqliteDb> db, QString sql, QVector<Value> binds,
                     bool withRowid = false);
    ~SqliteQueryStore() override;

    // The statement and binds the rows come from (with the rowid added when
    // hasRowid()), for a cursor that reads them itself.
    QString sql() const { return sql_; }
    const QVector<Value>& binds() const { return binds_; }
    std::shared_ptr<SqliteDb> db() const { return db_; }
    // True when the rowid is the last, hidden column.
    bool hasRowid() const { return hidden_ == 1; }
    // The row with this rowid (all columns, the rowid last); false when gone.
    bool readByRowid(qlonglong rowid, QVector<Value>& row);

    QList<Column> columns() override { return columns_; }
    int hiddenColumns() const override { return hidden_; }
    void fetch(const std::function<void(const Value*)>& sink) override;
    // Texts go over as SQLite holds them and date-times as their parts:
    // loading a large result makes no Value of them.
    void fetchInto(RowSink& sink) override;
    bool canModify() const override { return mode_ != Mode::ReadOnly; }
    void insertRow(QVector<Value>& row) override;
    void updateRow(const QVector<Value>& original, QVector<Value>& row) override;
    void deleteRow(const QVector<Value>& original) override;
    bool refreshRow(QVector<Value>& row) override;

private:
    enum class Mode { ReadOnly, Key, Rowid, Values };
    // The affinity SQLite gives a column of a declared type.
    enum class Affinity { Integer, Text, Blob, Real, Numeric };
    // SQLite's rules for a declared type, in their order.
    static Affinity affinityOf(const QString& declared);

    std::shared_ptr<SqliteDb> db_;
    QString sql_;
    QVector<Value> binds_;
    QList<Column> columns_;
    std::vector<DataType> types_;
    std::vector<Affinity> affinities_; // of the declared types, as SQLite applies them
    bool hasTriggers_ = true;          // until the table is known to have none
    int hidden_ = 0;
    Mode mode_ = Mode::ReadOnly;
    QString table_;
    bool withoutRowid_ = false;
    QList<int> keys_;

    int visible() const { return int(columns_.size()) - hidden_; }
    // Binds as many of binds_ as st has parameters.
    void bindAll(SqliteStmt& st);
    // Throws the provider's read-only message unless rows can be written.
    void requireWritable() const;
    // Columns and their types from st; expressions are judged by the first row.
    void describe(SqliteStmt& st);
    // Describes the result and picks how its rows are found again.
    void analyse(bool withRowid);
    // "k1 = ? AND k2 = ?" over the key columns, and a row's values for it.
    QString keyWhere() const;
    QVector<Value> keyValues(const QVector<Value>& row) const;
    // The WHERE text and values that find row again, by the chosen mode.
    std::pair<QString, QVector<Value>> locate(const QVector<Value>& row) const;
    // Prepared once per text; reset before use.
    SqliteStmt& cached(const QString& sql);
    // Runs a change that must touch exactly one row; otherwise it is undone
    // and the row counts as not found.
    void runChange(const QString& sql, const QVector<Value>& values);
    // Whether value v of column i reads back unchanged once stored: the
    // column's affinity leaves the value as it is bound.
    bool storesAsGiven(int i, const Value& v) const;
    // Reads the row where finds into row; false when there is none.
    bool reread(const QString& where, const QVector<Value>& values, QVector<Value>& row);

    std::map<QString, std::unique_ptr<SqliteStmt>> cache_;
    std::map<std::string, std::unique_ptr<SqliteStmt>> inserts_; // by the columns given
    std::string mask_;
    QString selectPrefix_;
};

} // namespace kx::data
