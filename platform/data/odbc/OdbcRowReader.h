// Reads a result's rows through ODBC a block at a time into bound column
// buffers instead of one SQLGetData call per value. A value longer than its
// buffer (long text and binary, texts longer than the column's stated size)
// is read again whole with SQLGetData. Internal to the data access layer.
#pragma once

#include "platform/data/RowStore.h"
#include "platform/data/odbc/OdbcSupport.h"

#include <string>
#include <vector>

namespace kx::data::odbc {

class RowReader {
public:
    // Binds every column of st's current result, which has cols; dbc is the
    // statement's connection, asked what SQLGetData may do with bound
    // columns. Throws DataError.
    RowReader(Stmt& st, SQLHDBC dbc, const QList<Column>& cols);
    // Unbinds the buffers and restores the single-row fetch.
    ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // Fetches the next block; false when no row is left. Throws DataError.
    bool next();
    // Rows in the block fetched last; rows the driver reports as missing are
    // left out (next() throws for a row in error).
    int rows() const { return int(rows_.size()); }
    // Column col of row r of the block, in the representation readValue gives.
    Value value(int r, int col);
    // Hands row r of the block to sink, value by value, then ends the row.
    void put(int r, RowSink& sink);

    // Every remaining row into sink.
    void readAll(RowSink& sink);
    // Every remaining row as values.
    QList<QVector<Value>> readAll();

private:
    enum class Kind { Integer, Real, Bit, Stamp, Text, Binary };
    struct Bound {
        Kind kind = Kind::Text;
        DataType type = DataType::Empty;
        SQLLEN width = 0; // bytes per row
        std::vector<char> data;
        std::vector<SQLLEN> ind;
    };

    bool anyTruncated(int r) const;
    bool truncated(const Bound& b, int r) const;
    // The whole of a value the buffer cut short.
    Value reread(int r, int col);
    const char* cell(const Bound& b, int r) const { return b.data.data() + b.width * r; }

    Stmt& st_;
    QList<Column> cols_;
    std::vector<Bound> bound_;
    SQLULEN blockRows_ = 1;
    SQLULEN fetched_ = 0;
    std::vector<SQLUSMALLINT> status_;
    std::vector<int> rows_; // block rows that hold data
    bool unbound_ = false;  // the driver cannot read bound columns again: value by value
    std::string utf8_;
};

} // namespace kx::data::odbc
