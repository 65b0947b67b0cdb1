#include "platform/data/jet/JetSession.h"

#include "platform/data/ClientRecordSet.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/DataError.h"
#include "platform/data/jet/JetSql.h"
#include "platform/data/jet/SqliteEngine.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <map>
#include <sqlite3.h>
#include <string>

namespace kx::data {

namespace {

const char* const kJetProvider = "Microsoft.Jet.OLEDB.4.0";

QString q(const QString& name) {
    return quoteSqlName(name);
}

bool isPlainSqliteHeader(const QByteArray& head) {
    return head.size() >= 16 && head.startsWith(QByteArray("SQLite format 3\0", 16));
}

bool isAccessHeader(const QByteArray& head) {
    return head.size() >= 19 &&
           (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB");
}

// One SELECT's worth of results as rows of Values.
QList<QVector<Value>> queryRows(const std::shared_ptr<SqliteDb>& db, const QString& sql,
                                const QVector<Value>& binds = {}) {
    SqliteStmt st(db, sql);
    for (int i = 0; i < binds.size(); ++i)
        st.bind(i + 1, binds[i]);
    QList<QVector<Value>> rows;
    while (st.step()) {
        QVector<Value> r(st.columnCount());
        for (int i = 0; i < r.size(); ++i)
            r[i] = st.value(i, DataType::Empty);
        rows.append(r);
    }
    return rows;
}

struct TableColumn {
    QString name;
    QString declType;
    bool notNull = false;
    QString defaultText;
    bool hasDefault = false;
    int pk = 0;
};

struct TableInfo {
    QString name;
    QString type; // "table" or "view"
    QString sql;
    QList<TableColumn> columns;
    bool autoIncrement = false; // the INTEGER PRIMARY KEY counts by AUTOINCREMENT
    bool withoutRowid = false;
    int rowidAlias = -1; // column that is the rowid, or -1
};

std::optional<TableInfo> tableInfo(const std::shared_ptr<SqliteDb>& db, const QString& table) {
    auto master =
        queryRows(db,
                  QStringLiteral("SELECT name, type, sql FROM sqlite_master WHERE type IN "
                                 "('table','view') AND name = ? COLLATE NOCASE"),
                  {table});
    if (master.isEmpty())
        return std::nullopt;
    TableInfo ti;
    ti.name = master[0][0].toString();
    ti.type = master[0][1].toString();
    ti.sql = master[0][2].toString();
    QString upper = ti.sql.toUpper();
    ti.autoIncrement = upper.contains(QStringLiteral("AUTOINCREMENT"));
    ti.withoutRowid = upper.contains(QRegularExpression(QStringLiteral("WITHOUT\\s+ROWID")));
    auto cols = queryRows(db, QStringLiteral("PRAGMA table_info(%1)").arg(q(ti.name)));
    int pkCount = 0;
    for (const auto& r : cols) {
        TableColumn c;
        c.name = r[1].toString();
        c.declType = r[2].toString();
        c.notNull = r[3].toLongLong() != 0;
        c.hasDefault = !r[4].isNull();
        c.defaultText = r[4].toString();
        c.pk = int(r[5].toLongLong());
        if (c.pk)
            ++pkCount;
        ti.columns.append(c);
    }
    if (ti.type == u"table" && !ti.withoutRowid && pkCount == 1)
        for (int i = 0; i < ti.columns.size(); ++i)
            if (ti.columns[i].pk &&
                ti.columns[i].declType.compare(u"INTEGER", Qt::CaseInsensitive) == 0)
                ti.rowidAlias = i;
    return ti;
}

// Defaults written by the translator for Now(), Date() and Time() read back
// as Jet wrote them.
QString jetDefaultText(const QString& stored) {
    static const std::pair<const char*, const char*> known[] = {
        {"strftime('%Y-%m-%d %H:%M:%S','now','localtime')", "Now()"},
        {"strftime('%Y-%m-%d 00:00:00','now','localtime')", "Date()"},
        {"strftime('1899-12-30 %H:%M:%S','now','localtime')", "Time()"},
    };
    QString s = stored.trimmed();
    while (s.startsWith(u'(') && s.endsWith(u')'))
        s = s.mid(1, s.size() - 2).trimmed();
    for (const auto& [from, to] : known)
        if (s == QLatin1String(from))
            return QString::fromLatin1(to);
    return stored;
}

struct IndexInfo {
    QString name;       // as Jet names it
    QString storedName; // as SQLite stores it ("" for the rowid key)
    bool unique = false;
    bool primary = false;
    QStringList columns;
};

QList<IndexInfo> indexesOf(const std::shared_ptr<SqliteDb>& db, const TableInfo& t) {
    QList<IndexInfo> out;
    if (t.rowidAlias >= 0)
        out.append(
            {QStringLiteral("PrimaryKey"), QString(), true, true, {t.columns[t.rowidAlias].name}});
    for (const auto& r : queryRows(db, QStringLiteral("PRAGMA index_list(%1)").arg(q(t.name)))) {
        IndexInfo ix;
        ix.storedName = r[1].toString();
        ix.unique = r[2].toLongLong() != 0;
        QString origin = r.size() > 3 ? r[3].toString() : QString();
        ix.primary = origin == u"pk";
        QString jetName;
        bool primaryMark = false;
        if (ix.primary)
            ix.name = QStringLiteral("PrimaryKey");
        else if (parseStoredIndexName(ix.storedName, t.name, &jetName, &primaryMark)) {
            ix.name = jetName;
            ix.primary = primaryMark;
        } else
            ix.name = ix.storedName;
        for (const auto& c :
             queryRows(db, QStringLiteral("PRAGMA index_info(%1)").arg(q(ix.storedName))))
            ix.columns.append(c[2].toString());
        out.append(ix);
    }
    return out;
}

Column makeColumn(const QString& name, DataType type, int size = 0) {
    Column c;
    c.name = name;
    c.type = type;
    c.definedSize = size;
    c.writable = false;
    return c;
}

bool matches(const QList<Value>& restrictions, int i, const QString& value) {
    if (i >= restrictions.size() || restrictions[i].isNull() ||
        restrictions[i].toString().isEmpty())
        return true;
    return restrictions[i].toString().compare(value, Qt::CaseInsensitive) == 0;
}

// The affinity SQLite gives a column of a declared type (its rules in order).
enum class Affinity { Integer, Text, Blob, Real, Numeric };

Affinity affinityOf(const QString& declared) {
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

// Rows of a single-table result are written back by primary key, by rowid,
// or (with neither) by all original values.
class SqliteQueryStore : public RowStore {
public:
    // withRowid: bring the rowid along (hidden) whenever the result allows it.
    SqliteQueryStore(std::shared_ptr<SqliteDb> db, QString sql, QVector<Value> binds,
                     bool withRowid = false)
        : db_(std::move(db)), sql_(std::move(sql)), binds_(std::move(binds)) {
        analyse(withRowid);
    }

    QString sql() const { return sql_; }
    const QVector<Value>& binds() const { return binds_; }
    std::shared_ptr<SqliteDb> db() const { return db_; }
    bool hasRowid() const { return hidden_ == 1; }
    // The row with this rowid (all columns, the rowid last); false when gone.
    bool readByRowid(qlonglong rowid, QVector<Value>& row) {
        row.resize(columns_.size());
        return reread(QStringLiteral("_rowid_ = ?"), {rowid}, row);
    }

    QList<Column> columns() override { return columns_; }
    int hiddenColumns() const override { return hidden_; }

    void fetch(const std::function<void(const Value*)>& sink) override {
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

    // Texts go over as SQLite holds them and date-times as their parts:
    // loading a large result makes no Value of them.
    void fetchInto(RowSink& sink) override {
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

    bool canModify() const override { return mode_ != Mode::ReadOnly; }

    void insertRow(QVector<Value>& row) override {
        requireWritable();
        // Only the columns that have values, so that database defaults apply
        // to the others; one prepared statement per set of columns.
        const int n = visible();
        mask_.assign(std::size_t(n), '0');
        bool asGiven = !hasTriggers_;
        for (int i = 0; i < n; ++i) {
            if (columns_[i].writable && !row[i].isNull()) {
                mask_[std::size_t(i)] = '1';
                asGiven = asGiven && storesAsGiven(i, row[i]);
            } else {
                asGiven = false;
            }
        }
        if (inserts_.size() >= 32 && !inserts_.count(mask_))
            inserts_.clear();
        std::unique_ptr<SqliteStmt>& st = inserts_[mask_];
        if (!st) {
            QStringList names, marks;
            for (int i = 0; i < n; ++i)
                if (mask_[std::size_t(i)] == '1') {
                    names << q(columns_[i].baseColumn);
                    marks << QStringLiteral("?");
                }
            st = std::make_unique<SqliteStmt>(
                db_, names.isEmpty()
                         ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(q(table_))
                         : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(q(table_), names.join(u','), marks.join(u',')));
        }
        int bindAt = 0;
        for (int i = 0; i < n; ++i)
            if (mask_[std::size_t(i)] == '1')
                st->bind(++bindAt, row[i]);
        st->step(); // one INSERT is atomic by itself
        st->reset();
        if (asGiven) {
            // Every value was given and is stored as given: reading the row
            // back would find nothing new but its rowid.
            if (hidden_)
                row.back() = qlonglong(db_->lastInsertRowid());
            return;
        }
        QVector<Value> stored = row;
        if (!withoutRowid_) {
            if (reread(QStringLiteral("_rowid_ = ?"), {qlonglong(db_->lastInsertRowid())}, stored))
                row = stored;
        } else if (mode_ == Mode::Key) {
            if (reread(keyWhere(), keyValues(row), stored))
                row = stored;
        }
    }

    void updateRow(const QVector<Value>& original, QVector<Value>& row) override {
        requireWritable();
        QStringList sets;
        QVector<Value> values;
        for (int i = 0; i < visible(); ++i) {
            if (!columns_[i].writable)
                continue;
            bool same = original[i].isNull() == row[i].isNull() &&
                        (row[i].isNull() || original[i] == row[i]);
            if (!same) {
                sets << q(columns_[i].baseColumn) + QStringLiteral(" = ?");
                values << row[i];
            }
        }
        if (sets.isEmpty())
            return;
        auto [where, whereValues] = locate(original);
        runChange(
            QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(q(table_), sets.join(u','), where),
            values + whereValues);
        QVector<Value> stored = row;
        if (mode_ == Mode::Key && reread(keyWhere(), keyValues(row), stored))
            row = stored;
        else if (mode_ == Mode::Rowid &&
                 reread(QStringLiteral("_rowid_ = ?"), {row.back()}, stored))
            row = stored;
    }

    void deleteRow(const QVector<Value>& original) override {
        requireWritable();
        auto [where, values] = locate(original);
        runChange(QStringLiteral("DELETE FROM %1 WHERE %2").arg(q(table_), where), values);
    }

    bool refreshRow(QVector<Value>& row) override {
        if (mode_ == Mode::ReadOnly)
            return true;
        auto [where, values] = locate(row);
        return reread(where, values, row);
    }

private:
    enum class Mode { ReadOnly, Key, Rowid, Values };

    std::shared_ptr<SqliteDb> db_;
    QString sql_;
    QVector<Value> binds_;
    QList<Column> columns_;
    std::vector<DataType> types_;
    std::vector<Affinity> affinities_; // of the declared types, as SQLite applies them
    bool hasTriggers_ = true;          // until the table is known to have none
    int hidden_ = 0;
    Mode mode_ = Mode::ReadOnly;
    QString table_;
    bool withoutRowid_ = false;
    QList<int> keys_;

    int visible() const { return int(columns_.size()) - hidden_; }

    void bindAll(SqliteStmt& st) {
        for (int i = 0; i < binds_.size() && i < st.parameterCount(); ++i)
            st.bind(i + 1, binds_[i]);
    }

    void requireWritable() const {
        if (mode_ == Mode::ReadOnly)
            throw DataError(QStringLiteral(
                "Current Recordset does not support updating. This may be a limitation of the "
                "provider, or of the selected locktype."));
    }

    void describe(SqliteStmt& st) {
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
        if (needSample && st.step()) {
            // Expressions have no declared type: judge by the first row.
            for (int i = 0; i < columns_.size(); ++i) {
                if (columns_[i].type != DataType::Empty)
                    continue;
                switch (st.storageClass(i)) {
                case SQLITE_INTEGER: {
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
                default:
                    columns_[i].type = DataType::VarWChar;
                    columns_[i].definedSize = 255;
                }
            }
            st.reset();
        }
        for (auto& c : columns_) {
            if (c.type == DataType::Empty) {
                c.type = DataType::VarWChar;
                c.definedSize = 255;
            }
            types_.push_back(c.type);
        }
    }

    void analyse(bool withRowid) {
        SqliteStmt st(db_, sql_);
        if (!st.tail().isEmpty())
            throw DataError(QStringLiteral("Characters found after end of SQL statement."));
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
        if (!info || info->type != u"table")
            return;
        table_ = info->name;
        withoutRowid_ = info->withoutRowid;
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
                c.nullable = !tc.notNull && !tc.pk;
                c.keyColumn = pkNames.contains(tc.name, Qt::CaseInsensitive);
                c.autoIncrement = k == info->rowidAlias && info->autoIncrement;
                c.writable = !c.autoIncrement;
            }
        }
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
        if (byKey && !withRowid)
            return;
        static const QRegularExpression selectStar(QStringLiteral("^\\s*SELECT\\s+\\*\\s+FROM\\s"),
                                                   QRegularExpression::CaseInsensitiveOption);
        if (!withoutRowid_ && selectStar.match(sql_).hasMatch()) {
            // Bring the rowid along, unseen, to find each row again.
            QString rewritten = sql_;
            int star = int(rewritten.indexOf(u'*'));
            rewritten.insert(star + 1, QStringLiteral(", _rowid_ AS \"kx_rowid\""));
            SqliteStmt again(db_, rewritten); // fails early if the rewrite does not run
            Column rowid = makeColumn(QStringLiteral("kx_rowid"), DataType::BigInt);
            columns_.append(rowid);
            types_.push_back(DataType::BigInt);
            affinities_.push_back(Affinity::Integer);
            sql_ = rewritten;
            hidden_ = 1;
            if (!byKey)
                mode_ = Mode::Rowid;
            return;
        }
        if (!byKey)
            mode_ = Mode::Values;
    }

    QString keyWhere() const {
        QStringList parts;
        for (int k : keys_)
            parts << q(columns_[k].baseColumn) + QStringLiteral(" = ?");
        return parts.join(QStringLiteral(" AND "));
    }
    QVector<Value> keyValues(const QVector<Value>& row) const {
        QVector<Value> v;
        for (int k : keys_)
            v << row[k];
        return v;
    }

    std::pair<QString, QVector<Value>> locate(const QVector<Value>& row) const {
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

    // Prepared once per text; reset before use.
    SqliteStmt& cached(const QString& sql) {
        auto it = cache_.find(sql);
        if (it == cache_.end()) {
            if (cache_.size() > 32)
                cache_.clear();
            it = cache_.emplace(sql, std::make_unique<SqliteStmt>(db_, sql)).first;
        }
        it->second->reset();
        return *it->second;
    }

    // Runs a change that must touch exactly one row; otherwise it is undone
    // and the row counts as not found.
    void runChange(const QString& sql, const QVector<Value>& values) {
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

    // Whether value v of column i reads back unchanged once stored: the
    // column's affinity leaves the value as it is bound.
    bool storesAsGiven(int i, const Value& v) const {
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

    bool reread(const QString& where, const QVector<Value>& values, QVector<Value>& row) {
        if (selectPrefix_.isEmpty()) {
            QStringList cols;
            for (int i = 0; i < visible(); ++i)
                cols << q(columns_[i].baseColumn);
            if (hidden_)
                cols << QStringLiteral("_rowid_");
            selectPrefix_ =
                QStringLiteral("SELECT %1 FROM %2 WHERE ").arg(cols.join(u','), q(table_));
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

    std::map<QString, std::unique_ptr<SqliteStmt>> cache_;
    std::map<std::string, std::unique_ptr<SqliteStmt>> inserts_; // by the columns given
    std::string mask_;
    QString selectPrefix_;
};

// The server-side cursor: rows stay in the file and are read as they are
// visited; only the rowids of the rows seen so far are kept, so a table of
// any size opens at once and in little memory. Sorting needs a client cursor.
class ServerRecordSet : public RecordSet {
public:
    explicit ServerRecordSet(std::unique_ptr<SqliteQueryStore> store)
        : store_(std::move(store)), columns_(store_->columns()) {
        columns_.removeLast(); // the hidden rowid
        restart();
    }

    CursorLocation cursorLocation() const override { return CursorLocation::Server; }
    const QList<Column>& columns() const override { return columns_; }

    int recordCount() const override {
        ensure(INT_MAX);
        return int(keys_.size());
    }
    bool bof() const override {
        if (mode_ == EditMode::Adding)
            return false;
        return cur_ < 0 || (ensure(1), keys_.empty());
    }
    bool eof() const override {
        if (mode_ == EditMode::Adding)
            return false;
        ensure(std::size_t(std::max(cur_, 0)) + 1);
        return cur_ >= int(keys_.size()) || keys_.empty();
    }
    int recordNumber() const override { return onRecord() ? cur_ + 1 : 0; }

    bool moveTo(int n) override {
        if (mode_ != EditMode::None)
            update();
        if (n < 1) {
            cur_ = -1;
            return false;
        }
        ensure(std::size_t(n));
        if (n > int(keys_.size())) {
            cur_ = int(keys_.size());
            return false;
        }
        cur_ = n - 1;
        return true;
    }

    Value value(int col) const override {
        checkColumn(col);
        if (mode_ != EditMode::None)
            return buffer_[col];
        return current()[col];
    }
    Value originalValue(int col) const override {
        checkColumn(col);
        if (mode_ == EditMode::Adding)
            return {};
        return current()[col];
    }

    Bookmark bookmark() const override {
        return onRecord() && mode_ != EditMode::Adding ? Bookmark{keys_[std::size_t(cur_)]}
                                                       : Bookmark{};
    }
    bool moveToBookmark(Bookmark b) override {
        if (!b.isValid())
            return false;
        for (std::size_t i = 0;; ++i) {
            ensure(i + 1);
            if (i >= keys_.size())
                return false;
            if (keys_[i] == b.id) {
                if (mode_ != EditMode::None)
                    update();
                cur_ = int(i);
                return true;
            }
        }
    }

    void requery() override {
        cancelUpdate();
        restart();
    }
    void resync() override {
        if (!onRecord())
            throw DataError(QString::fromUtf8(messages::noCurrentRecord));
        loaded_ = -1;
        QVector<Value> row;
        if (!store_->readByRowid(keys_[std::size_t(cur_)], row)) {
            keys_.erase(keys_.begin() + cur_);
            throw DataError(QString::fromUtf8(messages::rowDeleted));
        }
    }

    void setSort(const QString& sortText) override {
        if (!sortText.trimmed().isEmpty())
            throw DataError(
                QStringLiteral("Sorting needs a client-side cursor (CursorLocation=Client)."));
    }
    QString sort() const override { return {}; }

    bool canModify() const override { return store_->canModify(); }
    EditMode editMode() const override { return mode_; }

    void addNew() override {
        if (mode_ != EditMode::None)
            update();
        if (!canModify())
            store_->insertRow(buffer_); // throws the read-only message
        saved_ = cur_;
        buffer_ = QVector<Value>(columns_.size() + 1);
        mode_ = EditMode::Adding;
    }
    void setValue(int col, const Value& v) override {
        checkColumn(col);
        if (!columns_[col].writable)
            throw DataError(
                QStringLiteral("Field '%1' cannot be updated.").arg(columns_[col].name));
        Value typed = coerceValue(v, columns_[col].type);
        if (mode_ == EditMode::None) {
            buffer_ = current();
            mode_ = EditMode::Editing;
        }
        buffer_[col] = typed;
    }
    void update() override {
        if (mode_ == EditMode::None)
            return;
        QVector<Value> row = buffer_;
        if (mode_ == EditMode::Adding) {
            ensure(INT_MAX); // the new row must not turn up in the scan as well
            store_->insertRow(row);
            keys_.push_back(row.back().toLongLong());
            cur_ = int(keys_.size()) - 1;
        } else {
            store_->updateRow(current(), row);
        }
        loaded_ = -1;
        mode_ = EditMode::None;
        buffer_.clear();
    }
    void cancelUpdate() override {
        if (mode_ == EditMode::Adding)
            cur_ = saved_;
        mode_ = EditMode::None;
        buffer_.clear();
    }
    void deleteRecord() override {
        if (mode_ == EditMode::Adding) {
            cancelUpdate();
            return;
        }
        store_->deleteRow(current());
        mode_ = EditMode::None;
        keys_.erase(keys_.begin() + cur_);
        loaded_ = -1;
    }

private:
    std::unique_ptr<SqliteQueryStore> store_;
    QList<Column> columns_;
    mutable std::unique_ptr<SqliteStmt> scan_;
    mutable std::vector<qint64> keys_;
    mutable bool done_ = false;
    int cur_ = -1;
    mutable int loaded_ = -1;
    mutable QVector<Value> row_;
    EditMode mode_ = EditMode::None;
    QVector<Value> buffer_;
    int saved_ = -1;

    void restart() {
        scan_ = std::make_unique<SqliteStmt>(store_->db(), store_->sql());
        for (int i = 0; i < store_->binds().size() && i < scan_->parameterCount(); ++i)
            scan_->bind(i + 1, store_->binds()[i]);
        keys_.clear();
        done_ = false;
        loaded_ = -1;
        cur_ = 0;
    }
    // Reads rowids until n are known or the result ends.
    void ensure(std::size_t n) const {
        const int last = int(columns_.size());
        while (!done_ && keys_.size() < n) {
            if (scan_->step()) {
                keys_.push_back(scan_->value(last, DataType::BigInt).toLongLong());
            } else {
                done_ = true;
                scan_.reset(); // ends the read
            }
        }
    }
    bool onRecord() const {
        return cur_ >= 0 && (ensure(std::size_t(cur_) + 1), cur_ < int(keys_.size()));
    }
    void checkColumn(int col) const {
        if (col < 0 || col >= columns_.size())
            throw DataError(QStringLiteral("Column %1 does not exist.").arg(col));
    }
    const QVector<Value>& current() const {
        if (!onRecord())
            throw DataError(QString::fromUtf8(messages::noCurrentRecord));
        if (loaded_ != cur_) {
            if (!store_->readByRowid(keys_[std::size_t(cur_)], row_))
                throw DataError(QString::fromUtf8(messages::rowDeleted));
            loaded_ = cur_;
        }
        return row_;
    }
};

} // namespace

std::shared_ptr<SqliteDb> openJetFile(const QString& path, const QString& password, bool readOnly) {
    QFileInfo fi(path);
    if (path.isEmpty() || !fi.isFile())
        throw DataError(couldNotFindFileMessage(path));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DataError(
            QStringLiteral("The file '%1' cannot be opened: %2.").arg(path, f.errorString()));
    QByteArray head = f.read(100);
    f.close();
    if (isAccessHeader(head))
        throw DataError(QStringLiteral("'%1' is a Microsoft Access file; it opens only through an "
                                       "ODBC driver for Access files.")
                            .arg(path));
    int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_FULLMUTEX;
    std::shared_ptr<SqliteDb> db;
    bool plain = head.isEmpty() || isPlainSqliteHeader(head);
    if (plain) {
        // Jet, too, opens a database without a password when given one.
        db = std::make_shared<SqliteDb>(systemSqliteApi(), path, flags, QByteArray());
    } else {
        if (password.isEmpty())
            throw DataError(QString::fromUtf8(messages::notValidPassword));
        db = std::make_shared<SqliteDb>(sqlcipherApi(), path, flags, password.toUtf8());
    }
    try {
        db->exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const DataError& e) {
        if (!plain && (e.nativeCode() & 0xff) == SQLITE_NOTADB)
            throw DataError(QString::fromUtf8(messages::notValidPassword));
        throw DataError(
            QStringLiteral("Unrecognized database format '%1'. (%2)").arg(path, e.message()), {},
            e.nativeCode());
    }
    registerJetFunctions(*db);
    return db;
}

JetSession::JetSession(const ConnectionString& cs) {
    QString extended = cs.value(QStringLiteral("Extended Properties")).trimmed();
    if (!extended.isEmpty())
        throw DataError(QStringLiteral("The Jet extended properties '%1' (Excel, text, dBase and "
                                       "Paradox files) are not supported.")
                            .arg(extended));
    QString mode = cs.value(QStringLiteral("Mode")).trimmed();
    bool readOnly = mode.compare(u"Read", Qt::CaseInsensitive) == 0 || mode == u"1";
    db_ = openJetFile(cs.value(QStringLiteral("Data Source")),
                      cs.value(QStringLiteral("Jet OLEDB:Database Password")), readOnly);
}

JetSession::~JetSession() = default;

QString JetSession::providerName() const {
    return QString::fromLatin1(kJetProvider);
}

Capabilities JetSession::capabilities() const {
    Capabilities c;
    c.storedProcedures = false;
    c.outputParameters = false;
    c.serverCursors = true;
    c.transactions = true;
    c.views = true;
    c.dropColumn = true;
    c.jetSql = true;
    c.multipleStatements = true;
    return c;
}

std::unique_ptr<RecordSet> JetSession::run(CommandType type, const QString& text,
                                           QList<Parameter>& params, bool wantRows,
                                           CursorLocation cursor, std::int64_t* rowsAffected) {
    if (rowsAffected)
        *rowsAffected = -1;
    if (type == CommandType::StoredProcedure)
        throw DataError(QStringLiteral("The embedded engine has no stored procedures."));
    QList<JetStatement> statements;
    if (type == CommandType::Table) {
        JetStatement st;
        st.sql = QStringLiteral("SELECT * FROM ") + q(text);
        statements.append(st);
    } else {
        statements = translateJetSql(text);
    }
    if (statements.isEmpty())
        throw DataError(QStringLiteral("Command text was not set for the command object."));
    int next = 0; // the next parameter to bind
    for (int s = 0; s < statements.size(); ++s) {
        const JetStatement& js = statements[s];
        bool last = s + 1 == statements.size();
        if (js.kind == JetStatement::Kind::DropColumn) {
            dropColumn(js.table, js.name);
            continue;
        }
        if (js.kind == JetStatement::Kind::DropIndex) {
            dropIndex(js.table, js.name);
            continue;
        }
        QString sql = js.sql;
        while (!sql.isEmpty()) {
            SqliteStmt st(db_, sql);
            if (st.isNull())
                break;
            QVector<Value> binds;
            for (int i = 1; i <= st.parameterCount(); ++i) {
                if (next >= params.size())
                    throw DataError(
                        QStringLiteral("No value given for one or more required parameters."));
                binds << params[next++].value;
                st.bind(i, binds.back());
            }
            bool finalOne = last && st.tail().isEmpty();
            if (finalOne && wantRows && st.columnCount() > 0) {
                if (cursor == CursorLocation::Server) {
                    auto store = std::make_unique<SqliteQueryStore>(db_, sql, binds, true);
                    // Results without a rowid to find rows by stay client-side.
                    if (store->hasRowid())
                        return std::make_unique<ServerRecordSet>(std::move(store));
                }
                return std::make_unique<ClientRecordSet>(
                    std::make_unique<SqliteQueryStore>(db_, sql, binds));
            }
            while (st.step()) {
            }
            if (rowsAffected && st.columnCount() == 0)
                *rowsAffected = db_->changes();
            sql = st.tail();
        }
    }
    return nullptr;
}

QList<Parameter> JetSession::procedureParameters(const QString& procedure) {
    throw DataError(
        QStringLiteral("The embedded engine has no stored procedures (%1).").arg(procedure));
}

std::unique_ptr<RecordSet> JetSession::schema(SchemaKind kind, const QList<Value>& r) {
    QList<Column> cols;
    QList<QVector<Value>> rows;
    auto tables =
        queryRows(db_, QStringLiteral("SELECT name, type FROM sqlite_master WHERE type "
                                      "IN ('table','view') AND name NOT LIKE 'sqlite\\_%' "
                                      "ESCAPE '\\' ORDER BY name COLLATE NOCASE"));
    switch (kind) {
    case SchemaKind::Tables:
        cols = {makeColumn(QStringLiteral("TABLE_CATALOG"), DataType::VarWChar, 128),
                makeColumn(QStringLiteral("TABLE_SCHEMA"), DataType::VarWChar, 128),
                makeColumn(QStringLiteral("TABLE_NAME"), DataType::VarWChar, 128),
                makeColumn(QStringLiteral("TABLE_TYPE"), DataType::VarWChar, 32),
                makeColumn(QStringLiteral("DESCRIPTION"), DataType::VarWChar, 255)};
        for (const auto& t : tables) {
            QString type =
                t[1].toString() == u"view" ? QStringLiteral("VIEW") : QStringLiteral("TABLE");
            if (matches(r, 2, t[0].toString()) && matches(r, 3, type))
                rows.append({Value(), Value(), t[0], type, Value()});
        }
        break;
    case SchemaKind::Columns:
        cols = {makeColumn(QStringLiteral("TABLE_CATALOG"), DataType::VarWChar, 128),
                makeColumn(QStringLiteral("TABLE_SCHEMA"), DataType::VarWChar, 128),
                makeColumn(QStringLiteral("TABLE_NAME"), DataType::VarWChar, 128),
                makeColumn(QStringLiteral("COLUMN_NAME"), DataType::VarWChar, 128),
                makeColumn(QStringLiteral("ORDINAL_POSITION"), DataType::Integer),
                makeColumn(QStringLiteral("COLUMN_HASDEFAULT"), DataType::Boolean),
                makeColumn(QStringLiteral("COLUMN_DEFAULT"), DataType::LongVarWChar),
                makeColumn(QStringLiteral("IS_NULLABLE"), DataType::Boolean),
                makeColumn(QStringLiteral("DATA_TYPE"), DataType::Integer),
                makeColumn(QStringLiteral("CHARACTER_MAXIMUM_LENGTH"), DataType::Integer),
                makeColumn(QStringLiteral("NUMERIC_PRECISION"), DataType::Integer),
                makeColumn(QStringLiteral("NUMERIC_SCALE"), DataType::Integer),
                makeColumn(QStringLiteral("COLUMN_FLAGS"), DataType::Integer),
                makeColumn(QStringLiteral("TYPE_NAME"), DataType::VarWChar, 32)};
        for (const auto& t : tables) {
            if (!matches(r, 2, t[0].toString()))
                continue;
            auto info = tableInfo(db_, t[0].toString());
            if (!info)
                continue;
            for (int i = 0; i < info->columns.size(); ++i) {
                const auto& c = info->columns[i];
                if (!matches(r, 3, c.name))
                    continue;
                JetType jt = jetTypeOf(c.declType);
                if (jt.type == DataType::Empty)
                    jt = jetTypeOf(QStringLiteral("VARCHAR"));
                bool autoInc = i == info->rowidAlias && info->autoIncrement;
                QString typeName = autoInc ? QStringLiteral("AutoInc") : jt.name;
                int flags = (jt.isLong ? 0x80 : 0x10) | (c.notNull || c.pk ? 0 : 0x20 | 0x40);
                rows.append({Value(), Value(), info->name, c.name, i + 1, c.hasDefault,
                             c.hasDefault ? Value(jetDefaultText(c.defaultText)) : Value(),
                             !(c.notNull || c.pk), int(jt.type), jt.size ? Value(jt.size) : Value(),
                             jt.precision ? Value(jt.precision) : Value(),
                             jt.precision ? Value(jt.scale) : Value(), flags, typeName});
            }
        }
        break;
    case SchemaKind::Indexes:
    case SchemaKind::PrimaryKeys: {
        bool pkOnly = kind == SchemaKind::PrimaryKeys;
        if (pkOnly)
            cols = {makeColumn(QStringLiteral("TABLE_CATALOG"), DataType::VarWChar, 128),
                    makeColumn(QStringLiteral("TABLE_SCHEMA"), DataType::VarWChar, 128),
                    makeColumn(QStringLiteral("TABLE_NAME"), DataType::VarWChar, 128),
                    makeColumn(QStringLiteral("COLUMN_NAME"), DataType::VarWChar, 128),
                    makeColumn(QStringLiteral("ORDINAL"), DataType::Integer),
                    makeColumn(QStringLiteral("PK_NAME"), DataType::VarWChar, 128)};
        else
            cols = {makeColumn(QStringLiteral("TABLE_CATALOG"), DataType::VarWChar, 128),
                    makeColumn(QStringLiteral("TABLE_SCHEMA"), DataType::VarWChar, 128),
                    makeColumn(QStringLiteral("TABLE_NAME"), DataType::VarWChar, 128),
                    makeColumn(QStringLiteral("INDEX_NAME"), DataType::VarWChar, 128),
                    makeColumn(QStringLiteral("PRIMARY_KEY"), DataType::Boolean),
                    makeColumn(QStringLiteral("UNIQUE"), DataType::Boolean),
                    makeColumn(QStringLiteral("ORDINAL_POSITION"), DataType::Integer),
                    makeColumn(QStringLiteral("COLUMN_NAME"), DataType::VarWChar, 128)};
        int tableRestriction = pkOnly ? 2 : 4;
        for (const auto& t : tables) {
            if (t[1].toString() != u"table" || !matches(r, tableRestriction, t[0].toString()))
                continue;
            auto info = tableInfo(db_, t[0].toString());
            if (!info)
                continue;
            for (const auto& ix : indexesOf(db_, *info)) {
                if (pkOnly) {
                    if (!ix.primary)
                        continue;
                    for (int k = 0; k < ix.columns.size(); ++k)
                        rows.append({Value(), Value(), info->name, ix.columns[k], k + 1, ix.name});
                    break;
                }
                if (!matches(r, 2, ix.name))
                    continue;
                for (int k = 0; k < ix.columns.size(); ++k)
                    rows.append({Value(), Value(), info->name, ix.name, ix.primary, ix.unique,
                                 k + 1, ix.columns[k]});
            }
        }
        break;
    }
    case SchemaKind::Procedures:
        cols = {makeColumn(QStringLiteral("PROCEDURE_CATALOG"), DataType::VarWChar, 128),
                makeColumn(QStringLiteral("PROCEDURE_SCHEMA"), DataType::VarWChar, 128),
                makeColumn(QStringLiteral("PROCEDURE_NAME"), DataType::VarWChar, 128),
                makeColumn(QStringLiteral("PROCEDURE_TYPE"), DataType::SmallInt)};
        break;
    case SchemaKind::ProcedureParameters:
        cols = {makeColumn(QStringLiteral("PROCEDURE_CATALOG"), DataType::VarWChar, 128),
                makeColumn(QStringLiteral("PROCEDURE_SCHEMA"), DataType::VarWChar, 128),
                makeColumn(QStringLiteral("PROCEDURE_NAME"), DataType::VarWChar, 128),
                makeColumn(QStringLiteral("PARAMETER_NAME"), DataType::VarWChar, 128),
                makeColumn(QStringLiteral("ORDINAL_POSITION"), DataType::Integer),
                makeColumn(QStringLiteral("PARAMETER_TYPE"), DataType::SmallInt),
                makeColumn(QStringLiteral("DATA_TYPE"), DataType::Integer),
                makeColumn(QStringLiteral("CHARACTER_MAXIMUM_LENGTH"), DataType::Integer),
                makeColumn(QStringLiteral("TYPE_NAME"), DataType::VarWChar, 32)};
        break;
    }
    return std::make_unique<ClientRecordSet>(cols, rows);
}

void JetSession::dropColumn(const QString& table, const QString& column) {
    auto info = tableInfo(db_, table);
    if (!info || info->type != u"table")
        throw DataError(QStringLiteral("The Microsoft Jet database engine cannot find the input "
                                       "table or query '%1'.")
                            .arg(table));
    int drop = -1;
    for (int i = 0; i < info->columns.size(); ++i)
        if (info->columns[i].name.compare(column, Qt::CaseInsensitive) == 0)
            drop = i;
    if (drop < 0)
        throw DataError(
            QStringLiteral("Field '%1' does not exist in table '%2'.").arg(column, table));
    if (info->columns.size() == 1)
        throw DataError(QStringLiteral("A table must have at least one field."));
    const QString dropped = info->columns[drop].name;
    for (const auto& ix : indexesOf(db_, *info))
        if (ix.columns.contains(dropped, Qt::CaseInsensitive))
            throw DataError(QStringLiteral("Cannot delete a field that is part of an index or is "
                                           "needed by the system (%1 in %2).")
                                .arg(dropped, ix.name));
    // Rebuild the table without the column: the same SQL on both engines
    // (SQLCipher's older engine has no DROP COLUMN).
    QString createSql = info->sql;
    int open = int(createSql.indexOf(u'('));
    int close = int(createSql.lastIndexOf(u')'));
    if (open < 0 || close < open)
        throw DataError(QStringLiteral("The table '%1' cannot be rebuilt.").arg(table));
    // Split the column list at top-level commas, outside quotes.
    QStringList defs;
    QString cur;
    int depth = 0;
    QChar quote;
    for (int i = open + 1; i < close; ++i) {
        QChar c = createSql[i];
        if (!quote.isNull()) {
            cur += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
        } else if (c == u'[') {
            quote = u']';
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == u',' && depth == 0) {
            defs << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    defs << cur;
    QStringList kept;
    bool removed = false;
    static const QRegularExpression nameRe(QStringLiteral(
        "^\\s*(?:\"((?:[^\"]|\"\")*)\"|\\[([^\\]]*)\\]|`([^`]*)`|'([^']*)'|(\\S+))"));
    for (const QString& d : defs) {
        auto m = nameRe.match(d);
        QString name;
        for (int g = 1; g <= 5 && m.hasMatch(); ++g)
            if (m.capturedStart(g) >= 0) {
                name = m.captured(g);
                if (g == 1)
                    name.replace(QStringLiteral("\"\""), QStringLiteral("\""));
                break;
            }
        if (!removed && name.compare(dropped, Qt::CaseInsensitive) == 0) {
            removed = true;
            continue;
        }
        if (d.contains(dropped, Qt::CaseInsensitive) &&
            QRegularExpression(QStringLiteral("^\\s*(CONSTRAINT|PRIMARY|UNIQUE|FOREIGN|CHECK)\\b"),
                               QRegularExpression::CaseInsensitiveOption)
                .match(d)
                .hasMatch())
            throw DataError(QStringLiteral("Cannot delete a field that is part of an index or is "
                                           "needed by the system (%1).")
                                .arg(dropped));
        kept << d.trimmed();
    }
    if (!removed)
        throw DataError(QStringLiteral("The table '%1' cannot be rebuilt.").arg(table));
    const QString temp = QStringLiteral("kx_rebuild_") + info->name;
    QStringList keepCols;
    for (const auto& c : info->columns)
        if (c.name != dropped)
            keepCols << q(c.name);
    QStringList indexSql;
    for (const auto& row : queryRows(db_,
                                     QStringLiteral("SELECT sql FROM sqlite_master WHERE "
                                                    "type IN ('index','trigger') AND tbl_name = "
                                                    "? AND sql IS NOT NULL"),
                                     {info->name}))
        indexSql << row[0].toString();
    bool outer = !db_->inTransaction();
    db_->exec(outer ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SAVEPOINT kx_rebuild"));
    try {
        db_->exec(QStringLiteral("PRAGMA legacy_alter_table = ON"));
        db_->exec(
            QStringLiteral("CREATE TABLE %1 (%2)").arg(q(temp), kept.join(QStringLiteral(", "))));
        db_->exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                      .arg(q(temp), keepCols.join(u','), q(info->name)));
        db_->exec(QStringLiteral("DROP TABLE %1").arg(q(info->name)));
        db_->exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(q(temp), q(info->name)));
        for (const QString& s : indexSql)
            db_->exec(s);
        db_->exec(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
        db_->exec(outer ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE kx_rebuild"));
    } catch (...) {
        try {
            if (outer)
                db_->exec(QStringLiteral("ROLLBACK"));
            else
                db_->exec(QStringLiteral("ROLLBACK TO kx_rebuild; RELEASE kx_rebuild"));
            db_->exec(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
        } catch (...) {
        }
        throw;
    }
}

void JetSession::dropIndex(const QString& table, const QString& index) {
    auto info = tableInfo(db_, table);
    if (!info)
        throw DataError(QStringLiteral("The Microsoft Jet database engine cannot find the input "
                                       "table or query '%1'.")
                            .arg(table));
    for (const auto& ix : indexesOf(db_, *info))
        if (ix.name.compare(index, Qt::CaseInsensitive) == 0 && !ix.storedName.isEmpty() &&
            !ix.storedName.startsWith(QStringLiteral("sqlite_autoindex"))) {
            db_->exec(QStringLiteral("DROP INDEX %1").arg(q(ix.storedName)));
            return;
        }
    throw DataError(QStringLiteral("Cannot find index '%1' on table '%2'.").arg(index, table));
}

void JetSession::beginTransaction() {
    db_->exec(QStringLiteral("BEGIN"));
}
void JetSession::commit() {
    db_->exec(QStringLiteral("COMMIT"));
}
void JetSession::rollback() {
    db_->exec(QStringLiteral("ROLLBACK"));
}

} // namespace kx::data
