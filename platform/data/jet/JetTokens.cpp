// Splits Jet SQL text into tokens for the translator.
#include "platform/data/jet/JetTokens.h"

#include <QStringList>

namespace kx::data::jet {

namespace {

bool isWordStart(QChar c) {
    return c.isLetter() || c == u'_';
}
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// 16 for "H", 8 for "O" after "&"; 0 otherwise.
int radixOf(QChar c) {
    c = c.toUpper();
    return c == u'H' ? 16 : c == u'O' ? 8 : 0;
}

// The value of c as a digit of radix, or -1.
int digitValue(QChar c, int radix) {
    // A letter A–F gets 10–15 before the radix check, so under radix 8 both "9" and "A" give -1.
    int v = -1;
    if (c >= u'0' && c <= u'9')
        v = c.unicode() - u'0';
    else if (c.toUpper() >= u'A' && c.toUpper() <= u'F')
        v = c.toUpper().unicode() - u'A' + 10;
    return v < radix ? v : -1;
}

// "&H1F" -> "31". As in VBA, up to four hex (six octal) digits make an
// Integer and up to eight (eleven) a Long, so &HFFFF is -1; longer ones stay
// as written for SQLite to reject.
QString radixLiteral(const QString& text, int radix) {
    // mid(2) drops "&" and the radix letter. Leading zeros are stripped before the digits are
    // counted, so "&H0000FFFF" counts as four digits and gives -1, like "&HFFFF".
    QString digits = text.mid(2);
    if (digits.endsWith(u'&'))
        digits.chop(1);
    while (digits.size() > 1 && digits[0] == u'0')
        digits.remove(0, 1);
    const bool isLong = text.endsWith(u'&');
    const int shortDigits = radix == 16 ? 4 : 6, longDigits = radix == 16 ? 8 : 11;
    if (digits.size() > longDigits)
        return text;
    bool ok = false;
    qint64 v = digits.toLongLong(&ok, radix);
    if (!ok || v > 0xFFFFFFFFLL)
        return text;
    // For example, "&HFFFF" is 65535 and fits the Integer form, so it becomes -1. "&HFFFF&" has
    // the Long suffix and stays 65535. "&H10000" has five digits and stays 65536. "&HFFFFFFFF"
    // becomes -1 as a Long.
    if (!isLong && digits.size() <= shortDigits && v <= 0xFFFF) {
        if (v > 0x7FFF)
            v -= 0x10000;
    } else if (v > 0x7FFFFFFF) {
        v -= 0x100000000LL;
    }
    return QString::number(v);
}

} // namespace

std::vector<Tok> tokenize(const QString& s) {
    std::vector<Tok> toks;
    const qsizetype n = s.size();
    qsizetype i = 0;
    // Every branch below moves i past at least one character before push, so the loop always ends
    // and the texts of the tokens, in order, give back s. Each token's out starts as a copy of its
    // text, so a token that no rewrite touches is emitted unchanged.
    auto push = [&](T t, qsizetype from) {
        Tok tk;
        tk.type = t;
        tk.text = s.mid(from, i - from);
        tk.out = tk.text;
        toks.push_back(std::move(tk));
    };
    while (i < n) {
        qsizetype from = i;
        QChar c = s[i];
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            push(T::Space, from);
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            ++i;
            while (i < n) {
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            // Backquotes give a Name token. Single and double quotes give a Str token, and nameOf
            // and isNameTok still treat a double-quoted Str as a name.
            push(c == u'`' ? T::Name : T::Str, from);
        } else if (c == u'[') {
            // "]]" inside brackets stands for one "]".
            while (i < n && (s[i] != u']' || (i + 1 < n && s[i + 1] == u']')))
                i += s[i] == u']' ? 2 : 1;
            // With no closing "]" the name runs to the end of s.
            if (i < n)
                ++i;
            push(T::Name, from);
        } else if (c == u'#') {
            qsizetype close = s.indexOf(u'#', i + 1);
            qsizetype nl = s.indexOf(u'\n', i + 1);
            // A "#" starts a date literal only when a closing "#" follows on the same line and
            // fewer than 40 characters on. For example, "#1/2/2000#" is one Date token. Any other
            // "#" is a one-character Op.
            if (close > 0 && (nl < 0 || close < nl) && close - i < 40) {
                i = close + 1;
                push(T::Date, from);
            } else {
                ++i;
                push(T::Op, from);
            }
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            // The newline is left out of the comment, so it becomes a Space token of its own.
            while (i < n && s[i] != u'\n')
                ++i;
            push(T::Comment, from);
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
            // An unclosed block comment takes the rest of the text.
            i = end < 0 ? n : end + 2;
            push(T::Comment, from);
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            // Digits and dots are taken greedily, so "1.2.3" is a single Num. The exponent is
            // taken only when a digit follows "e" and its optional sign. In "2e" only "2" is a
            // number, and "e" starts a Word.
            while (i < n && (s[i].isDigit() || s[i] == u'.'))
                ++i;
            if (i < n && (s[i] == u'e' || s[i] == u'E')) {
                qsizetype j = i + 1;
                if (j < n && (s[j] == u'+' || s[j] == u'-'))
                    ++j;
                if (j < n && s[j].isDigit()) {
                    i = j;
                    while (i < n && s[i].isDigit())
                        ++i;
                }
            }
            push(T::Num, from);
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(s[i]))
                ++i;
            push(T::Word, from);
        } else if (c == u'&' && i + 2 < n && radixOf(s[i + 1]) &&
                   digitValue(s[i + 2], radixOf(s[i + 1])) >= 0) {
            const int radix = radixOf(s[i + 1]);
            i += 2;
            while (i < n && digitValue(s[i], radix) >= 0)
                ++i;
            if (i < n && s[i] == u'&') // VBA's Long suffix
                ++i;
            // For "&Hello", "e" is a hex digit and "l" then ends the digit run but is a word
            // character. i goes back so that "&" alone becomes an Op, and the next pass reads
            // "Hello" as a Word.
            if (i < n && isWordChar(s[i])) {
                i = from + 1; // "&Hello": an operator and a word
                push(T::Op, from);
                continue;
            }
            push(T::Num, from);
            // Only out changes, so text still shows the literal as written.
            toks.back().out = radixLiteral(toks.back().text, radix);
        } else if (c == u';') {
            ++i;
            push(T::Semi, from);
        } else {
            static const QStringList two = {QStringLiteral("<>"), QStringLiteral("<="),
                                            QStringLiteral(">="), QStringLiteral("||"),
                                            QStringLiteral("!="), QStringLiteral("==")};
            // Only the six listed pairs become two-character operators. Any other character, known
            // or not, is a one-character Op.
            i += (i + 1 < n && two.contains(s.mid(i, 2))) ? 2 : 1;
            push(T::Op, from);
        }
    }
    return toks;
}

// The name a Word, Name or double-quoted Str token stands for.
QString nameOf(const Tok& t) {
    // An unterminated "[name" keeps everything after the "[". Word tokens and single-quoted
    // strings come back exactly as written, quotes included.
    if (t.type == T::Name) {
        if (t.text.startsWith(u'['))
            return t.text.mid(1, t.text.endsWith(u']') ? t.text.size() - 2 : t.text.size() - 1)
                .replace(QStringLiteral("]]"), QStringLiteral("]"));
        QString inner = t.text.mid(1, t.text.size() - 2);
        return inner.replace(QStringLiteral("``"), QStringLiteral("`"));
    }
    if (t.type == T::Str && t.text.startsWith(u'"')) {
        QString inner = t.text.mid(1, t.text.size() - 2);
        return inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    }
    return t.text;
}

bool isNameTok(const Tok& t) {
    return t.type == T::Word || t.type == T::Name || (t.type == T::Str && t.text.startsWith(u'"'));
}

} // namespace kx::data::jet
