/*
 * Translates Jet SQL text into SQLite SQL, and into JetStatement instructions that the session
 * carries out itself. translateJetSql tokenizes the whole text, splits it at semicolon tokens and
 * hands each statement's tokens to a Statement. A PARAMETERS statement is not emitted; its names
 * turn matching references in the next statement into numbered placeholders. Statement rewrites by
 * changing each token's out, prefix and suffix, never the token list, and the output is the
 * concatenation of those three. translate recognises the forms the session handles specially,
 * rewrites types, names, literals, functions and TOP, and reports constructs it refuses.
 */
#include "platform/data/jet/JetSql.h"

#include "platform/data/jet/JetExpressions.h"
#include "platform/data/jet/JetTokens.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <cstdio>
#include <vector>

namespace kx::data {

// Embedded quotes are doubled, so a"b becomes "a""b".
QString quoteSqlName(const QString& name) {
    QString n = name;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

// A stored index name records its table and whether it stands for a primary key: table T with
// index PK gives T!PK when primary, and T.PK otherwise.
QString storedIndexName(const QString& table, const QString& index, bool primary) {
    return table + (primary ? u'!' : u'.') + index;
}

// Inverse of storedIndexName for a known table, matched case-insensitively. The stored name must
// be longer than the table name plus its separator, so T. alone yields false.
bool parseStoredIndexName(const QString& stored, const QString& table, QString* index,
                          bool* primary) {
    if (stored.size() <= table.size() + 1 || !stored.startsWith(table, Qt::CaseInsensitive))
        return false;
    QChar sep = stored[table.size()];
    if (sep != u'.' && sep != u'!')
        return false;
    *index = stored.mid(table.size() + 1);
    *primary = sep == u'!';
    return true;
}

// Fixed-width YYYY-MM-DD hh:mm:ss text, with .mmm appended only when the milliseconds are
// non-zero. The 40-byte buffer holds the longest form, 23 characters.
QString jetDateTimeText(const QDateTime& dt) {
    QDate d = dt.date();
    QTime t = dt.time();
    char buf[40];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(),
                          d.day(), t.hour(), t.minute(), t.second());
    if (t.msec())
        n += std::snprintf(buf + n, sizeof buf - std::size_t(n), ".%03d", t.msec());
    return QString::fromLatin1(buf, n);
}

namespace {

using namespace jet;

// Turns the body of a #...# literal into quoted SQLite text, or gives empty text when it is not a
// date Jet would read. The date part and the time part are each optional, but at least one is
// required. The date's separator must be the same in both places. A time alone is put on
// 1899-12-30, so #14:30# becomes '1899-12-30 14:30:00'.
QString parseJetDate(const QString& body) {
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(?:(\d{1,4})([-/.])(\d{1,2})\2(\d{1,4}))?\s*(?:(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([AaPp][Mm])?)?\s*$)"));
    auto m = re.match(body);
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(5).isEmpty()))
        return {};
    QDate date(1899, 12, 30);
    if (!m.captured(1).isEmpty()) {
        int a = m.captured(1).toInt(), b = m.captured(3).toInt(), c = m.captured(4).toInt();
        int y, mo, d;
        if (m.captured(1).size() == 4) { // ISO order
            y = a;
            mo = b;
            d = c;
        } else { // Jet reads literals in US order
            mo = a;
            d = b;
            y = c;
            if (m.captured(4).size() <= 2)
                y += y < 30 ? 2000 : 1900;
        }
        date = QDate(y, mo, d);
        if (!date.isValid())
            return {};
    }
    QTime time(0, 0);
    if (!m.captured(5).isEmpty()) {
        int h = m.captured(5).toInt();
        QString ampm = m.captured(8).toUpper();
        if (!ampm.isEmpty()) {
            if (h < 1 || h > 12)
                return {};
            // 12-hour clock: 12 AM becomes 0, 12 PM stays 12, and 1 PM becomes 13. With AM/PM, an
            // hour outside 1..12 rejects the literal.
            h = (h % 12) + (ampm == u"PM" ? 12 : 0);
        }
        time = QTime(h, m.captured(6).toInt(), m.captured(7).toInt());
        if (!time.isValid())
            return {};
    }
    return u'\'' + jetDateTimeText(makeDateTime(date, time)) + u'\'';
}

