/*
 * Wraps an inner Session so that only reading reaches it, and wraps each record set it returns so
 * that no edit can be made. run() refuses stored procedures and checks text commands with
 * isReadingStatement before the inner session sees them. That check uses skipBlanks to step past
 * whitespace and comments, and bareWords to reduce the text to upper-cased words found outside
 * quotes, with each ";" kept as a word. The transaction calls always throw, and capabilities()
 * clears every feature that would write. When the driver fails to parse a text command, the error
 * is thrown again with understood_ added to the message.
 */
#include "platform/data/ReadOnlySession.h"

#include "platform/data/DataError.h"

namespace kx::data {

namespace {

// The rows of the inner record set with every change refused.
class ReadOnlyRecordSet : public RecordSet {
public:
    // Takes ownership of inner; refusal is the message that every refused edit throws.
    ReadOnlyRecordSet(std::unique_ptr<RecordSet> inner, QString refusal)
        : inner_(std::move(inner)), refusal_(std::move(refusal)) {}

    CursorLocation cursorLocation() const override { return inner_->cursorLocation(); }
    const QList<Column>& columns() const override { return inner_->columns(); }
    int recordCount() const override { return inner_->recordCount(); }
    bool bof() const override { return inner_->bof(); }
    bool eof() const override { return inner_->eof(); }
    int recordNumber() const override { return inner_->recordNumber(); }
    bool moveTo(int n) override { return inner_->moveTo(n); }
    Value value(int col) const override { return inner_->value(col); }
    Value originalValue(int col) const override { return inner_->originalValue(col); }
    bool textUtf8(int col, std::string& out) const override { return inner_->textUtf8(col, out); }
    bool textView(int col, std::string_view& view) const override {
        return inner_->textView(col, view);
    }
    bool rowTextViews(std::vector<std::string_view>& views) const override {
        return inner_->rowTextViews(views);
    }
    Bookmark bookmark() const override { return inner_->bookmark(); }
    bool moveToBookmark(Bookmark b) override { return inner_->moveToBookmark(b); }
    void requery() override { inner_->requery(); }
    void resync() override { inner_->resync(); }
    void setSort(const QString& sortText) override { inner_->setSort(sortText); }
    QString sort() const override { return inner_->sort(); }
    bool canModify() const override { return false; }
    EditMode editMode() const override { return EditMode::None; }
    void addNew() override { throw DataError(refusal_); }
    void setValue(int, const Value&) override { throw DataError(refusal_); }
    void update() override { throw DataError(refusal_); }
    // Does nothing instead of throwing, because addNew and setValue always throw, so no edit can
    // ever be pending.
    void cancelUpdate() override {}
    void deleteRecord() override { throw DataError(refusal_); }

private:
    std::unique_ptr<RecordSet> inner_;
    QString refusal_;
};

// sql from position i on, past blanks and comments ("--" to the line end,
// "/* */").
qsizetype skipBlanks(const QString& sql, qsizetype i) {
    while (i < sql.size()) {
        if (sql[i].isSpace()) {
            ++i;
        } else if (sql.mid(i, 2) == u"--") {
            qsizetype end = sql.indexOf(u'\n', i);
            // A "--" comment with no newline after it uses up the rest of sql; otherwise scanning
            // goes on past the newline.
            i = end < 0 ? sql.size() : end + 1;
        } else if (sql.mid(i, 2) == u"/*") {
            qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? sql.size() : end + 2;
        } else {
            break;
        }
    }
    return i;
}

// The words of sql outside quotes, brackets and comments, upper-cased.
QStringList bareWords(const QString& sql) {
    QStringList words;
    QString word;
    auto flush = [&] {
        if (!word.isEmpty())
            words << word.toUpper();
        word.clear();
    };
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        const qsizetype next = skipBlanks(sql, i);
        if (next != i) {
            flush();
            i = next;
            continue;
        }
        // Stays a null QChar unless c opens a quoted or bracketed span.
        QChar close;
        if (c == u'\'' || c == u'"' || c == u'`')
            close = c;
        else if (c == u'[')
            close = u']';
        if (!close.isNull()) {
            flush();
            qsizetype end = sql.indexOf(close, i + 1);
            // The span is skipped whole, so an INTO or ";" inside 'a;b' or [INTO] is never seen.
            // An unclosed quote swallows the rest of sql. 'it''s' reads as two adjacent quoted
            // spans, and both are skipped.
            i = end < 0 ? sql.size() : end + 1;
            continue;
        }
        if (c.isLetterOrNumber() || c == u'_') {
            word += c;
        } else {
            flush();
            // ";" is kept as a word so that isReadingStatement can detect a second statement.
            if (c == u';')
                words << QStringLiteral(";");
        }
        ++i;
    }
    flush();
    // Trailing semicolons are dropped, so "SELECT 1;" still counts as one statement, while "SELECT
    // 1; DELETE FROM t" keeps its ";".
    while (!words.isEmpty() && words.last() == u";")
        words.removeLast();
    return words;
}

} // namespace

