/*
 * Parses an edit mask text into a list of positions, each a literal or an input slot with its
 * kind, required flag and the case rule in force, plus the keep-literals, blanks-first and
 * blank-character settings. Apply lays a field value into those positions for display,
 * ValueFromText turns an edited text back into a field value, Validate checks it, TakesAt tests a
 * keystroke and ToQtInputMask rewrites the positions in QLineEdit's mask syntax. Every method
 * works only from what the constructor built, and an empty mask hands the value or text back
 * unchanged.
 */
#include "platform/dataset/EditMask.h"

namespace kx::dataset {

namespace {

// Splits "mask;keep;blank" at the last two unescaped ";".
void SplitMask(const QString& text, QString* mask, QString* keep, QString* blank) {
    // A backslash skips the character after it, so an escaped ";" never splits. Example:
    // "00\;00;0;*" gives semicolons at 6 and 8, so the mask is "00\;00", keep is "0" and blank is
    // "*".
    QList<int> semis;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (text[i] == QLatin1Char(';'))
            semis << i;
    }
    *mask = text;
    keep->clear();
    blank->clear();
    // With three or more semicolons only the last two split and the earlier ones stay in the mask;
    // with just one there is no blank section.
    if (semis.size() >= 2) {
        const int a = semis[semis.size() - 2], b = semis.last();
        *mask = text.left(a);
        *keep = text.mid(a + 1, b - a - 1);
        *blank = text.mid(b + 1);
    } else if (semis.size() == 1) {
        *mask = text.left(semis[0]);
        *keep = text.mid(semis[0] + 1);
    }
}

QChar ApplyCase(QChar c, EditMask::CaseRule rule) {
    if (rule == EditMask::csUpper)
        return c.toUpper();
    if (rule == EditMask::csLower)
        return c.toLower();
    return c;
}

} // namespace

EditMask::EditMask(const QString& text, const FormatSettings& fs) {
    QString mask, keep, blank;
    SplitMask(text, &mask, &keep, &blank);
    // Only "0" drops literals; an empty or missing section keeps them.
    keepLiterals_ = keep.trimmed() != QLatin1String("0");
    // Only the first character counts; an empty section leaves the default "_".
    if (!blank.isEmpty())
        blank_ = blank[0];
    // The case rule carries over to every following position until another '>', '<' or "<>"
    // changes it.
    CaseRule rule = csKeep;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        Position p;
        p.caseRule = rule;
        switch (c.unicode()) {
        // The markers below set state and add no position, which is why they continue instead of
        // break.
        case '!':
            blanksFirst_ = true;
            continue;
        case '>':
            rule = csUpper;
            continue;
        case '<':
            // "<>" is read as one marker that turns case changes off again.
            if (i + 1 < mask.size() && mask[i + 1] == QLatin1Char('>')) {
                rule = csKeep;
                ++i;
            } else {
                rule = csLower;
            }
            continue;
        // A backslash at the very end adds nothing; otherwise the escaped character becomes a
        // literal, even a mask letter.
        case '\\':
            if (i + 1 < mask.size())
                p.literal = mask[++i];
            else
                continue;
            break;
        case 'L':
        case 'l':
            p.kind = mkLetter;
            p.required = c == QLatin1Char('L');
            break;
        case 'A':
        case 'a':
            p.kind = mkAlphaNum;
            p.required = c == QLatin1Char('A');
            break;
        case 'C':
        case 'c':
            p.kind = mkAnyChar;
            p.required = c == QLatin1Char('C');
            break;
        case '0':
        case '9':
            p.kind = mkDigit;
            p.required = c == QLatin1Char('0');
            break;
        // A "#" position is never required.
        case '#':
            p.kind = mkDigitOrSign;
            break;
        case '_':
            p.literal = QLatin1Char(' ');
            break;
        // The locale's separators are read here, so the positions keep the separators of the
        // settings given at construction.
        case ':':
            p.literal = fs.timeSeparator;
            break;
        case '/':
            p.literal = fs.dateSeparator;
            break;
        default:
            p.literal = c;
        }
        positions_ << p;
    }
}

// Literal positions never take typed input.
bool EditMask::Accepts(Kind kind, QChar c) {
    switch (kind) {
    case mkLetter:
        return c.isLetter();
    case mkAlphaNum:
        return c.isLetterOrNumber();
    case mkAnyChar:
        return true;
    case mkDigit:
        return c.isDigit();
    case mkDigitOrSign:
        return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-');
    case mkLiteral:
        return false;
    }
    return false;
}

// Example: for "00/00" at pos 2, '/' matches the literal; '5' does not, so the run of literals is
// skipped and the digit position 3 decides, giving true.
bool EditMask::TakesAt(int pos, QChar c) const {
    if (pos < 0 || pos >= positions_.size())
        return false;
    if (positions_[pos].kind == mkLiteral && positions_[pos].literal == c)
        return true;
    while (pos < positions_.size() && positions_[pos].kind == mkLiteral)
        ++pos;
    return pos < positions_.size() && Accepts(positions_[pos].kind, c);
}

