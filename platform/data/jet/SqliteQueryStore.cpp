/*
 * Wraps one SQLite query as a row store that can write back when the result allows it. The
 * constructor prepares the statement and describes its columns. It then chooses a write mode:
 * read-only, by primary key, by a hidden rowid, or by matching all original values. fetch and
 * fetchInto run the statement again on each call and push its rows to a sink. insertRow, updateRow
 * and deleteRow build SQL against the single base table, find rows through locate(), and read the
 * stored row back through reread(). Prepared statements are kept in two caches, one for inserts
 * keyed by the set of given columns and one for all other SQL texts; each cache is emptied as a
 * whole once it grows past its limit.
 */
#include "platform/data/jet/SqliteQueryStore.h"

#include "platform/data/DataError.h"
#include "platform/data/DateTimeValue.h"
#include "platform/data/jet/JetCatalog.h"
#include "platform/data/jet/JetSql.h"
#include "platform/data/jet/SqliteEngine.h"

#include <QRegularExpression>
#include <cmath>
#include <sqlite3.h>

namespace kx::data {

namespace {

// "name" quoted for SQLite (quoteSqlName, short).
QString q(const QString& name) {
    return quoteSqlName(name);
}

} // namespace

SqliteQueryStore::SqliteQueryStore(std::shared_ptr<SqliteDb> db, QString sql, QVector<Value> binds,
                                   bool withRowid)
    : db_(std::move(db)), sql_(std::move(sql)), binds_(std::move(binds)) {
    // analyse runs once the members hold db, sql and binds, because it prepares sql_ and may
    // replace it with a version that carries the rowid.
    analyse(withRowid);
}

SqliteQueryStore::~SqliteQueryStore() = default;

// row is sized to every column, the hidden rowid included, because reread writes one slot per
// entry of columns_. The lookup is always by _rowid_, whatever mode was chosen.
bool SqliteQueryStore::readByRowid(qlonglong rowid, QVector<Value>& row) {
    row.resize(columns_.size());
    return reread(QStringLiteral("_rowid_ = ?"), {rowid}, row);
}

// Each call prepares and runs sql_ again with the binds. The single row buffer is overwritten for
// every row, so the pointer passed to sink is only valid during that call.
void SqliteQueryStore::fetch(const std::function<void(const Value*)>& sink) {
    SqliteStmt st(db_, sql_);
    bindAll(st);
    std::vector<Value> row(std::size_t(columns_.size()));
    const int n = int(row.size());
    while (st.step()) {
        for (int i = 0; i < n; ++i)
            row[std::size_t(i)] = st.value(i, types_[std::size_t(i)]);
        sink(row.data());
    }
}

// Each cell goes to one of three sink calls. Text and GUID columns pass as the raw bytes SQLite
// holds. Date columns stored as text that parses pass as a day and milliseconds. Everything else,
// including NULLs and date text that does not parse, passes as a Value. endRow closes each row.
void SqliteQueryStore::fetchInto(RowSink& sink) {
    SqliteStmt st(db_, sql_);
    bindAll(st);
    const int n = int(columns_.size());
    const char* p;
    qsizetype size;
    qint64 day;
    int msecs;
    while (st.step()) {
        for (int i = 0; i < n; ++i) {
            const DataType t = types_[std::size_t(i)];
            if (isTextType(t) || t == DataType::Guid) {
                if (st.rawText(i, &p, &size)) {
                    sink.text(p, size);
                    continue;
                }
            } else if (t == DataType::Date && st.storageClass(i) == SQLITE_TEXT &&
                       st.rawText(i, &p, &size) && parseStoredDateTime(p, size, &day, &msecs)) {
                sink.dateTime(day, msecs);
                continue;
            }
            sink.value(st.value(i, t));
        }
        sink.endRow();
    }
}

void SqliteQueryStore::insertRow(QVector<Value>& row) {
    requireWritable();
    // Only the columns that have values, so that database defaults apply
    // to the others; one prepared statement per set of columns.
    const int n = visible();
    // mask_ holds one '0' or '1' per visible column and also serves as the key of inserts_, so the
    // same set of given columns reuses the same prepared INSERT. For example, values in columns 0
    // and 2 of three give "101".
    mask_.assign(std::size_t(n), '0');
    // asGiven starts false when the table has triggers, since a trigger may change what is stored.
    // Any column left out also clears it, because the database may fill that column with a
    // default.
    bool asGiven = !hasTriggers_;
    for (int i = 0; i < n; ++i) {
        if (columns_[i].writable && !row[i].isNull()) {
            mask_[std::size_t(i)] = '1';
            asGiven = asGiven && storesAsGiven(i, row[i]);
        } else {
            asGiven = false;
        }
    }
    // A row with no writable non-null value is refused with the empty-row message.
    if (mask_.find('1') == std::string::npos)
        throw DataError(QString::fromUtf8(messages::emptyRow));
    // Once 32 distinct column sets are cached, a new set empties the whole cache instead of
    // evicting a single entry.
    if (inserts_.size() >= 32 && !inserts_.count(mask_))
        inserts_.clear();
    // The reference into the map is filled in place when this set of columns is new.
    std::unique_ptr<SqliteStmt>& st = inserts_[mask_];
    if (!st) {
        QStringList names, marks;
        for (int i = 0; i < n; ++i)
            if (mask_[std::size_t(i)] == '1') {
                names << q(columns_[i].baseColumn);
                marks << QStringLiteral("?");
            }
        st = std::make_unique<SqliteStmt>(
            db_, names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(q(table_))
                                 : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(q(table_), names.join(u','), marks.join(u',')));
    }
    // Parameters are 1-based and numbered over the given columns only.
    int bindAt = 0;
    for (int i = 0; i < n; ++i)
        if (mask_[std::size_t(i)] == '1')
            st->bind(++bindAt, row[i]);
    st->step(); // one INSERT is atomic by itself
    // The reset lets this cached statement be bound and stepped again by the next insert.
    st->reset();
    if (asGiven) {
        // Every value was given and is stored as given: reading the row
        // back would find nothing new but its rowid.
        if (hidden_)
            row.back() = qlonglong(db_->lastInsertRowid());
        return;
    }
    // Reading into a copy means row keeps the caller's values when the new row cannot be found
    // again.
    QVector<Value> stored = row;
    // A rowid table finds the new row by its last insert rowid. A WITHOUT ROWID table finds it
    // only by key; in any other mode row stays as given.
    if (!withoutRowid_) {
        if (reread(QStringLiteral("_rowid_ = ?"), {qlonglong(db_->lastInsertRowid())}, stored))
            row = stored;
    } else if (mode_ == Mode::Key) {
        if (reread(keyWhere(), keyValues(row), stored))
            row = stored;
    }
}

// Only writable visible columns whose value changed go into SET. A value counts as changed when
// exactly one side is null, or when both are non-null and unequal. The WHERE clause is built from
// original, so an update that changes the key still finds the old row.
void SqliteQueryStore::updateRow(const QVector<Value>& original, QVector<Value>& row) {
    requireWritable();
    QStringList sets;
    QVector<Value> values;
    for (int i = 0; i < visible(); ++i) {
        if (!columns_[i].writable)
            continue;
        bool same =
            original[i].isNull() == row[i].isNull() && (row[i].isNull() || original[i] == row[i]);
        if (!same) {
            sets << q(columns_[i].baseColumn) + QStringLiteral(" = ?");
            values << row[i];
        }
    }
    // When nothing changed, no statement runs and row is not re-read.
    if (sets.isEmpty())
        return;
    auto [where, whereValues] = locate(original);
    runChange(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(q(table_), sets.join(u','), where),
              values + whereValues);
    QVector<Value> stored = row;
    // The re-read uses the new row's key or rowid, since the update may have changed the key. In
    // Values mode row stays as written.
    if (mode_ == Mode::Key && reread(keyWhere(), keyValues(row), stored))
        row = stored;
    else if (mode_ == Mode::Rowid && reread(QStringLiteral("_rowid_ = ?"), {row.back()}, stored))
        row = stored;
}

void SqliteQueryStore::deleteRow(const QVector<Value>& original) {
    requireWritable();
    auto [where, values] = locate(original);
    // runChange undoes the delete and throws unless exactly one row was removed.
    runChange(QStringLiteral("DELETE FROM %1 WHERE %2").arg(q(table_), where), values);
}

bool SqliteQueryStore::refreshRow(QVector<Value>& row) {
    // A read-only store does not look the row up: it reports true and leaves row unchanged.
    // Otherwise a false result means the row is gone.
    if (mode_ == Mode::ReadOnly)
        return true;
    auto [where, values] = locate(row);
    return reread(where, values, row);
}

void SqliteQueryStore::bindAll(SqliteStmt& st) {
    // Binds beyond the statement's parameter count are ignored, and parameters without a bind are
    // left unbound.
    for (int i = 0; i < binds_.size() && i < st.parameterCount(); ++i)
        st.bind(i + 1, binds_[i]);
}

void SqliteQueryStore::requireWritable() const {
    if (mode_ == Mode::ReadOnly)
        throw DataError(QStringLiteral(
            "Current Recordset does not support updating. This may be a limitation of the "
            "provider, or of the selected locktype."));
}

// Each column's type comes from its declared type through jetTypeOf. Columns with no declared
// type, such as expressions, stay Empty until the first row is sampled. Every column starts
// unwritable, and analyse later marks the ones it can map to the base table.
void SqliteQueryStore::describe(SqliteStmt& st) {
    columns_.clear();
    types_.clear();
    affinities_.clear();
    bool needSample = false;
    for (int i = 0; i < st.columnCount(); ++i) {
        Column c;
        c.name = st.columnName(i);
        QString decl = st.declaredType(i);
        JetType jt = jetTypeOf(decl);
        c.type = jt.type;
        c.definedSize = jt.size;
        c.precision = jt.precision;
        c.scale = jt.scale;
        c.isLong = jt.isLong;
        c.baseTable = st.tableName(i);
        c.baseColumn = st.originName(i);
        c.writable = false;
        if (decl.isEmpty())
            needSample = true;
        columns_.append(c);
        affinities_.push_back(affinityOf(decl));
    }
    // Stepping consumes the first row, so the statement is reset afterwards. When there are no
    // rows, the Empty columns fall to the text default below.
    if (needSample && st.step()) {
        // Expressions have no declared type: judge by the first row.
        for (int i = 0; i < columns_.size(); ++i) {
            if (columns_[i].type != DataType::Empty)
                continue;
            switch (st.storageClass(i)) {
            case SQLITE_INTEGER: {
                // An integer that fits an Int Value becomes Integer; a larger one becomes BigInt.
                Value v = st.value(i, DataType::Empty);
                columns_[i].type =
                    v.typeId() == QMetaType::Int ? DataType::Integer : DataType::BigInt;
                break;
            }
            case SQLITE_FLOAT:
                columns_[i].type = DataType::Double;
                break;
            case SQLITE_BLOB:
                columns_[i].type = DataType::LongVarBinary;
                columns_[i].isLong = true;
                break;
            default: {
                // SQLite has no date type: a date is its stored text.
                const char* p = nullptr;
                qsizetype n = 0;
                qint64 day = 0;
                int ms = 0;
                // Only text 19 or 23 characters long that also parses as a stored date-time counts
                // as a date. Any other text, or a NULL, becomes a 255-character VarWChar.
                if (st.rawText(i, &p, &n) && (n == 19 || n == 23) &&
                    parseStoredDateTime(p, n, &day, &ms)) {
                    columns_[i].type = DataType::Date;
                    break;
                }
                columns_[i].type = DataType::VarWChar;
                columns_[i].definedSize = 255;
            }
            }
        }
        st.reset();
    }
    // Columns still Empty here come from a result with no rows and default to VarWChar(255).
    // types_ mirrors columns_ for the fetch loops.
    for (auto& c : columns_) {
        if (c.type == DataType::Empty) {
            c.type = DataType::VarWChar;
            c.definedSize = 255;
        }
        types_.push_back(c.type);
    }
}

// A result is writable only when every column comes from the same ordinary table. The key is the
// table's flagged primary-key columns, or a primary index when none are flagged, and it is used
// only if every key column appears in the result. Without a usable key, or when withRowid asks for
// it, a SELECT * over a rowid table gets the rowid appended as a hidden column. Failing both, rows
// are matched on all their values.
void SqliteQueryStore::analyse(bool withRowid) {
    SqliteStmt st(db_, sql_);
    // tail() holds whatever follows the first statement, and anything there is refused.
    if (!st.tail().isEmpty())
        throw DataError(QStringLiteral("Characters found after end of SQL statement."));
    // Binds must be in place before describe, which may step the statement to sample its first
    // row.
    bindAll(st);
    describe(st);
    if (columns_.isEmpty())
        return;
    QString table = columns_[0].baseTable;
    for (const auto& c : columns_)
        if (c.baseTable.isEmpty() || c.baseColumn.isEmpty() ||
            c.baseTable.compare(table, Qt::CaseInsensitive) != 0)
            return; // not a single-table result: read-only
    auto info = tableInfo(db_, table);
    // Views and any object other than a table leave the store read-only.
    if (!info || info->type != u"table")
        return;
    table_ = info->name;
    withoutRowid_ = info->withoutRowid;
    // If the table has any trigger, inserts always re-read their row, because a trigger may change
    // what was stored.
    hasTriggers_ = !queryRows(db_,
                              QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = "
                                             "'trigger' AND tbl_name = ? COLLATE NOCASE"),
                              {table_})
                        .isEmpty();
    // Column facts from the table.
    QStringList pkNames;
    for (const auto& tc : info->columns)
        if (tc.pk)
            pkNames << tc.name;
    if (pkNames.isEmpty())
        for (const auto& ix : indexesOf(db_, *info))
            if (ix.primary) {
                pkNames = ix.columns;
                break;
            }
    for (auto& c : columns_) {
        for (int k = 0; k < info->columns.size(); ++k) {
            const auto& tc = info->columns[k];
            if (tc.name.compare(c.baseColumn, Qt::CaseInsensitive) != 0)
                continue;
            // A primary-key column counts as not nullable even without NOT NULL.
            c.nullable = !tc.notNull && !tc.pk;
            c.keyColumn = pkNames.contains(tc.name, Qt::CaseInsensitive);
            // Only the rowid alias of an AUTOINCREMENT table is auto-increment, and such a column
            // is never written.
            c.autoIncrement = k == info->rowidAlias && info->autoIncrement;
            c.writable = !c.autoIncrement;
        }
    }
    // Every key column must be present in the result; a single missing one clears keys_, so the
    // key is not used.
    for (const QString& k : pkNames) {
        const int found = findBaseColumn(columns_, k);
        if (found < 0) {
            keys_.clear();
            break;
        }
        keys_ << found;
    }
    bool byKey = !pkNames.isEmpty() && !keys_.isEmpty();
    if (byKey)
        mode_ = Mode::Key;
    // With a usable key and no request for the rowid, the SQL stays as written.
    if (byKey && !withRowid)
        return;
    static const QRegularExpression selectStar(QStringLiteral("^\\s*SELECT\\s+\\*\\s+FROM\\s"),
                                               QRegularExpression::CaseInsensitiveOption);
    // Only a plain SELECT * is rewritten, by adding the rowid right after the first '*'. For
    // example, SELECT * FROM t becomes SELECT *, _rowid_ AS "kx_rowid" FROM t.
    if (!withoutRowid_ && selectStar.match(sql_).hasMatch()) {
        // Bring the rowid along, unseen, to find each row again.
        QString rewritten = sql_;
        int star = int(rewritten.indexOf(u'*'));
        rewritten.insert(star + 1, QStringLiteral(", _rowid_ AS \"kx_rowid\""));
        SqliteStmt again(db_, rewritten); // fails early if the rewrite does not run
        Column rowid = readOnlyColumn(QStringLiteral("kx_rowid"), DataType::BigInt);
        columns_.append(rowid);
        types_.push_back(DataType::BigInt);
        affinities_.push_back(Affinity::Integer);
        sql_ = rewritten;
        hidden_ = 1;
        // With a key the mode stays Key, and the hidden rowid is only read along with each row.
        if (!byKey)
            mode_ = Mode::Rowid;
        return;
    }
    // Values mode compares every visible column with IS, so a NULL matches a NULL.
    if (!byKey)
        mode_ = Mode::Values;
}