// Upper-case names of the Jet functions that general() renames to kx_<name> when called. A name
// missing from this set reaches SQLite unchanged.
const QSet<QString>& jetFunctions() {
    static const QSet<QString> names = {
        QStringLiteral("NOW"),
        QStringLiteral("DATE"),
        QStringLiteral("TIME"),
        QStringLiteral("YEAR"),
        QStringLiteral("MONTH"),
        QStringLiteral("DAY"),
        QStringLiteral("HOUR"),
        QStringLiteral("MINUTE"),
        QStringLiteral("SECOND"),
        QStringLiteral("DATEADD"),
        QStringLiteral("DATEDIFF"),
        QStringLiteral("DATESERIAL"),
        QStringLiteral("FORMAT"),
        QStringLiteral("IIF"),
        QStringLiteral("NZ"),
        QStringLiteral("LEN"),
        QStringLiteral("LEFT"),
        QStringLiteral("RIGHT"),
        QStringLiteral("MID"),
        QStringLiteral("INSTR"),
        QStringLiteral("UCASE"),
        QStringLiteral("LCASE"),
        QStringLiteral("TRIM"),
        QStringLiteral("LTRIM"),
        QStringLiteral("RTRIM"),
        QStringLiteral("VAL"),
        QStringLiteral("CSTR"),
        QStringLiteral("CLNG"),
        QStringLiteral("CINT"),
        QStringLiteral("CDBL"),
        QStringLiteral("CCUR"),
        QStringLiteral("CBOOL"),
        QStringLiteral("CDATE"),
        QStringLiteral("INT"),
        QStringLiteral("FIX"),
        QStringLiteral("ROUND"),
        QStringLiteral("ISNULL"),
        QStringLiteral("SGN"),
        QStringLiteral("SPACE"),
        // VBA functions of the expression service (JetVbaFunctions.cpp)
        QStringLiteral("ASC"),
        QStringLiteral("ASCW"),
        QStringLiteral("CHR"),
        QStringLiteral("CHRW"),
        QStringLiteral("INSTRREV"),
        QStringLiteral("STRCOMP"),
        QStringLiteral("STRCONV"),
        QStringLiteral("STRREVERSE"),
        QStringLiteral("REPLACE"),
        QStringLiteral("STRING"),
        QStringLiteral("CBYTE"),
        QStringLiteral("CSNG"),
        QStringLiteral("CDEC"),
        QStringLiteral("CVAR"),
        QStringLiteral("STR"),
        QStringLiteral("HEX"),
        QStringLiteral("OCT"),
        QStringLiteral("ISNUMERIC"),
        QStringLiteral("ISDATE"),
        QStringLiteral("VARTYPE"),
        QStringLiteral("TYPENAME"),
        QStringLiteral("TIMESERIAL"),
        QStringLiteral("DATEVALUE"),
        QStringLiteral("TIMEVALUE"),
        QStringLiteral("DATEPART"),
        QStringLiteral("WEEKDAY"),
        QStringLiteral("WEEKDAYNAME"),
        QStringLiteral("MONTHNAME"),
        QStringLiteral("ABS"),
        QStringLiteral("ATN"),
        QStringLiteral("COS"),
        QStringLiteral("SIN"),
        QStringLiteral("TAN"),
        QStringLiteral("EXP"),
        QStringLiteral("LOG"),
        QStringLiteral("SQR"),
        QStringLiteral("RND"),
        QStringLiteral("CHOOSE"),
        QStringLiteral("SWITCH"),
        // aggregates (JetAggregates.cpp)
        QStringLiteral("FIRST"),
        QStringLiteral("LAST"),
        QStringLiteral("STDEV"),
        QStringLiteral("STDEVP"),
        QStringLiteral("VAR"),
        QStringLiteral("VARP"),
    };
    return names;
}

// Jet column type word (upper case) and its arguments -> the declared type
// SQLite stores. Empty when the word is not a Jet type.
QString mapType(const QString& w, const QString& args) {
    // Every counter spelling maps to the rowid alias. columnDef and translate recognise a counter
    // by this INTEGER PRIMARY KEY prefix.
    if (w == u"COUNTER" || w == u"AUTOINCREMENT" || w == u"AUTOINC" || w == u"IDENTITY")
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    if (w == u"CURRENCY" || w == u"MONEY")
        return QStringLiteral("CURRENCY");
    if (w == u"LONGBINARY" || w == u"OLEOBJECT" || w == u"GENERAL" || w == u"IMAGE" ||
        w == u"LONGBLOB")
        return QStringLiteral("BLOB");
    if (w == u"BIT" || w == u"YESNO" || w == u"LOGICAL" || w == u"LOGICAL1" || w == u"BOOLEAN")
        return QStringLiteral("BIT");
    if (w == u"LONG" || w == u"INT" || w == u"INTEGER" || w == u"INTEGER4")
        return QStringLiteral("INTEGER");
    if (w == u"SHORT" || w == u"SMALLINT" || w == u"INTEGER2")
        return QStringLiteral("SMALLINT");
    if (w == u"BYTE" || w == u"INTEGER1" || w == u"TINYINT")
        return QStringLiteral("TINYINT");
    if (w == u"DOUBLE" || w == u"FLOAT" || w == u"FLOAT8" || w == u"NUMBER")
        return QStringLiteral("DOUBLE");
    if (w == u"SINGLE" || w == u"REAL" || w == u"FLOAT4" || w == u"IEEESINGLE")
        return QStringLiteral("REAL");
    if (w == u"DATETIME" || w == u"DATE" || w == u"TIME" || w == u"TIMESTAMP")
        return QStringLiteral("DATETIME");
    // TEXT without a size stays unbounded TEXT; any other text word without a size gets 255. A
    // given size is kept, so TEXT(50) becomes VARCHAR(50) COLLATE NOCASE.
    if (w == u"TEXT" || w == u"VARCHAR" || w == u"CHAR" || w == u"CHARACTER" || w == u"STRING" ||
        w == u"ALPHANUMERIC" || w == u"NVARCHAR" || w == u"NCHAR" || w == u"VARCHAR2") {
        // Jet compares texts without regard to case.
        if (args.isEmpty())
            return w == u"TEXT" ? QStringLiteral("TEXT COLLATE NOCASE")
                                : QStringLiteral("VARCHAR(255) COLLATE NOCASE");
        return QStringLiteral("VARCHAR") + args + QStringLiteral(" COLLATE NOCASE");
    }
    if (w == u"MEMO" || w == u"LONGTEXT" || w == u"LONGCHAR" || w == u"NOTE" || w == u"NTEXT")
        return QStringLiteral("TEXT COLLATE NOCASE");
    if (w == u"BINARY" || w == u"VARBINARY")
        return QStringLiteral("VARBINARY") + (args.isEmpty() ? QStringLiteral("(255)") : args);
    if (w == u"GUID" || w == u"UNIQUEIDENTIFIER")
        return QStringLiteral("GUID");
    if (w == u"DECIMAL" || w == u"NUMERIC" || w == u"DEC")
        return QStringLiteral("NUMERIC") + args;
    return {};
}

