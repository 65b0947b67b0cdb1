// Jet's expression semantics on SQLite: a precedence parser over the tokens
// of a statement that turns the operators SQLite reads differently into calls
// of the kx_ operator functions (JetOperators.cpp).
#include "platform/data/jet/JetExpressions.h"

#include <QSet>

namespace kx::data::jet {

namespace {

// Where an expression's value goes: a condition (WHERE, ON, HAVING, WHEN)
// only needs its truth, so SQLite's own operators keep indexes usable there.
enum class Ctx { Value, Cond, Set };

// Cmp, Is, Between and In stay as SQLite writes them but may gain a collation or the -1 truth
// form. Call becomes a kx_ function. Mul and Native are left as written.
enum class Kind { None, Cmp, Is, Between, In, Like, And, Or, Call, Mul, Native };

// Describes the binary operator at a token. call is the start of the replacing function, "("
// included.
struct BinOp {
    Kind kind = Kind::None;
    int prec = 0;
    int width = 1;        // tokens of the operator
    bool negated = false; // NOT LIKE, NOT IN, NOT BETWEEN
    const char* call = nullptr;
};

// Jet's precedence, loosest first.
enum Prec {
    // A higher value binds tighter. expr parses a right operand with prec + 1, so a - b - c
    // becomes kx_sub(kx_sub(a, b), c).
    Imp = 1,
    Eqv,
    Xor,
    Or,
    And,
    Not,
    Compare,
    Concat,
    Additive,
    Modulo,
    IntDiv,
    Multiplicative,
    Negation,
    Power
};

// These words end an expression or change its context. They include the operator words so that
// primary never reads them as column names.
const QSet<QString>& clauseWords() {
    static const QSet<QString> words = {
        QStringLiteral("SELECT"),      QStringLiteral("FROM"),      QStringLiteral("WHERE"),
        QStringLiteral("GROUP"),       QStringLiteral("BY"),        QStringLiteral("HAVING"),
        QStringLiteral("ORDER"),       QStringLiteral("ASC"),       QStringLiteral("DESC"),
        QStringLiteral("AS"),          QStringLiteral("ON"),        QStringLiteral("JOIN"),
        QStringLiteral("INNER"),       QStringLiteral("LEFT"),      QStringLiteral("RIGHT"),
        QStringLiteral("OUTER"),       QStringLiteral("FULL"),      QStringLiteral("CROSS"),
        QStringLiteral("UNION"),       QStringLiteral("ALL"),       QStringLiteral("DISTINCT"),
        QStringLiteral("DISTINCTROW"), QStringLiteral("TOP"),       QStringLiteral("PERCENT"),
        QStringLiteral("INTO"),        QStringLiteral("VALUES"),    QStringLiteral("SET"),
        QStringLiteral("UPDATE"),      QStringLiteral("DELETE"),    QStringLiteral("INSERT"),
        QStringLiteral("WHEN"),        QStringLiteral("THEN"),      QStringLiteral("ELSE"),
        QStringLiteral("END"),         QStringLiteral("LIMIT"),     QStringLiteral("OFFSET"),
        QStringLiteral("WITH"),        QStringLiteral("TRANSFORM"), QStringLiteral("PIVOT"),
        QStringLiteral("PARAMETERS"),  QStringLiteral("EXCEPT"),    QStringLiteral("INTERSECT"),
        QStringLiteral("ESCAPE"),      QStringLiteral("COLLATE"),   QStringLiteral("REPLACE"),
        QStringLiteral("DEFAULT"),     QStringLiteral("AND"),       QStringLiteral("OR"),
        QStringLiteral("XOR"),         QStringLiteral("EQV"),       QStringLiteral("IMP"),
        QStringLiteral("MOD"),         QStringLiteral("LIKE"),      QStringLiteral("IS"),
        QStringLiteral("IN"),          QStringLiteral("BETWEEN"),   QStringLiteral("NOT"),
    };
    return words;
}

class Rewriter {
public:
    // sig holds indexes into toks, and every position k in this class indexes sig. close_[k] is
    // the position of the ")" that matches "(" at k, or -1 when none does. A ")" without an opener
    // is ignored.
    Rewriter(std::vector<Tok>& toks, const std::vector<int>& sig) : t_(toks), sig_(sig) {
        // Matching parentheses once, so that nesting costs no rescans.
        close_.assign(sig_.size(), -1);
        std::vector<int> open;
        for (int k = 0; k < int(sig_.size()); ++k) {
            if (text(k) == u"(") {
                open.push_back(k);
            } else if (text(k) == u")" && !open.empty()) {
                close_[std::size_t(open.back())] = k;
                open.pop_back();
            }
        }
    }

