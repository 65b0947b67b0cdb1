#include "platform/data/odbc/OdbcRowInserter.h"

#include "platform/data/Currency.h"
#include "platform/data/odbc/OdbcSupport.h"

#include <map>
#include <vector>

namespace kx::data {

namespace {

using namespace odbc;

class OdbcRowInserter : public RowInserter {
public:
    OdbcRowInserter(SQLHDBC dbc, QString table, QStringList columns)
        : dbc_(dbc), table_(std::move(table)), columns_(std::move(columns)) {
        Stmt st(dbc_);
        std::u16string probe = wide(QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0")
                                        .arg(columns_.join(QStringLiteral(", ")), table_));
        st.ok(SQLExecDirectW(st.h, w(probe), SQLINTEGER(probe.size())), "Reading the columns");
        for (const Column& c : describe(st))
            types_ << c.type;
    }

    void insert(const QList<Value>& row) override {
        // A null value leaves its column out, as the embedded engine's
        // inserter does: the table's default (an identity's next number)
        // fills it. One prepared statement per set of columns given.
        std::vector<bool> given;
        QList<Parameter> params;
        for (qsizetype i = 0; i < columns_.size(); ++i) {
            const Value v = i < row.size() ? row[i] : Value();
            given.push_back(!v.isNull());
            if (v.isNull())
                continue;
            Parameter p;
            // Exact decimals keep their digits as text instead of passing a double.
            p.type = v.userType() == qMetaTypeId<Currency>() ? DataType::Currency : types_[i];
            p.value = v;
            params << p;
        }
        Stmt& st = statementFor(given);
        std::vector<Bound> bound;
        bindParameters(st, params, bound);
        st.ok(SQLExecute(st.h), "Inserting a row");
    }

private:
    // The INSERT for the given columns, prepared on first use.
    Stmt& statementFor(const std::vector<bool>& given) {
        auto found = prepared_.find(given);
        if (found != prepared_.end())
            return *found->second;
        QStringList names, marks;
        for (qsizetype i = 0; i < columns_.size(); ++i) {
            if (!given[std::size_t(i)])
                continue;
            names << columns_[i];
            marks << QStringLiteral("?");
        }
        const QString sql = names.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table_)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(table_, names.join(QStringLiteral(", ")),
                                           marks.join(QStringLiteral(", ")));
        auto st = std::make_unique<Stmt>(dbc_);
        std::u16string text = wide(sql);
        st->ok(SQLPrepareW(st->h, w(text), SQLINTEGER(text.size())), "Preparing the insert");
        return *prepared_.emplace(given, std::move(st)).first->second;
    }

    SQLHDBC dbc_;
    QString table_;
    QStringList columns_;
    QList<DataType> types_;
    std::map<std::vector<bool>, std::unique_ptr<Stmt>> prepared_;
};

} // namespace

std::unique_ptr<RowInserter> openOdbcRowInserter(SQLHDBC dbc, const QString& quotedTable,
                                                 const QStringList& quotedColumns) {
    return std::make_unique<OdbcRowInserter>(dbc, quotedTable, quotedColumns);
}

} // namespace kx::data