// Holds one statement's tokens and the rewriting state for them. translate and its helpers write
// into the tokens and into the key and counter fields, so each Statement is translated once.
class Statement {
public:
    // sig lists the positions of the significant tokens. Every k in the rest of the class is an
    // index into sig, not into t, so tok(k) and text(k) skip whitespace and comments.
    explicit Statement(std::vector<Tok> toks) : t(std::move(toks)) {
        for (std::size_t i = 0; i < t.size(); ++i)
            if (t[i].type != T::Space && t[i].type != T::Comment)
                sig.push_back(int(i));
    }

    // For "PARAMETERS name type, ...": the names in *names, true.
    bool declaresParameters(QStringList* names) {
        if (up(0) != u"PARAMETERS")
            return false;
        names->clear();
        // After each name, the rest of the item, including a parenthesised size, is skipped up to
        // the next comma. So "PARAMETERS a Text(50), b Long" gives a and b.
        int k = 1;
        while (k < int(sig.size())) {
            if (isNameTok(tok(k)))
                *names << nameOf(tok(k));
            while (k < int(sig.size()) && text(k) != u",")
                k = text(k) == u"(" ? closing(k) + 1 : k + 1;
            ++k;
        }
        return true;
    }

    // References to declared parameters become ?1, ?2, ... in declaration
    // order, which is the order their values are bound in.
    void useParameters(const QStringList& names) {
        if (names.isEmpty())
            return;
        // A name is left alone after a dot (a qualified column) or before a parenthesis (a
        // function call). Example: after PARAMETERS Start Date, Stop Date; every Stop in the body
        // becomes ?2, wherever it appears.
        for (int k = 0; k < int(sig.size()); ++k) {
            Tok& x = tok(k);
            if (!isNameTok(x) || text(k - 1) == u"." || text(k + 1) == u"(")
                continue;
            const QString name = nameOf(x);
            int at = 0;
            while (at < names.size() && names[at].compare(name, Qt::CaseInsensitive) != 0)
                ++at;
            if (at == names.size())
                continue;
            x.type = T::Op; // a parameter to the expression rewriting
            x.text = QStringLiteral("?");
            // With numbered placeholders, a parameter written several times still binds a single
            // value.
            x.out = QStringLiteral("?%1").arg(at + 1);
        }
    }

    // The order of steps matters. Forms the session runs itself are recognised before anything is
    // rewritten, and refused constructs are caught before SELECT INTO is taken apart. general()
    // runs after the statement-specific rewrites because it skips tokens whose out already differs
    // from their text.
    JetStatement translate() {
        JetStatement st;
        if (sig.empty())
            return st;
        QString k0 = up(0), k1 = up(1), k2 = up(2);
        // Only ALTER TABLE t DROP [COLUMN] c with nothing after the name becomes DropColumn; every
        // other DROP form falls through to SQLite.
        if (k0 == u"ALTER" && k1 == u"TABLE" && sig.size() >= 5 && up(3) == u"DROP" &&
            up(4) != u"CONSTRAINT") {
            int c = up(4) == u"COLUMN" ? 5 : 4;
            if (c < int(sig.size()) && isNameTok(tok(c)) && c + 1 == int(sig.size())) {
                st.kind = JetStatement::Kind::DropColumn;
                st.table = nameOf(tok(2));
                st.name = nameOf(tok(c));
                return st;
            }
        }
        // Matches exactly DROP INDEX name ON table, which is five significant tokens.
        if (k0 == u"DROP" && k1 == u"INDEX" && sig.size() == 5 && up(3) == u"ON") {
            st.kind = JetStatement::Kind::DropIndex;
            st.name = nameOf(tok(2));
            st.table = nameOf(tok(4));
            return st;
        }
        if (savedQuery(st))
            return st;
        const QString unsupported = unsupportedConstruct();
        if (!unsupported.isEmpty()) {
            st.kind = JetStatement::Kind::Refused;
            st.name = unsupported;
            return st;
        }
        // INTO and the table name are blanked, so st.sql becomes a plain SELECT; the session
        // passes it and the table to jetSelectInto.
        if (const int into = selectInto(); into > 0) {
            st.kind = JetStatement::Kind::SelectInto;
            st.table = nameOf(tok(into + 1));
            erase(into, into + 1);
        }
        if (k0 == u"ALTER" && k1 == u"TABLE" && up(3) == u"ALTER" && sig.size() > 6) {
            // ALTER TABLE t ALTER [COLUMN] c type ...: the engine rebuilds the table.
            const int c = up(4) == u"COLUMN" ? 5 : 4;
            st.kind = JetStatement::Kind::AlterColumn;
            st.table = nameOf(tok(2));
            st.name = nameOf(tok(c));
            columnDef(c, int(sig.size()));
            general();
            // A target type that maps to a counter is refused rather than handed to the rebuild.
            if (mapType(up(c + 1), QString()).startsWith(u"INTEGER PRIMARY KEY")) {
                st.kind = JetStatement::Kind::Refused;
                st.name = QStringLiteral("Changing a field to COUNTER");
                return st;
            }
            // st.sql keeps only the new type and what follows it. For example, ALTER TABLE t ALTER
            // COLUMN c TEXT(20) NOT NULL gives VARCHAR(20) COLLATE NOCASE NOT NULL.
            for (std::size_t i = std::size_t(sig[std::size_t(c + 1)]); i < t.size(); ++i)
                st.sql += t[i].prefix + t[i].out + t[i].suffix;
            st.sql = st.sql.trimmed();
            return st;
        }
        // DELETE * FROM t loses the *, which SQLite does not accept; the other branches rewrite
        // DDL in place.
        if (k0 == u"CREATE" && k1 == u"TABLE")
            createTable();
        else if (k0 == u"ALTER" && k1 == u"TABLE" && up(3) == u"ADD" && up(4) != u"CONSTRAINT" &&
                 up(4) != u"PRIMARY" && up(4) != u"UNIQUE" && up(4) != u"FOREIGN")
            columnDef(up(4) == u"COLUMN" ? 5 : 4, int(sig.size()));
        else if (k0 == u"CREATE" && (k1 == u"INDEX" || (k1 == u"UNIQUE" && k2 == u"INDEX")))
            createIndex(k1 == u"UNIQUE");
        else if (k0 == u"DELETE" && sig.size() > 1 && tok(1).text == u"*")
            erase(1, 1);
        // Expressions are rewritten only in data statements, and in a statement opening with a
        // parenthesis, never in DDL.
        if (k0 == u"SELECT" || k0 == u"INSERT" || k0 == u"UPDATE" || k0 == u"DELETE" ||
            k0 == u"TRANSFORM" || text(0) == u"(")
            rewriteExpressions(t, sig);
        general();
        // A TRANSFORM returns its split parts instead of st.sql; the session builds the SQL from
        // them.
        if (k0 == u"TRANSFORM") {
            crosstab(st);
            return st;
        }
        if (!refused_.isEmpty()) {
            st.kind = JetStatement::Kind::Refused;
            st.name = refused_;
            return st;
        }
        // Each token's full output is joined, spaces and comments included, so the SQL keeps its
        // original layout apart from what was rewritten or blanked.
        for (auto& x : t)
            st.sql += x.prefix + x.out + x.suffix;
        st.sql = st.sql.trimmed();
        return st;
    }

private:
    std::vector<Tok> t;
    std::vector<int> sig;
    // CREATE TABLE: the counter's numbering and a primary key on other columns.
    bool counter_ = false;
    // Set by counterArgs from COUNTER(seed, step); both stay 1 when no arguments are given.
    qint64 seed_ = 1, step_ = 1;
    QStringList keyColumns_;
    // Replaced by a CONSTRAINT name when the key clause has one.
    QString keyName_ = QStringLiteral("PrimaryKey");
    std::vector<std::pair<int, int>> keyRanges_; // sig tokens [first, end) to drop
    std::vector<int> keyNotNull_;                // column name tokens
    // Set by refuse(). When non-empty, translate reports the statement as Refused.
    QString refused_;