    // The whole statement starts in value context; its clause words then switch the context.
    void run() { scan(0, int(sig_.size()), Ctx::Value); }

private:
    std::vector<Tok>& t_;
    const std::vector<int>& sig_;
    std::vector<int> close_;
    // Counts the nested scan and expr calls now active; Deeper keeps it right on every return
    // path.
    int depth_ = 0;
    // Deeper nesting is left to SQLite as written (and the stack stays small).
    static constexpr int maxDepth = 150;

    struct Deeper {
        explicit Deeper(int& d) : d_(d) { ++d_; }
        ~Deeper() { --d_; }
        int& d_;
    };

    // Unlike text and up, tok does not check its range, so callers make sure k < e first.
    Tok& tok(int k) { return t_[std::size_t(sig_[std::size_t(k)])]; }
    QString text(int k) const {
        return k >= 0 && k < int(sig_.size()) ? t_[std::size_t(sig_[std::size_t(k)])].text
                                              : QString();
    }
    // Only Word tokens give text here. Names, strings, operators and positions out of range give
    // an empty string, so keyword tests fail on them.
    QString up(int k) const {
        if (k < 0 || k >= int(sig_.size()))
            return {};
        const Tok& x = t_[std::size_t(sig_[std::size_t(k)])];
        return x.type == T::Word ? x.text.toUpper() : QString();
    }
    bool isOp(int k, const char16_t* s) const {
        return k < int(sig_.size()) && tok(k).type == T::Op && tok(k).text == s;
    }
    const Tok& tok(int k) const { return t_[std::size_t(sig_[std::size_t(k)])]; }

    // NOT is in clauseWords; scan treats it separately so that it can start an expression.
    bool isKeyword(int k) const {
        const QString w = up(k);
        if (w.isEmpty() || !clauseWords().contains(w))
            return false;
        // Left(...), Right(...) and Replace(...) are functions.
        return !((w == u"LEFT" || w == u"RIGHT" || w == u"REPLACE") && text(k + 1) == u"(");
    }

    // Walks a statement or a part of one: clause words set the context, the
    // expressions between them are parsed.
    void scan(int b, int e, Ctx ctx) {
        // Past maxDepth the tokens are left as written.
        Deeper guard(depth_);
        if (depth_ > maxDepth)
            return;
        int k = b;
        bool pivot = false; // PIVOT expr IN (...): that IN is no operator
        while (k < e) {
            const QString w = up(k);
            if (isKeyword(k) && w != u"NOT") {
                // The flag holds only for the expression that directly follows PIVOT.
                pivot = w == u"PIVOT";
                // AND or OR reached here keeps the current context; this happens when expr stopped
                // before them.
                if (w == u"WHERE" || w == u"HAVING" || w == u"ON" || w == u"WHEN")
                    ctx = Ctx::Cond;
                else if (w == u"SET")
                    ctx = Ctx::Set;
                else if (w != u"AND" && w != u"OR" && w != u"NOT")
                    ctx = Ctx::Value;
                ++k;
                // Skips TOP n and an optional PERCENT, so the count is not parsed as an
                // expression.
                if (w == u"TOP" && k < e && tok(k).type == T::Num)
                    k += up(k + 1) == u"PERCENT" ? 2 : 1;
                continue;
            }
            if (text(k) == u"," || text(k) == u")") {
                ++k;
                continue;
            }
            // In SET, the target column and its "=" are skipped, so SET a = b + 1 becomes a =
            // kx_add(b, 1) rather than a comparison turned into -(...).
            if (ctx == Ctx::Set && isNameTok(tok(k))) {
                int target = qualified(k + 1, e);
                if (isOp(target, u"="))
                    k = target + 1;
            }
            bool bare = false;
            // After PIVOT the expression stops before IN (Compare + 1). IN is a clause word, so
            // scan then reads the list after it as plain expressions.
            int end = expr(k, e, pivot ? Compare + 1 : 0, ctx == Ctx::Cond ? Ctx::Cond : Ctx::Value,
                           &bare);
            pivot = false;
            // Advancing at least one token ends the loop even on tokens that no rule reads.
            k = end > k ? end : k + 1;
        }
    }

