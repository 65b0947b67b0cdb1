// The embedded engine behind "Microsoft.Jet.OLEDB.4.0": one SQLite file per
// database, plain through the system SQLite or encrypted through SQLCipher,
// speaking Jet SQL through the translator.
#pragma once

#include "platform/data/Session.h"

namespace kx::data {

class SqliteDb;

class JetSession : public Session {
public:
    // Opens Data Source with the items of cs; throws DataError ("Could not
    // find file '<path>'.", "Not a valid password.", ...). Changes no file.
    explicit JetSession(const ConnectionString& cs);
    ~JetSession() override;

    QString providerName() const override;
    Capabilities capabilities() const override;
    std::unique_ptr<RecordSet> run(CommandType type, const QString& text, QList<Parameter>& params,
                                   bool wantRows, CursorLocation cursor,
                                   std::int64_t* rowsAffected) override;
    QList<Parameter> procedureParameters(const QString& procedure) override;
    std::unique_ptr<RecordSet> schema(SchemaKind kind, const QList<Value>& restrictions) override;
    std::unique_ptr<RowInserter> prepareInsert(const QString& table,
                                               const QStringList& columns) override;
    void beginTransaction() override;
    void commit() override;
    void rollback() override;

    std::shared_ptr<SqliteDb> database() const { return db_; }

private:
    std::shared_ptr<SqliteDb> db_;
    int savedDepth_ = 0; // saved queries running inside each other

    // Runs saved query name with params matched to its declared parameters
    // by name, else by position.
    std::unique_ptr<RecordSet> runSaved(const QString& name, QList<Parameter>& params,
                                        bool wantRows, CursorLocation cursor,
                                        std::int64_t* rowsAffected);
};

// Opens path as the embedded engine does: plain files through the system
// SQLite, others through SQLCipher with password. Throws the messages above.
std::shared_ptr<SqliteDb> openJetFile(const QString& path, const QString& password, bool readOnly);

} // namespace kx::data