    // The statement is not run; the engine reports what is not supported.
    void refuse(const QString& construct) { refused_ = construct; }

    // k is a sig index with no range check, unlike up and text, which return empty text when out
    // of range.
    Tok& tok(int k) { return t[std::size_t(sig[std::size_t(k)])]; }
    // Only word tokens have an upper-case form; names, numbers and operators give empty text.
    QString up(int k) {
        if (k < 0 || k >= int(sig.size()))
            return {};
        const Tok& x = tok(k);
        return x.type == T::Word ? x.text.toUpper() : QString();
    }
    QString text(int k) { return k >= 0 && k < int(sig.size()) ? tok(k).text : QString(); }
    // Index of the sig token closing the parenthesis opened at k.
    int closing(int k) {
        // When the parenthesis is never closed, the last sig index is returned, so callers still
        // get a bound inside the statement.
        int depth = 0;
        for (int j = k; j < int(sig.size()); ++j) {
            if (text(j) == u"(")
                ++depth;
            else if (text(j) == u")" && --depth == 0)
                return j;
        }
        return int(sig.size()) - 1;
    }
    // Clears sig tokens [from, to], the spaces between and, with trailing, one after.
    void erase(int from, int to, bool trailing = true) {
        // Only out is cleared, so prefix and suffix text attached to an erased token survives.
        // Example: erase(k, k+1) on TOP 5 blanks TOP, the space, 5 and the space after it.
        std::size_t i = std::size_t(sig[std::size_t(from)]);
        for (; i <= std::size_t(sig[std::size_t(to)]); ++i)
            t[i].out.clear();
        if (trailing && i < t.size() && t[i].type == T::Space)
            t[i].out.clear();
    }

    // Splits the column list at top-level commas. Each piece is either a PRIMARY KEY table
    // constraint, which is noted, or a column definition, which is rewritten in place. The counter
    // and key state gathered on the way then decides what is appended after the closing
    // parenthesis.
    void createTable() {
        int open = -1;
        for (int k = 2; k < int(sig.size()); ++k)
            if (text(k) == u"(") {
                open = k;
                break;
            }
        if (open < 0)
            return;
        int close = closing(open);
        int start = open + 1, depth = 0;
        for (int k = start; k <= close; ++k) {
            QString x = text(k);
            if (x == u"(")
                ++depth;
            else if (x == u")")
                --depth;
            // The close check flushes the last piece, which has no comma after it.
            if ((x == u"," && depth == 0) || k == close) {
                if (!tableKey(start, k))
                    columnDef(start, k);
                start = k + 1;
            }
        }
        // The table name is the token just before the opening parenthesis.
        const QString table = nameOf(tok(open - 1));
        if (counter_ && step_ != 1) {
            refuse(QStringLiteral("A COUNTER or AUTOINCREMENT increment other than 1"));
            return;
        }
        QString after;
        if (counter_ && !keyColumns_.isEmpty()) {
            // The counter must stay SQLite's rowid to count; the primary key on
            // other columns is kept by a unique index reported as primary.
            for (const auto& [b, e] : keyRanges_) {
                // Each noted key clause is blanked together with its comma and the space before
                // it. So (ID COUNTER, Code TEXT, PRIMARY KEY (Code)) becomes (ID INTEGER PRIMARY
                // KEY AUTOINCREMENT, Code TEXT COLLATE NOCASE), followed by the unique index.
                erase(b, e - 1, false);
                std::size_t before = std::size_t(sig[std::size_t(b)]);
                if (before > 0 && t[before - 1].type == T::Space)
                    t[before - 1].out.clear();
            }
            // Columns that carried an inline PRIMARY KEY get NOT NULL after their type, because a
            // unique index alone lets NULLs in.
            for (int k : keyNotNull_)
                tok(k).suffix += QStringLiteral(" NOT NULL");
            QStringList cols;
            for (const QString& c : keyColumns_)
                cols << quoteSqlName(c);
            // The index name takes the primary form of storedIndexName (table!key), so
            // parseStoredIndexName reports it as primary.
            after += QStringLiteral("; CREATE UNIQUE INDEX %1 ON %2 (%3)")
                         .arg(quoteSqlName(storedIndexName(table, keyName_, true)),
                              quoteSqlName(table), cols.join(QStringLiteral(", ")));
        }
        // SQLite's next AUTOINCREMENT value is one above the recorded seq, so a seq of seed - 1
        // makes COUNTER(100, 1) start at 100.
        if (counter_ && seed_ != 1)
            after += QStringLiteral("; INSERT INTO sqlite_sequence (name, seq) VALUES (%1, %2)")
                         .arg(u'\'' + QString(table).replace(u'\'', QStringLiteral("''")) + u'\'')
                         .arg(seed_ - 1);
        // The extra statements ride on the last token's suffix. They follow the CREATE TABLE in
        // the same text and are run one after another through the statement tail.
        tok(int(sig.size()) - 1).suffix += after;
    }

