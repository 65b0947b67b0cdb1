// The provider interface behind a Connection. One implementation per
// provider (the embedded engine, ODBC); layers above use Connection and
// Command and never name a provider.
#pragma once

#include "platform/data/Capabilities.h"
#include "platform/data/Parameter.h"
#include "platform/data/RecordSet.h"
#include "platform/data/Schema.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace kx::data {

class ConnectionString;

enum class CommandType { Text, Table, StoredProcedure };

// Adds rows to one table through statements prepared once, for loading many
// rows: nothing is read back and no row is kept.
class RowInserter {
public:
    virtual ~RowInserter();
    // Inserts one row, values in the order of the columns it was prepared
    // for; a null value leaves its column to the table's default. Throws
    // DataError with the provider's message. A provider may hold rows back
    // to send several together (ODBC): then they, and their errors, go with
    // a later insert() or flush().
    virtual void insert(const QList<Value>& row) = 0;
    // Sends every row still held back; throws as insert(). Call it before
    // committing: rows held back are not sent when the inserter is freed.
    virtual void flush();
};

class Session {
public:
    virtual ~Session();

    virtual QString providerName() const = 0;
    virtual Capabilities capabilities() const = 0;
    // The data store's own name as its driver reports it ("PostgreSQL",
    // "MariaDB"); "" where the provider is the data store (the embedded engine).
    virtual QString dbmsName() const;

    // Runs text (SQL, a table name or a procedure name) with params bound in
    // order; output values are stored back into params. Returns the rows when
    // the command produced any and wantRows is set, else null; rowsAffected
    // gets the count of changed rows or -1.
    virtual std::unique_ptr<RecordSet> run(CommandType type, const QString& text,
                                           QList<Parameter>& params, bool wantRows,
                                           CursorLocation cursor, std::int64_t* rowsAffected) = 0;
    // The parameters the data store declares for a procedure.
    virtual QList<Parameter> procedureParameters(const QString& procedure) = 0;
    virtual std::unique_ptr<RecordSet> schema(SchemaKind kind,
                                              const QList<Value>& restrictions) = 0;

    // A RowInserter for columns of table, or null where the provider has
    // none; then a record set does the work.
    virtual std::unique_ptr<RowInserter> prepareInsert(const QString& table,
                                                       const QStringList& columns);

    virtual void beginTransaction() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;

    // Whether the data source ended the connection (the server closed the
    // session or went away); nothing on the session works any more. Asks
    // nothing of the server.
    virtual bool connectionLost() const { return false; }
};

// Opens the provider that cs selects: Provider=Microsoft.Jet.OLEDB.4.0 (the
// default without Provider and without ODBC items) or MSDASQL, or Driver=,
// DSN= or FILEDSN= without a provider. Throws messages::providerNotFound for
// any other provider.
std::shared_ptr<Session> openSession(const ConnectionString& cs);

} // namespace kx::data