    // Past a name's ".column", "!column" and ".*" parts that start at k.
    int qualified(int k, int e) const {
        // Steps over pairs such as ".Name", "!Name" or ".*". For T.Name with k at "." it returns k
        // + 2.
        while (k + 1 < e && (isOp(k, u".") || isOp(k, u"!")) &&
               (isNameTok(tok(k + 1)) || isOp(k + 1, u"*")))
            k += 2;
        return k;
    }

    // Returns Kind::None when the token at p is no binary operator, which ends expr's operand
    // loop.
    BinOp binop(int p, int e) const {
        BinOp op;
        if (p >= e)
            return op;
        const Tok& x = tok(p);
        if (x.type == T::Op) {
            const QString& s = x.text;
            if (s == u"=" || s == u"<>" || s == u"!=" || s == u"==" || s == u"<" || s == u">" ||
                s == u"<=" || s == u">=")
                return {Kind::Cmp, Compare};
            if (s == u"&")
                return {Kind::Call, Concat, 1, false, "kx_cat("};
            if (s == u"||")
                return {Kind::Native, Concat};
            if (s == u"+")
                return {Kind::Call, Additive, 1, false, "kx_add("};
            if (s == u"-")
                return {Kind::Call, Additive, 1, false, "kx_sub("};
            if (s == u"*")
                return {Kind::Mul, Multiplicative};
            if (s == u"/")
                return {Kind::Call, Multiplicative, 1, false, "kx_div("};
            if (s == u"\\")
                return {Kind::Call, IntDiv, 1, false, "kx_idiv("};
            if (s == u"%")
                return {Kind::Native, Modulo};
            if (s == u"^")
                return {Kind::Call, Power, 1, false, "kx_pow("};
            return op;
        }
        const QString w = up(p);
        if (w == u"AND")
            return {Kind::And, And};
        if (w == u"OR")
            return {Kind::Or, Or};
        if (w == u"XOR")
            return {Kind::Call, Xor, 1, false, "kx_xor("};
        if (w == u"EQV")
            return {Kind::Call, Eqv, 1, false, "kx_eqv("};
        if (w == u"IMP")
            return {Kind::Call, Imp, 1, false, "kx_imp("};
        if (w == u"MOD")
            return {Kind::Call, Modulo, 1, false, "kx_mod("};
        if (w == u"IS")
            return {Kind::Is, Compare};
        // A NOT followed by LIKE, IN or BETWEEN forms a two-token operator; a NOT in any other
        // place is no binary operator.
        bool negated = w == u"NOT";
        const QString v = negated ? up(p + 1) : w;
        const int width = negated ? 2 : 1;
        if (v == u"LIKE")
            return {Kind::Like, Compare, width, negated};
        if (v == u"IN")
            return {Kind::In, Compare, width, negated};
        if (v == u"BETWEEN")
            return {Kind::Between, Compare, width, negated};
        return op;
    }

    // A single column reference (possibly qualified) spans [b, e).
    bool isColumn(int b, int e) const {
        // A bare or qualified name counts, and so does a double-quoted string, which SQLite can
        // read as a name. TRUE, FALSE, NULL, clause words and a trailing ".*" do not count. The
        // answer decides whether NOCASE is added.
        if (b >= e || isKeyword(b))
            return false;
        const Tok& x = tok(b);
        const QString w = up(b);
        if (x.type == T::Word && (w == u"TRUE" || w == u"FALSE" || w == u"NULL"))
            return false;
        if (x.type != T::Name && x.type != T::Word && !(x.type == T::Str && x.text[0] == u'"'))
            return false;
        return qualified(b + 1, e) == e && (e == b + 1 || !isOp(e - 1, u"*"));
    }