    // A table constraint "[CONSTRAINT name] PRIMARY KEY (columns)" in [b, e):
    // noted for createTable; true when [b, e) is one.
    bool tableKey(int b, int e) {
        int k = b;
        QString name = QStringLiteral("PrimaryKey");
        // With CONSTRAINT name, PRIMARY must stand two tokens further on, and that name replaces
        // PrimaryKey.
        if (up(k) == u"CONSTRAINT" && k + 1 < e) {
            name = nameOf(tok(k + 1));
            k += 2;
        }
        if (up(k) != u"PRIMARY" || up(k + 1) != u"KEY" || text(k + 2) != u"(")
            return false;
        const int close = closing(k + 2);
        for (int j = k + 3; j < close; ++j)
            if (isNameTok(tok(j)))
                keyColumns_ << nameOf(tok(j));
        keyName_ = name;
        // With a comma beside it, so that the list stays well formed.
        if (text(b - 1) == u",")
            keyRanges_.push_back({b - 1, e});
        else if (text(e) == u",")
            keyRanges_.push_back({b, e + 1});
        return true;
    }

    // One column definition in sig tokens [b, e).
    void columnDef(int b, int e) {
        if (b + 1 >= e)
            return;
        static const QSet<QString> constraints = {
            QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"), QStringLiteral("UNIQUE"),
            QStringLiteral("FOREIGN"),    QStringLiteral("CHECK"),   QStringLiteral("KEY"),
            QStringLiteral("INDEX")};
        if (constraints.contains(up(b)) || !isNameTok(tok(b)))
            return;
        int k = b + 1;
        if (tok(k).type != T::Word)
            return;
        QString word = up(k);
        int last = k;
        QString args;
        if (k + 1 < e && text(k + 1) == u"(") {
            last = closing(k + 1);
            for (int j = k + 1; j <= last; ++j)
                args += text(j);
        }
        QString mapped = mapType(word, args);
        // Keeps general() from ever treating the type word as a function call, even an unmapped
        // type followed by a parenthesis.
        tok(k).typePos = true;
        bool counter = mapped.startsWith(u"INTEGER PRIMARY KEY");
        if (!mapped.isEmpty()) {
            erase(k, last, false);
            if (counter) {
                counter_ = true;
                counterArgs(k + 1, last);
                args.clear();
            }
            tok(k).out = mapped;
        }
        // Walks the rest of the definition. A non-counter column's PRIMARY KEY is noted like a
        // table key, while a counter's redundant PRIMARY KEY and any WITH COMPRESSION are dropped.
        // These notes take effect only when the table also has a counter; otherwise the PRIMARY
        // KEY stays as written.
        for (int j = last + 1; j < e; ++j) {
            QString w = up(j);
            // key is where PRIMARY would stand: two tokens further on after CONSTRAINT name.
            const int key = w == u"CONSTRAINT" ? j + 2 : j;
            if (!counter && up(key) == u"PRIMARY" && up(key + 1) == u"KEY") {
                keyColumns_ << nameOf(tok(b));
                if (w == u"CONSTRAINT")
                    keyName_ = nameOf(tok(j + 1));
                keyRanges_.push_back({j, key + 2});
                // last is the type's final token, where createTable appends NOT NULL.
                keyNotNull_.push_back(last);
                j = key + 1;
                continue;
            }
            if ((counter && w == u"PRIMARY" && up(j + 1) == u"KEY") ||
                (w == u"WITH" && (up(j + 1) == u"COMPRESSION" || up(j + 1) == u"COMP"))) {
                erase(j, j + 1, false);
                std::size_t before = std::size_t(sig[std::size_t(j)]);
                if (before > 0 && t[before - 1].type == T::Space)
                    t[before - 1].out.clear();
                ++j;
            } else if (w == u"DEFAULT" && j + 1 < e) {
                defaultValue(j + 1, e);
            }
        }
    }

    // The Jet construct this statement uses that the engine does not do, or
    // empty. Refused rather than passed on, where SQLite would run it
    // differently or fail with a message about something else.
    QString unsupportedConstruct() {
        const QString k0 = up(0), k1 = up(1);
        const int into = selectInto();
        if (into > 0 && up(into + 2) == u"IN")
            return QStringLiteral("SELECT ... INTO ... IN (another database)");
        return {};
    }

    // The Jet text of sig tokens [from, to), as written.
    QString sourceOf(int from, int to) {
        QString out;
        if (from >= to)
            return out;
        for (int i = sig[std::size_t(from)]; i <= sig[std::size_t(to - 1)]; ++i)
            out += t[std::size_t(i)].text;
        return out.trimmed();
    }

