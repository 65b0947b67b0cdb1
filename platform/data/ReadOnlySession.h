// A session over a data store this system may only read: statements that
// could change anything are refused before they reach the driver, record
// sets refuse edits, and the driver's own complaint about a statement it
// does not parse is told together with what it does understand.
#pragma once

#include "platform/data/Session.h"

namespace kx::data {

class ReadOnlySession : public Session {
public:
    // what names the data store in messages ("The Access file 'x.mdb'");
    // understood describes the statements the driver reads.
    ReadOnlySession(std::shared_ptr<Session> inner, QString what, QString understood);
    ~ReadOnlySession() override;

    QString providerName() const override;
    QString dbmsName() const override;
    // The inner session's, with transactions, procedures and schema changes
    // off and readOnly set.
    Capabilities capabilities() const override;
    // Runs SELECT statements and opens tables; anything else throws
    // readOnlyMessage() before the driver sees it.
    std::unique_ptr<RecordSet> run(CommandType type, const QString& text, QList<Parameter>& params,
                                   bool wantRows, CursorLocation cursor,
                                   std::int64_t* rowsAffected) override;
    QList<Parameter> procedureParameters(const QString& procedure) override;
    std::unique_ptr<RecordSet> schema(SchemaKind kind, const QList<Value>& restrictions) override;
    // Transactions have nothing to guard; each throws readOnlyMessage().
    void beginTransaction() override;
    void commit() override;
    void rollback() override;

    // "<what> is open read-only; it cannot be changed."
    QString readOnlyMessage() const;

private:
    std::shared_ptr<Session> inner_;
    QString what_;
    QString understood_;
};

// Whether sql is one statement that only reads: it starts with SELECT (after
// comments and opening parentheses) and holds no INTO clause.
bool isReadingStatement(const QString& sql);

} // namespace kx::data
