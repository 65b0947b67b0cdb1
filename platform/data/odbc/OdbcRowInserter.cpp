#include "platform/data/odbc/OdbcRowInserter.h"

#include "platform/data/Currency.h"
#include "platform/data/odbc/OdbcSupport.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace kx::data {

namespace {

using namespace odbc;

// Parameters one statement may carry: PostgreSQL's protocol counts them in
// 16 bits; other servers allow at least as many.
constexpr int kMaxParameters = 32767;
// Rows sent together: beyond this a round trip saves little.
constexpr int kMaxRows = 256;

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
        // fills it. Rows with the same columns given wait to go together.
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
        if (given != pendingGiven_)
            flush();
        pendingGiven_ = given;
        pending_ += params;
        ++pendingRows_;
        const int perRow = std::max<int>(1, int(params.size()));
        if (pendingRows_ >= std::min(kMaxRows, kMaxParameters / perRow))
            flush();
    }

    void flush() override {
        if (pendingRows_ == 0)
            return;
        QList<Parameter> params;
        params.swap(pending_);
        const int rows = std::exchange(pendingRows_, 0);
        if (std::none_of(pendingGiven_.begin(), pendingGiven_.end(), [](bool b) { return b; })) {
            // Rows of defaults only, one a statement.
            Stmt& st = statementFor(pendingGiven_, 1);
            for (int r = 0; r < rows; ++r)
                st.ok(SQLExecute(st.h), "Inserting a row");
            return;
        }
        Stmt& st = statementFor(pendingGiven_, rows);
        std::vector<Bound> bound;
        bindParameters(st, params, bound);
        st.ok(SQLExecute(st.h), "Inserting rows");
    }

private:
    // The INSERT of rows rows for the given columns, prepared on first use.
    Stmt& statementFor(const std::vector<bool>& given, int rows) {
        const auto key = std::make_pair(given, rows);
        auto found = prepared_.find(key);
        if (found != prepared_.end())
            return *found->second;
        QStringList names, marks;
        for (qsizetype i = 0; i < columns_.size(); ++i) {
            if (!given[std::size_t(i)])
                continue;
            names << columns_[i];
            marks << QStringLiteral("?");
        }
        QString sql;
        if (names.isEmpty()) {
            // DEFAULT VALUES is not MariaDB's; a column's DEFAULT is everyone's.
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (DEFAULT)")
                      .arg(table_, columns_.first());
        } else {
            const QString one = u'(' + marks.join(QStringLiteral(", ")) + u')';
            QStringList all;
            for (int r = 0; r < rows; ++r)
                all << one;
            sql =
                QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                    .arg(table_, names.join(QStringLiteral(", ")), all.join(QStringLiteral(", ")));
        }
        auto st = std::make_unique<Stmt>(dbc_);
        std::u16string text = wide(sql);
        st->ok(SQLPrepareW(st->h, w(text), SQLINTEGER(text.size())), "Preparing the insert");
        return *prepared_.emplace(key, std::move(st)).first->second;
    }

    SQLHDBC dbc_;
    QString table_;
    QStringList columns_;
    QList<DataType> types_;
    std::vector<bool> pendingGiven_;
    QList<Parameter> pending_;
    int pendingRows_ = 0;
    std::map<std::pair<std::vector<bool>, int>, std::unique_ptr<Stmt>> prepared_;
};

} // namespace

std::unique_ptr<RowInserter> openOdbcRowInserter(SQLHDBC dbc, const QString& quotedTable,
                                                 const QStringList& quotedColumns) {
    return std::make_unique<OdbcRowInserter>(dbc, quotedTable, quotedColumns);
}

} // namespace kx::data