QString SqliteQueryStore::keyWhere() const {
    QStringList parts;
    for (int k : keys_)
        parts << q(columns_[k].baseColumn) + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(" AND "));
}

QVector<Value> SqliteQueryStore::keyValues(const QVector<Value>& row) const {
    QVector<Value> v;
    for (int k : keys_)
        v << row[k];
    return v;
}

// Key and Rowid modes give one equality test per key column or the rowid. Any other mode gives a
// test on every visible column.
std::pair<QString, QVector<Value>> SqliteQueryStore::locate(const QVector<Value>& row) const {
    switch (mode_) {
    case Mode::Key:
        return {keyWhere(), keyValues(row)};
    case Mode::Rowid:
        return {QStringLiteral("_rowid_ = ?"), {row.back()}};
    default: {
        QStringList parts;
        QVector<Value> values;
        for (int i = 0; i < visible(); ++i) {
            parts << q(columns_[i].baseColumn) + QStringLiteral(" IS ?");
            values << row[i];
        }
        return {parts.join(QStringLiteral(" AND ")), values};
    }
    }
}

// Statements are keyed by their SQL text, and more than 32 entries drop the whole cache. Each
// statement is reset before it is returned, so the caller always steps from the start.
SqliteStmt& SqliteQueryStore::cached(const QString& sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        if (cache_.size() > 32)
            cache_.clear();
        it = cache_.emplace(sql, std::make_unique<SqliteStmt>(db_, sql)).first;
    }
    it->second->reset();
    return *it->second;
}