    // A number literal, or one with a minus sign, compares by value, so it needs no collation.
    bool isNumber(int b, int e) const {
        return (e == b + 1 && tok(b).type == T::Num) ||
               (e == b + 2 && isOp(b, u"-") && tok(b + 1).type == T::Num);
    }

    // Prefixes are prepended and suffixes appended, so a later wrap of the same span ends up
    // outside the earlier ones.
    void wrap(int b, int e, const QString& open, const QString& close) {
        tok(b).prefix = open + tok(b).prefix;
        tok(e - 1).suffix += close;
    }

    // The node [b, e) with its operator tokens [p, p + width) becomes call(lhs, rhs).
    void toCall(int b, int p, int width, int e, const char* call) {
        // a & b becomes "kx_cat(a , b)": the opening goes on a, the operator prints ",", and ")"
        // follows b. For NOT LIKE, every token after the first operator token, up to and including
        // the second, prints nothing.
        wrap(b, e, QString::fromLatin1(call), QStringLiteral(")"));
        tok(p).out = QStringLiteral(",");
        for (int j = sig_[std::size_t(p)] + 1; j <= sig_[std::size_t(p + width - 1)]; ++j)
            t_[std::size_t(j)].out.clear();
    }

    // Parses the expression at k up to e whose operators bind at least
    // minPrec; returns where it ends (k when there is none). *bare tells
    // whether the result is a truth value in SQLite's 1/0 form.
    int expr(int k, int e, int minPrec, Ctx ctx, bool* bare) {
        Deeper guard(depth_);
        *bare = false;
        if (k >= e || depth_ > maxDepth)
            return k;
        const int start = k;
        int end;
        // NOT takes a Compare-level operand, so NOT a = b AND c negates only a = b. In value
        // context it becomes kx_not(...). In a condition SQLite's NOT stays and the result is a
        // bare truth.
        if (up(k) == u"NOT") {
            bool inner = false;
            end = expr(k + 1, e, Compare, ctx, &inner);
            if (end == k + 1)
                return k;
            if (ctx == Ctx::Value) {
                tok(k).out = QStringLiteral("kx_not");
                wrap(k + 1, end, QStringLiteral("("), QStringLiteral(")"));
            } else {
                *bare = true;
            }
        } else if (isOp(k, u"-") || isOp(k, u"+")) {
            bool inner = false;
            // A sign takes a Power-level operand, so -2^2 becomes -kx_pow(2, 2); the sign token
            // itself is left as written.
            end = expr(k + 1, e, Power, Ctx::Value, &inner);
            if (end == k + 1)
                return k;
        } else {
            end = primary(k, e, ctx, bare);
            if (end == k)
                return k;
        }
        // Precedence climbing: each pass takes the next operator that binds at least minPrec and
        // extends the node [start, end).
        for (;;) {
            const BinOp op = binop(end, e);
            if (op.kind == Kind::None || op.prec < minPrec)
                break;
            const int p = end;
            const int q = p + op.width;
            bool rhsBare = false;
            int next = q;
            switch (op.kind) {
            case Kind::Is: {
                // IS [NOT] NULL takes NULL directly; otherwise the right side is parsed as an
                // expression.
                int n = up(q) == u"NOT" ? q + 1 : q;
                next = up(n) == u"NULL" ? n + 1 : expr(n, e, Compare + 1, Ctx::Value, &rhsBare);
                break;
            }
            case Kind::Between: {
                // The bounds are parsed above Compare, so the AND of BETWEEN is not read as a
                // logical AND; without that AND nothing is rewritten.
                int lo = expr(q, e, Compare + 1, Ctx::Value, &rhsBare);
                if (lo == q || up(lo) != u"AND")
                    return end;
                next = expr(lo + 1, e, Compare + 1, Ctx::Value, &rhsBare);
                if (next == lo + 1)
                    return end;
                break;
            }
            case Kind::In:
                next = inList(q, e);
                break;
            case Kind::And:
            case Kind::Or:
                // In a condition the right side of AND or OR stays a condition, so the comparisons
                // inside it keep SQLite's form.
                next = expr(q, e, op.prec + 1, ctx == Ctx::Cond ? Ctx::Cond : Ctx::Value, &rhsBare);
                break;
            default:
                next = expr(q, e, op.prec + 1, Ctx::Value, &rhsBare);
                break;
            }
            // Only end is returned, so the operator and everything after it stay as written.
            if (next == q)
                return end; // no operand: leave the rest to SQLite
            // A left side that is a bare SQLite truth (1 or 0) must become Jet's -1 or 0 before a
            // kx_ function reads it.
            const bool lhsBare = *bare;
            *bare = false;
            switch (op.kind) {
            // When neither side is a column or a number, the right side gets COLLATE NOCASE, so
            // 'a' = 'A' is true. SQLite uses an explicit collation from either operand.
            case Kind::Cmp:
                // A column on either side decides the collation; otherwise Jet's.
                if (!isColumn(start, p) && !isColumn(q, next) && !isNumber(start, p) &&
                    !isNumber(q, next))
                    wrap(q, next, QStringLiteral("("), QStringLiteral(") COLLATE NOCASE"));
                *bare = true;
                break;
            // SQLite takes the collation of BETWEEN and IN from the left operand, so that side is
            // the one wrapped.
            case Kind::Between:
            case Kind::In:
                // The left side's collation decides these.
                if (!isColumn(start, p) && !isNumber(start, p))
                    wrap(start, p, QStringLiteral("("), QStringLiteral(") COLLATE NOCASE"));
                [[fallthrough]];
            case Kind::Is:
                *bare = true;
                break;
            case Kind::Like:
                // Any pattern that SQLite would not read as Jet does becomes kx_like(lhs,
                // pattern). Negation then adds kx_not in value context or SQLite's NOT in a
                // condition. The continue skips the -1 conversion, because the result is already
                // in its final form.
                if (!nativeLike(q, next)) {
                    if (lhsBare)
                        wrap(start, p, QStringLiteral("-("), QStringLiteral(")"));
                    toCall(start, p, op.width, next, "kx_like(");
                    if (op.negated)
                        wrap(start, next,
                             ctx == Ctx::Value ? QStringLiteral("kx_not(") : QStringLiteral("NOT "),
                             ctx == Ctx::Value ? QStringLiteral(")") : QString());
                    *bare = op.negated && ctx != Ctx::Value;
                    end = next;
                    continue;
                }
                *bare = true;
                break;
            case Kind::And:
            case Kind::Or:
                // AND and OR stay native only in conditions; in values they become kx_and and
                // kx_or.
                if (ctx == Ctx::Cond) {
                    *bare = true;
                    break;
                }
                toCall(start, p, 1, next, op.kind == Kind::And ? "kx_and(" : "kx_or(");
                break;
            case Kind::Call:
                // In a condition, a = b XOR c needs this: the bare a = b becomes -(a = b) before
                // kx_xor reads it.
                if (lhsBare)
                    wrap(start, p, QStringLiteral("-("), QStringLiteral(")"));
                toCall(start, p, op.width, next, op.call);
                break;
            default:
                break;
            }
            // SELECT a = b becomes -(a = b), so True reads -1. In conditions the bare form stays,
            // and indexes remain usable.
            if (*bare && ctx == Ctx::Value) {
                // Jet's True is -1.
                wrap(start, next, QStringLiteral("-("), QStringLiteral(")"));
                *bare = false;
            }
            end = next;
        }
        return end;
    }