    // CREATE PROCEDURE, DROP PROCEDURE and EXECUTE: true when st is one.
    bool savedQuery(JetStatement& st) {
        const QString k0 = up(0), k1 = up(1);
        const int n = int(sig.size());
        const bool proc = k1 == u"PROCEDURE" || k1 == u"PROC";
        // For CREATE PROCEDURE name [(params)] AS statement, parts[0] is the parameter list inside
        // the parentheses and parts[1] the statement, both as written.
        if (k0 == u"CREATE" && proc && n > 3 && isNameTok(tok(2))) {
            st.kind = JetStatement::Kind::CreateProcedure;
            st.name = nameOf(tok(2));
            int as = 3;
            QString params;
            if (text(3) == u"(") {
                const int close = closing(3);
                params = sourceOf(4, close);
                as = close + 1;
            }
            if (up(as) != u"AS" || as + 1 >= n) {
                st.kind = JetStatement::Kind::Refused;
                st.name = QStringLiteral("CREATE PROCEDURE without AS and a statement");
                return true;
            }
            st.parts << params << sourceOf(as + 1, n);
            return true;
        }
        if (k0 == u"DROP" && proc && n == 3 && isNameTok(tok(2))) {
            st.kind = JetStatement::Kind::DropProcedure;
            st.name = nameOf(tok(2));
            return true;
        }
        // general() runs first so the arguments are already in SQLite form; they are then split at
        // top-level commas. Example: EXEC Q 1, "a" & "b" gives the arguments 1 and 'a' || 'b'.
        if ((k0 == u"EXECUTE" || k0 == u"EXEC") && n > 1 && isNameTok(tok(1))) {
            st.kind = JetStatement::Kind::Execute;
            st.name = nameOf(tok(1));
            general();
            int item = 2, depth = 0;
            // k runs one step past the end so the last argument is flushed; empty items between
            // commas are skipped.
            for (int k = 2; k <= n; ++k) {
                if (k < n && text(k) == u"(")
                    ++depth;
                else if (k < n && text(k) == u")")
                    --depth;
                else if (k == n || (text(k) == u"," && depth == 0)) {
                    if (k > item)
                        st.parts << textOf(item, k);
                    item = k + 1;
                }
            }
            return true;
        }
        return false;
    }

    // The translated text of sig tokens [from, to).
    QString textOf(int from, int to) {
        QString out;
        if (from >= to)
            return out;
        for (int i = sig[std::size_t(from)]; i <= sig[std::size_t(to - 1)]; ++i)
            out += t[std::size_t(i)].prefix + t[std::size_t(i)].out + t[std::size_t(i)].suffix;
        return out.trimmed();
    }

    // The first sig index at depth 0 in [from, to) of word w, or to.
    int find(int from, int to, const char16_t* w) {
        int depth = 0;
        for (int k = from; k < to; ++k) {
            if (text(k) == u"(")
                ++depth;
            else if (text(k) == u")")
                --depth;
            else if (depth == 0 && up(k) == w)
                return k;
        }
        return to;
    }

    // TRANSFORM aggregate(arg) SELECT ... PIVOT expression [IN (values)].
    void crosstab(JetStatement& st) {
        const int n = int(sig.size());
        const int select = find(1, n, u"SELECT"), pivot = find(select, n, u"PIVOT");
        if (select == n || pivot == n || select < 4 || text(2) != u"(" ||
            closing(2) != select - 1) {
            st.kind = JetStatement::Kind::Refused;
            st.name = QStringLiteral("A TRANSFORM other than one aggregate of a SELECT with PIVOT");
            return;
        }
        const int from = find(select, pivot, u"FROM");
        int tail = pivot;
        for (const char16_t* w : {u"GROUP", u"HAVING", u"ORDER"})
            tail = std::min(tail, find(from, pivot, w));
        const int in = find(pivot + 1, n, u"IN");
        st.kind = JetStatement::Kind::Crosstab;
        st.parts << textOf(select, from) << textOf(from, tail) << textOf(tail, pivot)
                 << textOf(1, 2) << textOf(3, select - 1) << textOf(pivot + 1, in);
        if (in < n && text(in + 1) == u"(") {
            const int close = closing(in + 1);
            int item = in + 2, depth = 0;
            // The closing parenthesis of the IN list flushes the last value.
            for (int k = item; k <= close; ++k) {
                if (text(k) == u"(" && k < close)
                    ++depth;
                else if (text(k) == u")" && k < close)
                    --depth;
                else if ((text(k) == u"," && depth == 0) || k == close) {
                    st.parts << textOf(item, k);
                    item = k + 1;
                }
            }
        }
    }

    // The sig index of INTO in "SELECT ... INTO table FROM", or -1.
    int selectInto() {
        // Stops at the first top-level FROM, so an INTO after it is never taken for SELECT INTO.
        if (up(0) != u"SELECT")
            return -1;
        int depth = 0;
        for (int k = 1; k + 1 < int(sig.size()); ++k) {
            if (text(k) == u"(")
                ++depth;
            else if (text(k) == u")")
                --depth;
            else if (depth == 0 && up(k) == u"INTO" && isNameTok(tok(k + 1)))
                return k;
            else if (depth == 0 && up(k) == u"FROM")
                break;
        }
        return -1;
    }

    // COUNTER(seed, step) in sig tokens (open, close].
    void counterArgs(int open, int close) {
        // The numbers inside the parentheses are read in order: COUNTER(100, 5) sets seed 100 and
        // step 5, and COUNTER(100) sets only the seed.
        if (open >= close || text(open) != u"(")
            return;
        QStringList nums;
        for (int j = open + 1; j < close; ++j)
            if (tok(j).type == T::Num)
                nums << tok(j).text;
        if (!nums.isEmpty())
            seed_ = nums[0].toLongLong();
        if (nums.size() > 1)
            step_ = nums[1].toLongLong();
    }