// The change runs inside a savepoint, so a statement that touches zero or several rows is undone,
// whether or not an outer transaction is open. ROLLBACK TO keeps the savepoint open, which is why
// RELEASE follows it.
void SqliteQueryStore::runChange(const QString& sql, const QVector<Value>& values) {
    SqliteStmt& st = cached(sql);
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values[i]);
    db_->exec(QStringLiteral("SAVEPOINT kx_row"));
    try {
        st.step();
        st.reset();
        if (db_->changes() != 1)
            throw DataError(QString::fromUtf8(messages::rowNotLocated));
    } catch (...) {
        st.reset();
        db_->exec(QStringLiteral("ROLLBACK TO kx_row"));
        db_->exec(QStringLiteral("RELEASE kx_row"));
        throw;
    }
    db_->exec(QStringLiteral("RELEASE kx_row"));
}

// Compares the column's type with the SQLite affinity of its declared type. Integers count as
// unchanged under INTEGER, NUMERIC and BLOB affinity. Floating values count under anything but
// TEXT, unless they are NaN. Dates and binaries always count. Text and GUIDs count only under TEXT
// or BLOB. For example, a Double bound into a TEXT-affinity column returns false, so the inserted
// row is read back.
bool SqliteQueryStore::storesAsGiven(int i, const Value& v) const {
    const Affinity a = affinities_[std::size_t(i)];
    switch (columns_[i].type) {
    case DataType::TinyInt:
    case DataType::SmallInt:
    case DataType::Integer:
    case DataType::UnsignedTinyInt:
    case DataType::BigInt:
    case DataType::Boolean:
        return a == Affinity::Integer || a == Affinity::Numeric || a == Affinity::Blob;
    case DataType::Single:
    case DataType::Double:
    case DataType::Numeric:
    case DataType::Decimal:
        return a != Affinity::Text && !std::isnan(v.toDouble()); // NaN is stored as NULL
    case DataType::Currency:
        return a != Affinity::Text;
    case DataType::Date:
    case DataType::LongVarBinary:
    case DataType::VarBinary:
    case DataType::Binary:
        return true;
    default:
        return (isTextType(columns_[i].type) || columns_[i].type == DataType::Guid) &&
               (a == Affinity::Text || a == Affinity::Blob);
    }
}