    // A pattern SQLite's LIKE reads as Jet does: a literal of ASCII without
    // character lists (SQLite ignores the case of ASCII letters only).
    bool nativeLike(int b, int e) const {
        // 'Sm%' qualifies; any non-ASCII character, "[" or a non-literal pattern sends the test to
        // kx_like.
        if (e != b + 1 || tok(b).type != T::Str || !tok(b).text.startsWith(u'\''))
            return false;
        for (QChar c : tok(b).text)
            if (c.unicode() > 0x7f || c == u'[')
                return false;
        return true;
    }

    // "(list)" or "(SELECT ...)" after IN, starting at k.
    int inList(int k, int e) {
        // Without "(", only a single name is accepted; otherwise k comes back and expr leaves the
        // rest to SQLite.
        if (!isOp(k, u"(")) // IN table, as SQLite allows
            return k < e && isNameTok(tok(k)) ? k + 1 : k;
        bool bare = false;
        return paren(k, e, Ctx::Value, &bare);
    }

    // The parenthesis at k: a subquery, a list or a grouped expression.
    int paren(int k, int e, Ctx ctx, bool* bare) {
        // With no matching ")" before e, the rest is scanned as statement text and the whole range
        // counts as consumed.
        const int c = close_[std::size_t(k)];
        if (c < 0 || c >= e) {
            scan(k + 1, e, ctx);
            return e;
        }
        // A subquery is scanned as a statement, so its own WHERE and ON set their contexts.
        if (up(k + 1) == u"SELECT") {
            scan(k + 1, c, Ctx::Value);
            return c + 1;
        }
        // The first item keeps ctx and bare, so (a = b) in WHERE stays a bare truth. Once a comma
        // shows a list, bare is cleared, because a list is no truth value.
        int r = expr(k + 1, c, 0, ctx, bare);
        while (r < c && text(r) == u",") {
            *bare = false;
            bool item = false;
            const int n = expr(r + 1, c, 0, Ctx::Value, &item);
            if (n == r + 1)
                break;
            r = n;
        }
        // Tokens left before ")" are scanned, so that expressions further on are still rewritten.
        if (r < c) {
            *bare = false;
            scan(r, c, ctx);
        }
        return c + 1;
    }

