// The ODBC plumbing shared by the ODBC provider's session and its server-side
// cursor: handles, diagnostics, type mapping, reading values and binding
// parameters. Internal to the data access layer.
#pragma once

#include "platform/data/DataError.h"
#include "platform/data/DataType.h"
#include "platform/data/Parameter.h"

#include <QList>
#include <QString>
#include <QVector>
#include <memory>
#include <mutex>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <string>
#include <vector>

namespace kx::data::odbc {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's SQLWCHAR is UTF-16");

std::u16string wide(const QString& s);
inline SQLWCHAR* w(std::u16string& s) {
    return reinterpret_cast<SQLWCHAR*>(s.data());
}
QString fromWide(const SQLWCHAR* p, qsizetype n);

// The driver's diagnostics for handle h, as one error (fallback when none).
DataError diagnostics(SQLSMALLINT type, SQLHANDLE h, const QString& fallback);
// Throws the diagnostics unless rc succeeded or is SQL_NO_DATA.
void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h, const char* what);

DataType fromSqlType(SQLSMALLINT t);
SQLSMALLINT toSqlType(DataType t);

// A statement handle, freed with the object.
class Stmt {
public:
    explicit Stmt(SQLHDBC dbc) {
        check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h), SQL_HANDLE_DBC, dbc,
              "Allocating a statement");
    }
    ~Stmt() { SQLFreeHandle(SQL_HANDLE_STMT, h); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    void ok(SQLRETURN rc, const char* what) { check(rc, SQL_HANDLE_STMT, h, what); }
    SQLHSTMT h = SQL_NULL_HSTMT;
};

// One connection of its own (environment and connection handle), connected
// with an ODBC connection text; disconnected and freed with the object.
class Link {
public:
    // Throws DataError with the driver's text when the connection fails.
    explicit Link(const QString& connectText);
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    SQLHDBC dbc() const { return dbc_; }

private:
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
};

// Connections made with one connection text, kept for reuse once their
// user is done with them (a server cursor's connection, say), so that a
// later user does not wait for a new one. Safe to use from several threads.
class LinkPool {
public:
    explicit LinkPool(QString connectText) : text_(std::move(connectText)) {}
    // An idle connection, or a new one. Throws DataError.
    std::unique_ptr<Link> take();
    // Ends the use of a taken link: kept for the next take() when reusable
    // (no transaction open), else closed.
    void give(std::unique_ptr<Link> link, bool reusable);
    // How many taken links are still in use.
    int inUse() const;

private:
    const QString text_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Link>> idle_;
    int inUse_ = 0;
};

// Reads column col (1-based) of the current row in the representation of t.
Value readValue(Stmt& st, SQLUSMALLINT col, DataType t);
// The current result's columns, with base table and column where the
// driver knows them; none writable.
QList<Column> describe(Stmt& st);
// Every remaining row of the current result.
QList<QVector<Value>> fetchAll(Stmt& st, const QList<Column>& cols);

// Bound parameter buffers; alive until the statement's results are read.
struct Bound {
    SQLLEN ind = 0;
    std::vector<char> buf;
    bool utf8 = false; // text read back as UTF-8 (SQL_C_CHAR) rather than UTF-16
};
// Binds params to st's markers. utf8Outputs: output texts are taken as UTF-8
// (SQL_C_CHAR), for drivers that write UTF-8 into SQL_C_WCHAR outputs.
void bindParameters(Stmt& st, QList<Parameter>& params, std::vector<Bound>& bound,
                    bool utf8Outputs = false);
// Runs sql on st with params bound to its markers (buffers in bound); throws
// DataError with the driver's text, also when markers outnumber params.
void execute(Stmt& st, const QString& sql, QList<Parameter>& params, std::vector<Bound>& bound,
             bool utf8Outputs = false);
// Stores output values of bound back into params.
void readOutputs(QList<Parameter>& params, std::vector<Bound>& bound);

} // namespace kx::data::odbc
