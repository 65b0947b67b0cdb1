// Where a client-side record set's rows come from and where its changes go.
// The embedded engine and ODBC implement it for single-table results;
// a record set without one lives only in memory.
#ifndef KX_PLATFORM_DATA_ROWSTORE_H
#define KX_PLATFORM_DATA_ROWSTORE_H

#include "platform/data/DataType.h"

#include <QList>
#include <QVector>
#include <functional>

namespace kx::data {

class RowStore {
public:
    virtual ~RowStore();

    // Column descriptions; the last hiddenColumns() of them are kept with
    // every row (a rowid, say) but not shown by the record set.
    virtual QList<Column> columns() = 0;
    virtual int hiddenColumns() const { return 0; }
    // Runs the source again, handing every row (all columns) to sink.
    virtual void fetch(const std::function<void(const Value* row)>& sink) = 0;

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

#endif
