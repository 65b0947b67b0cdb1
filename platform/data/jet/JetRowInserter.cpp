/*
 * Inserts rows into one table through prepared INSERT statements chosen by which values in the row
 * are non-null, so columns given Null are left out of the statement. The constructor quotes the
 * table and column names and prepares the statement for all columns. Each insert builds a mask of
 * one '1' or '0' per column, gets the statement for that mask from the cache or prepares it, binds
 * only the non-null values in order, then steps and resets it. Statements are cached by mask, and
 * the cache is emptied before a 65th mask would be added.
 */
#include "platform/data/jet/JetRowInserter.h"

#include "platform/data/DataError.h"
#include "platform/data/jet/JetSql.h"
#include "platform/data/jet/SqliteEngine.h"

#include <map>
#include <string>

namespace kx::data {

namespace {

class JetRowInserter : public RowInserter {
public:
    JetRowInserter(std::shared_ptr<SqliteDb> db, const QString& table, const QStringList& columns)
        : db_(std::move(db)), table_(quoteSqlName(table)) {
        for (const QString& c : columns) {
            columns_ << quoteSqlName(c);
        }
        // Unknown names fail here rather than on the first row.
        statement(std::string(std::size_t(columns_.size()), '1'));
    }

    void insert(const QList<Value>& row) override {
        // A row must carry exactly one value per constructor column; for example 3 values for 4
        // columns throws "3 values for 4 columns.".
        if (row.size() != columns_.size()) {
            throw DataError(
                QStringLiteral("%1 values for %2 columns.").arg(row.size()).arg(columns_.size()));
        }
        // For a row (5, Null, "x") the mask becomes "101", which selects the INSERT naming only
        // the first and third columns.
        mask_.assign(std::size_t(row.size()), '0');
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (!row[i].isNull()) {
                mask_[std::size_t(i)] = '1';
            }
        }
        SqliteStmt& st = statement(mask_);
        // Placeholders are numbered from 1 and count only the non-null values, so with mask "101"
        // the third value binds to ?2.
        int at = 0;
        for (const Value& v : row) {
            if (!v.isNull()) {
                st.bind(++at, v);
            }
        }
        st.step(); // resets the statement when it fails
        // Resetting after a successful step lets the cached statement run again for the next row
        // with the same mask.
        st.reset();
    }

private:
    // The INSERT for the columns marked '1' in mask, prepared on first use.
    SqliteStmt& statement(const std::string& mask) {
        // Files with many patterns of empty values must not hold a statement each.
        if (statements_.size() >= 64 && !statements_.count(mask)) {
            // The whole cache is dropped at once; the statement needed now is then prepared again
            // below.
            statements_.clear();
        }
        // For a new mask, operator[] inserts an empty pointer, which the check below fills.
        std::unique_ptr<SqliteStmt>& st = statements_[mask];
        if (!st) {
            QStringList names, marks;
            for (qsizetype i = 0; i < columns_.size(); ++i) {
                if (mask[std::size_t(i)] == '1') {
                    names << columns_[i];
                    marks << QStringLiteral("?");
                }
            }
            // An all-'0' mask (every value Null) has no column list, so DEFAULT VALUES is used
            // instead.
            st = std::make_unique<SqliteStmt>(
                db_, names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table_)
                                     : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                           .arg(table_, names.join(u','), marks.join(u',')));
        }
        return *st;
    }

    std::shared_ptr<SqliteDb> db_;
    QString table_;
    QStringList columns_;
    std::string mask_;
    // Keyed by mask, one character per column in constructor order.
    std::map<std::string, std::unique_ptr<SqliteStmt>> statements_;
};

} // namespace

std::unique_ptr<RowInserter> openJetRowInserter(std::shared_ptr<SqliteDb> db, const QString& table,
                                                const QStringList& columns) {
    return std::make_unique<JetRowInserter>(std::move(db), table, columns);
}

} // namespace kx::data