// The SELECT list is built once and kept in selectPrefix_. It names the base columns in result
// order, with the rowid last when hidden, so the values read back line up with row. Only the first
// matching row is taken, and row must already have a slot for each column.
bool SqliteQueryStore::reread(const QString& where, const QVector<Value>& values,
                              QVector<Value>& row) {
    if (selectPrefix_.isEmpty()) {
        QStringList cols;
        for (int i = 0; i < visible(); ++i)
            cols << q(columns_[i].baseColumn);
        if (hidden_)
            cols << QStringLiteral("_rowid_");
        selectPrefix_ = QStringLiteral("SELECT %1 FROM %2 WHERE ").arg(cols.join(u','), q(table_));
    }
    SqliteStmt& st = cached(selectPrefix_ + where);
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values[i]);
    bool found = st.step();
    if (found)
        for (int i = 0; i < columns_.size(); ++i)
            row[i] = st.value(i, types_[std::size_t(i)]);
    st.reset();
    return found;
}

// The checks run in order, and the first match wins. A declared "FLOATING POINT" therefore gives
// Integer, because it contains "INT" before the floating words are ever tested. A declared type
// that is empty gives Blob, and one that matches nothing gives Numeric.
SqliteQueryStore::Affinity SqliteQueryStore::affinityOf(const QString& declared) {
    const QString d = declared.toUpper();
    if (d.contains(u"INT"))
        return Affinity::Integer;
    if (d.contains(u"CHAR") || d.contains(u"CLOB") || d.contains(u"TEXT"))
        return Affinity::Text;
    if (d.isEmpty() || d.contains(u"BLOB"))
        return Affinity::Blob;
    if (d.contains(u"REAL") || d.contains(u"FLOA") || d.contains(u"DOUB"))
        return Affinity::Real;
    return Affinity::Numeric;
}

} // namespace kx::data