    // A function's arguments, each an expression giving a value.
    int call(int open, int e) {
        // DISTINCT or ALL before an argument is skipped, as in Count(DISTINCT x). An argument not
        // followed by "," or ")" has the rest scanned, and the loop stops.
        const int c = close_[std::size_t(open)];
        if (c < 0 || c >= e) {
            scan(open + 1, e, Ctx::Value);
            return e;
        }
        int a = open + 1;
        while (a < c) {
            if (up(a) == u"DISTINCT" || up(a) == u"ALL")
                ++a;
            bool bare = false;
            int r = expr(a, c, 0, Ctx::Value, &bare);
            // A token that no rule reads counts as a one-token argument, so the loop keeps moving.
            if (r == a)
                r = a + 1;
            if (r < c && text(r) != u",") {
                scan(r, c, Ctx::Value);
                break;
            }
            a = r + 1;
        }
        return c + 1;
    }

    // Returns k when nothing here can start an operand, which tells expr there is none.
    int primary(int k, int e, Ctx ctx, bool* bare) {
        const Tok& x = tok(k);
        switch (x.type) {
        case T::Num:
        case T::Date:
            return k + 1;
        case T::Str:
        case T::Name:
            return qualified(k + 1, e);
        case T::Op:
            if (x.text == u"(")
                return paren(k, e, ctx, bare);
            if (x.text == u"?" || x.text == u"*")
                return k + 1;
            if ((x.text == u":" || x.text == u"@") && k + 1 < e && tok(k + 1).type == T::Word)
                return k + 2;
            return k;
        case T::Word: {
            const QString w = up(k);
            if (w == u"CASE") {
                // Counts nested CASE and END, so the END that closes this CASE is found even when
                // CASE expressions nest.
                int depth = 0, j = k;
                for (; j < e; ++j) {
                    if (up(j) == u"CASE")
                        ++depth;
                    else if (up(j) == u"END" && --depth == 0)
                        break;
                }
                // scan sets Cond after WHEN and Value after THEN and ELSE.
                scan(k + 1, j, Ctx::Value);
                return j < e ? j + 1 : e;
            }
            // EXISTS(...) yields a bare truth, so in value context it gets the -1 form.
            if (w == u"EXISTS" && isOp(k + 1, u"(")) {
                *bare = true;
                bool inner = false;
                return paren(k + 1, e, Ctx::Value, &inner);
            }
            // A clause word ends the operand, so it is left to scan.
            if (isKeyword(k))
                return k;
            if (isOp(k + 1, u"("))
                return call(k + 1, e);
            return qualified(k + 1, e);
        }
        default:
            return k;
        }
    }
};

} // namespace

void rewriteExpressions(std::vector<Tok>& toks, const std::vector<int>& sig) {
    Rewriter(toks, sig).run();
}

} // namespace kx::data::jet