    // NOW(), DATE() and TIME() defaults become local-time strftime expressions, DATE() at midnight
    // and TIME() on 1899-12-30. Any other function call in a default is wrapped in parentheses,
    // which SQLite requires for a DEFAULT that is an expression rather than a literal.
    void defaultValue(int k, int e) {
        QString w = up(k);
        bool call = k + 1 < e && text(k + 1) == u"(";
        if (call && (w == u"NOW" || w == u"DATE" || w == u"TIME") && text(k + 2) == u")") {
            static const char* fmt[] = {"%Y-%m-%d %H:%M:%S", "%Y-%m-%d 00:00:00",
                                        "1899-12-30 %H:%M:%S"};
            int f = w == u"NOW" ? 0 : (w == u"DATE" ? 1 : 2);
            // Blanks the name and its two parentheses, then writes the whole expression on the
            // name token.
            erase(k, k + 2, false);
            tok(k).out = QStringLiteral("(strftime('%1','now','localtime'))")
                             .arg(QString::fromLatin1(fmt[f]));
            tok(k).typePos = true; // keeps general() from renaming it
            return;
        }
        if (call) {
            int close = closing(k + 1);
            tok(k).prefix += u'(';
            tok(close).suffix += u')';
        }
    }

    // Handles CREATE [UNIQUE] INDEX name ON table. Jet's WITH options are blanked, and PRIMARY
    // makes the index unique and gives its stored name the primary form. So CREATE INDEX PK ON T
    // (A) WITH PRIMARY becomes CREATE UNIQUE INDEX "T!PK" ON T (A).
    void createIndex(bool unique) {
        int nameK = unique ? 3 : 2;
        if (up(nameK + 1) != u"ON" || nameK + 2 >= int(sig.size()))
            return;
        QString index = nameOf(tok(nameK));
        QString table = nameOf(tok(nameK + 2));
        bool primary = false;
        for (int k = nameK + 3; k < int(sig.size()); ++k) {
            if (up(k) != u"WITH")
                continue;
            int end = k + 1;
            // Words after WITH are consumed while they are PRIMARY, DISALLOW, IGNORE or NULL; the
            // first other word ends the options.
            while (end < int(sig.size()) && tok(end).type == T::Word) {
                QString w = up(end);
                if (w == u"PRIMARY")
                    primary = true;
                else if (w != u"DISALLOW" && w != u"IGNORE" && w != u"NULL")
                    break;
                ++end;
            }
            erase(k, end - 1);
            break;
        }
        if (primary && !unique)
            tok(1).out = QStringLiteral("UNIQUE INDEX");
        tok(nameK).out = quoteSqlName(storedIndexName(table, index, primary));
    }

    // Token-level rewrites that every statement gets. Bracketed names become double-quoted,
    // double-quoted strings become single-quoted, #date# literals become quoted text and & becomes
    // ||. TRUE/FALSE, MOD and DISTINCTROW become SQLite forms, TOP becomes LIMIT, and known Jet
    // function calls become kx_ names.
    void general() {
        std::vector<int> percents;
        for (int k = 0; k < int(sig.size()); ++k) {
            Tok& x = tok(k);
            // Tokens an earlier step already rewrote are skipped, except names, strings and dates,
            // whose own branches check out == text.
            if (x.out != x.text && x.type != T::Name && x.type != T::Str && x.type != T::Date)
                continue; // already rewritten
            bool afterDot = k > 0 && text(k - 1) == u".";
            switch (x.type) {
            case T::Name:
                if (x.text.startsWith(u'[') && x.out == x.text)
                    x.out = quoteSqlName(nameOf(x));
                break;
            case T::Str:
                if (x.text.startsWith(u'"') && x.out == x.text) {
                    QString v = nameOf(x);
                    v.replace(u'\'', QStringLiteral("''"));
                    x.out = u'\'' + v + u'\'';
                }
                break;
            case T::Date:
                if (x.out == x.text) {
                    QString lit = parseJetDate(x.text.mid(1, x.text.size() - 2));
                    if (!lit.isEmpty())
                        x.out = lit;
                }
                break;
            case T::Op:
                if (x.text == u"&")
                    x.out = QStringLiteral("||");
                break;
            case T::Word: {
                if (afterDot || x.typePos)
                    break;
                QString w = x.text.toUpper();
                bool call = text(k + 1) == u"(";
                // Left$(x) is treated as Left(x) and so becomes kx_left.
                if (call && w.size() > 1 && w.endsWith(u'$')) // Left$ is Left giving text
                    w.chop(1);
                // TRUE becomes -1, Jet's value for true.
                if (!call && (w == u"TRUE" || w == u"FALSE"))
                    x.out = w == u"TRUE" ? QStringLiteral("-1") : QStringLiteral("0");
                else if (!call && w == u"MOD")
                    x.out = QStringLiteral("%");
                else if (w == u"DISTINCTROW")
                    x.out = QStringLiteral("DISTINCT");
                else if (w == u"TOP" && k + 1 < int(sig.size()) && tok(k + 1).type == T::Num &&
                         up(k + 2) != u"PERCENT")
                    top(k);
                else if (w == u"TOP" && k + 1 < int(sig.size()) && tok(k + 1).type == T::Num)
                    percents.push_back(k);
                else if (call && jetFunctions().contains(w) && !tableNamePosition(k)) {
                    // SQLite's own date(...) and time(...) take arguments; Jet's take none.
                    bool empty = text(k + 2) == u")";
                    if ((w == u"DATE" || w == u"TIME") && !empty)
                        break;
                    // TRIM with a second argument is SQLite's own trim(x, chars), which has no Jet
                    // counterpart, so it is left to SQLite.
                    if ((w == u"TRIM" || w == u"LTRIM" || w == u"RTRIM") && hasComma(k + 1))
                        break;
                    x.out = QStringLiteral("kx_") + w.toLower();
                }
                break;
            }
            default:
                break;
            }
        }
        // Subqueries come later in the text: done first, they are copied translated.
        for (auto k = percents.rbegin(); k != percents.rend(); ++k)
            topPercent(*k);
    }