bool isReadingStatement(const QString& sql) {
    qsizetype i = skipBlanks(sql, 0);
    // Skips opening parentheses and any comments between them, so "(SELECT a FROM t)" is checked
    // from the S.
    while (i < sql.size() && sql[i] == u'(')
        i = skipBlanks(sql, i + 1);
    const QStringList words = bareWords(sql.mid(i));
    if (words.isEmpty() || words.first() != u"SELECT")
        return false;
    // Any bare INTO word rejects the statement, including a column named Into unless it is
    // bracketed or quoted. Any ";" left after the trimming in bareWords also rejects it.
    return !words.contains(QStringLiteral("INTO")) && !words.contains(QStringLiteral(";"));
}

ReadOnlySession::ReadOnlySession(std::shared_ptr<Session> inner, QString what, QString understood)
    : inner_(std::move(inner)), what_(std::move(what)), understood_(std::move(understood)) {}

ReadOnlySession::~ReadOnlySession() = default;

QString ReadOnlySession::providerName() const {
    return inner_->providerName();
}

QString ReadOnlySession::dbmsName() const {
    return inner_->dbmsName();
}

Capabilities ReadOnlySession::capabilities() const {
    Capabilities c = inner_->capabilities();
    c.storedProcedures = false;
    c.outputParameters = false;
    c.transactions = false;
    c.views = false;
    c.dropColumn = false;
    c.multipleStatements = false;
    c.readOnly = true;
    return c;
}

QString ReadOnlySession::readOnlyMessage() const {
    return QStringLiteral("%1 is open read-only; it cannot be changed.").arg(what_);
}

std::unique_ptr<RecordSet> ReadOnlySession::run(CommandType type, const QString& text,
                                                QList<Parameter>& params, bool wantRows,
                                                CursorLocation cursor, std::int64_t* rowsAffected) {
    // Checked first, so a procedure call never reaches the statement check or the driver.
    if (type == CommandType::StoredProcedure)
        throw DataError(QStringLiteral("%1 has no stored procedures.").arg(what_));
    // Only Text commands are screened; every other command type except StoredProcedure goes to the
    // inner session unchecked.
    if (type == CommandType::Text && !isReadingStatement(text))
        throw DataError(readOnlyMessage() + QStringLiteral(" Only SELECT statements run on it."));
    std::unique_ptr<RecordSet> rows;
    try {
        rows = inner_->run(type, text, params, wantRows, cursor, rowsAffected);
    } catch (const DataError& e) {
        // Errors from commands that are not Text, and errors whose message does not mention
        // "parse", are rethrown unchanged.
        if (type != CommandType::Text || !e.message().contains(u"parse", Qt::CaseInsensitive))
            throw;
        // Lower-cases the first letter of what_, so "The Access file 'x.mdb'" reads as "the Access
        // file 'x.mdb'" mid-sentence. The driver's sqlState and native code are kept.
        throw DataError(QStringLiteral("The driver for %1 does not understand this statement: "
                                       "it reads %2. (%3)")
                            .arg(what_.left(1).toLower() + what_.mid(1), understood_, e.message()),
                        e.sqlState(), e.nativeCode());
    }
    // A null result, when no record set came back, is passed on without a wrapper.
    if (!rows)
        return rows;
    return std::make_unique<ReadOnlyRecordSet>(std::move(rows), readOnlyMessage());
}

QList<Parameter> ReadOnlySession::procedureParameters(const QString&) {
    // Empty, since run() refuses every stored procedure.
    return {};
}

std::unique_ptr<RecordSet> ReadOnlySession::schema(SchemaKind kind,
                                                   const QList<Value>& restrictions) {
    // Schema rowsets are returned as the inner session gives them, without the read-only wrapper.
    return inner_->schema(kind, restrictions);
}

void ReadOnlySession::beginTransaction() {
    throw DataError(readOnlyMessage());
}
void ReadOnlySession::commit() {
    throw DataError(readOnlyMessage());
}
void ReadOnlySession::rollback() {
    throw DataError(readOnlyMessage());
}

} // namespace kx::data