// With kept literals the value's index i lines up with position i; spaces and characters past the
// value's end show as the blank.
QString EditMask::Apply(const QString& value, QChar blank) const {
    if (positions_.isEmpty())
        return value;
    QString out;
    if (keepLiterals_) {
        // The value carries the literals: position by position.
        for (int i = 0; i < positions_.size(); ++i) {
            const Position& p = positions_[i];
            if (p.kind == mkLiteral)
                out += p.literal;
            else if (i < value.size() && value[i] != QLatin1Char(' '))
                out += ApplyCase(value[i], p.caseRule);
            else
                out += blank;
        }
        return out;
    }
    // Only the entered characters: fill the input positions in order, or from
    // the right when the mask puts blanks first.
    int inputs = 0;
    for (const Position& p : positions_)
        if (p.kind != mkLiteral)
            ++inputs;
    // With blanks first the start index goes negative so the value is right-aligned. Example: 4
    // input positions and value "12" give next = -2, so two blanks, then 1 and 2. A longer value
    // such as "123456" starts at 2 and shows "3456"; without blanks first its extra characters are
    // dropped.
    int next = blanksFirst_ ? static_cast<int>(value.size()) - inputs : 0;
    for (const Position& p : positions_) {
        if (p.kind == mkLiteral) {
            out += p.literal;
            continue;
        }
        if (next >= 0 && next < value.size() && value[next] != QLatin1Char(' '))
            out += ApplyCase(value[next], p.caseRule);
        else
            out += blank;
        ++next;
    }
    return out;
}

// The text must be laid out as the mask; a missing character counts as a space, and each blank
// character becomes a space in the value.
QString EditMask::ValueFromText(const QString& text) const {
    if (positions_.isEmpty())
        return text;
    QString out;
    for (int i = 0; i < positions_.size(); ++i) {
        const Position& p = positions_[i];
        const QChar c = i < text.size() ? text[i] : QLatin1Char(' ');
        if (p.kind == mkLiteral) {
            if (keepLiterals_)
                out += p.literal;
        } else {
            out += (c == blank_) ? QLatin1Char(' ') : c;
        }
    }
    // An untouched text is no value at all.
    bool anyInput = false;
    // A text holding only literals, blanks and spaces yields an empty string, not a string of
    // spaces.
    for (int i = 0; i < positions_.size() && i < text.size(); ++i)
        if (positions_[i].kind != mkLiteral && text[i] != blank_ && text[i] != QLatin1Char(' '))
            anyInput = true;
    if (!anyInput)
        return QString();
    // Only trailing spaces are removed; spaces between filled positions stay.
    while (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

// Literal positions are never checked; a text shorter than the mask fails at its first required
// input position past the end.
bool EditMask::Validate(const QString& text, int* badPos) const {
    for (int i = 0; i < positions_.size(); ++i) {
        const Position& p = positions_[i];
        if (p.kind == mkLiteral)
            continue;
        const QChar c = i < text.size() ? text[i] : QLatin1Char(' ');
        const bool empty = c == blank_ || c == QLatin1Char(' ');
        if ((empty && p.required) || (!empty && !Accepts(p.kind, c))) {
            if (badPos)
                *badPos = i;
            return false;
        }
    }
    return true;
}

// Qt's '9' is its required digit and '0' its optional one, the reverse of this mask syntax, so the
// digit letters swap below.
QString EditMask::ToQtInputMask() const {
    if (positions_.isEmpty())
        return QString();
    // A literal equal to one of Qt's mask characters is escaped so that Qt reads it as text.
    static const QString meta = QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{}");
    QString out;
    CaseRule rule = csKeep;
    for (const Position& p : positions_) {
        // Qt's '!' turns case conversion off, matching csKeep.
        if (p.caseRule != rule) {
            out += p.caseRule == csUpper   ? QLatin1Char('>')
                   : p.caseRule == csLower ? QLatin1Char('<')
                                           : QLatin1Char('!');
            rule = p.caseRule;
        }
        switch (p.kind) {
        case mkLiteral:
            if (meta.contains(p.literal))
                out += QLatin1Char('\\');
            out += p.literal;
            break;
        case mkLetter:
            out += p.required ? QLatin1Char('A') : QLatin1Char('a');
            break;
        case mkAlphaNum:
            out += p.required ? QLatin1Char('N') : QLatin1Char('n');
            break;
        case mkAnyChar:
            out += p.required ? QLatin1Char('X') : QLatin1Char('x');
            break;
        case mkDigit:
            out += p.required ? QLatin1Char('9') : QLatin1Char('0');
            break;
        case mkDigitOrSign:
            out += QLatin1Char('#');
            break;
        }
    }
    // Qt reads the character after ";" as the blank character.
    out += QLatin1Char(';');
    out += blank_;
    return out;
}

// The mask is built with the current locale settings and empty positions show as spaces.
QString FormatMaskText(const QString& mask, const QString& value) {
    return EditMask(mask).Apply(value, QLatin1Char(' '));
}

} // namespace kx::dataset