    // True when the word at k names a table, as in "INSERT INTO Log (...)".
    bool tableNamePosition(int k) {
        const QString before = up(k - 1);
        // ON counts only in CREATE statements, so a function call after a join's ON is still
        // translated.
        return before == u"TABLE" || before == u"INTO" || before == u"REFERENCES" ||
               before == u"VIEW" || before == u"UPDATE" || before == u"INDEX" ||
               (before == u"ON" && up(0) == u"CREATE");
    }

    // True when the call whose parenthesis opens at open has more than one argument. Commas in
    // nested calls sit at depth 2 and do not count.
    bool hasComma(int open) {
        int close = closing(open), depth = 0;
        for (int j = open; j <= close; ++j) {
            if (text(j) == u"(")
                ++depth;
            else if (text(j) == u")")
                --depth;
            else if (text(j) == u"," && depth == 1)
                return true;
        }
        return false;
    }

    // Index of the sig token ending the SELECT whose TOP is at k: the ")"
    // closing its subquery, or the statement's end.
    int selectEnd(int k) {
        int depth = 0;
        // Starts past TOP and its number; a ) taking the depth below zero closes the enclosing
        // subquery.
        for (int j = k + 2; j < int(sig.size()); ++j) {
            if (text(j) == u"(")
                ++depth;
            else if (text(j) == u")" && --depth < 0)
                return j;
        }
        return int(sig.size());
    }

    // Inside a subquery the LIMIT becomes the prefix of its closing parenthesis; otherwise it
    // follows the statement's last token.
    void appendLimit(int end, const QString& limit) {
        if (end < int(sig.size()))
            tok(end).prefix += limit;
        else
            tok(int(sig.size()) - 1).suffix += limit;
    }

    // TOP n PERCENT: a LIMIT counting the rows of the same SELECT without its
    // ORDER BY; a part row counts as a row, as in Jet.
    void topPercent(int k) {
        int sel = k - 1;
        while (sel >= 0 && up(sel) != u"SELECT")
            --sel;
        if (sel < 0)
            return;
        // Read before erase blanks the number.
        const QString n = tok(k + 1).out;
        const int end = selectEnd(k);
        int order = end, depth = 0;
        for (int j = k + 2; j < end; ++j) {
            if (text(j) == u"(")
                ++depth;
            else if (text(j) == u")")
                --depth;
            else if (depth == 0 && up(j) == u"ORDER" && up(j + 1) == u"BY") {
                order = j;
                break;
            }
        }
        // With nothing between TOP n PERCENT and ORDER BY, there is no SELECT body to count, and
        // the TOP is left as written.
        if (order <= k + 3)
            return;
        erase(k, k + 2);
        QString inner;
        // inner runs from SELECT to just before ORDER BY, already without TOP. SELECT TOP 10
        // PERCENT * FROM T ORDER BY A counts the rows of (SELECT * FROM T). With 25 rows, 2.5 +
        // 0.9999999 casts to a LIMIT of 3.
        for (int i = sig[std::size_t(sel)]; i <= sig[std::size_t(order - 1)]; ++i)
            inner += t[std::size_t(i)].prefix + t[std::size_t(i)].out + t[std::size_t(i)].suffix;
        appendLimit(end, QStringLiteral(" LIMIT (SELECT CAST(COUNT(*) * %1 / 100.0 + 0.9999999 AS "
                                        "INTEGER) FROM (%2))")
                             .arg(n, inner.trimmed()));
    }

    // TOP n: dropped here, LIMIT n at the end of the same SELECT.
    void top(int k) {
        // SELECT TOP 5 * FROM T ORDER BY A becomes SELECT * FROM T ORDER BY A LIMIT 5. In (SELECT
        // TOP 1 x FROM U) the LIMIT goes before the closing parenthesis.
        QString n = tok(k + 1).text;
        erase(k, k + 1);
        int depth = 0, end = int(sig.size());
        for (int j = k + 2; j < int(sig.size()); ++j) {
            if (text(j) == u"(")
                ++depth;
            else if (text(j) == u")" && --depth < 0) {
                end = j;
                break;
            }
        }
        QString limit = QStringLiteral(" LIMIT ") + n;
        if (end < int(sig.size()))
            tok(end).prefix += limit;
        else
            tok(int(sig.size()) - 1).suffix += limit;
    }
};

} // namespace

// Parses a saved query's declaration by putting PARAMETERS in front, so "a Long, b Text" gives a
// and b.
QStringList jetParameterNames(const QString& declaration) {
    QStringList names;
    Statement(tokenize(QStringLiteral("PARAMETERS ") + declaration)).declaresParameters(&names);
    return names;
}

// A PARAMETERS statement's names apply only to the next statement and are then cleared. A plain
// Sql result with empty text is dropped; results of any other kind are kept even without text.
QList<JetStatement> translateJetSql(const QString& text) {
    std::vector<Tok> all = tokenize(text);
    QList<JetStatement> out;
    std::vector<Tok> cur;
    QStringList parameters; // declared by PARAMETERS for the statement after it
    auto flush = [&] {
        Statement statement(std::move(cur));
        cur.clear();
        if (statement.declaresParameters(&parameters))
            return;
        statement.useParameters(parameters);
        parameters.clear();
        JetStatement st = statement.translate();
        if (st.kind != JetStatement::Kind::Sql || !st.sql.isEmpty())
            out.append(st);
    };
    for (auto& tk : all) {
        if (tk.type == T::Semi)
            flush();
        else
            cur.push_back(std::move(tk));
    }
    // The last statement needs no trailing semicolon.
    flush();
    return out;
}

} // namespace kx::data
