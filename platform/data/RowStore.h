// Where a client-side record set's rows come from and where its changes go.
// The embedded engine and ODBC implement it for single-table results;
// a record set without one lives only in memory.
#pragma once

#include "platform/data/DataType.h"

#include <QList>
#include <QVector>
#include <functional>

namespace kx::data {

// Takes fetched rows value by value, so that a store can hand over texts as
// the UTF-8 it holds and date-times as their parts, without a Value each.
class RowSink {
public:
    virtual ~RowSink();
    virtual void value(const Value& v) = 0; // any value, null included
    virtual void text(const char* utf8, qsizetype size) = 0;
    // A date-time as makeDateTime(QDate::fromJulianDay(julianDay), time) gives it.
    virtual void dateTime(qint64 julianDay, int msecsOfDay) = 0;
    virtual void endRow() = 0;
};

class RowStore {
public:
    virtual ~RowStore();

    // Column descriptions; the last hiddenColumns() of them are kept with
    // every row (a rowid, say) but not shown by the record set.
    virtual QList<Column> columns() = 0;
    virtual int hiddenColumns() const { return 0; }
    // Runs the source again, handing every row (all columns) to sink.
    virtual void fetch(const std::function<void(const Value* row)>& sink) = 0;
    // The same rows, value by value; by default through fetch.
    virtual void fetchInto(RowSink& sink);

    virtual bool canModify() const = 0;
    // Writes a new row; row is then replaced by the row as stored.
    virtual void insertRow(QVector<Value>& row) = 0;
    // Replaces the row that original identifies; row is then read back.
    // Throws messages::rowNotLocated unless exactly one row matched.
    virtual void updateRow(const QVector<Value>& original, QVector<Value>& row) = 0;
    virtual void deleteRow(const QVector<Value>& original) = 0;
    // Reads the row again; false when it is gone.
    virtual bool refreshRow(QVector<Value>& row) = 0;
};

} // namespace kx::data
