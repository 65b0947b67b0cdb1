/*
 * Turns a publication edit mask into a Qt input mask. It also records, for each display position,
 * whether that position is a literal or an input slot. The constructor first splits the text into
 * body, save-literals flag and blank character. It then maps each body character to its Qt
 * counterpart while filling literalMap_. value() walks an entry's display text against that map to
 * recover the variable's text.
 */
#include "player/EditMask.h"

#include <QStringList>

namespace kx::player {

namespace {

// Characters with a meaning in Qt masks but none in publication masks.
bool qtSpecial(QChar c) {
    // In the default branch below, these characters get a backslash so that Qt shows them as
    // literals.
    return QStringLiteral("AaNnXx90DdHhBb#><!;[]{}\\").contains(c);
}

} // namespace

EditMask::EditMask(const QString& mask) {
    if (mask.isEmpty()) {
        return;
    }
    // Split off ";save literals;blank" at unescaped semicolons.
    QString body;
    QStringList fields;
    QString current;
    // A backslash and the character after it are copied together, so an escaped ';' does not
    // split. Example: "000;0;_" gives body "000", literals not saved, blank '_'.
    for (qsizetype i = 0; i < mask.size(); ++i) {
        if (mask[i] == '\\' && i + 1 < mask.size()) {
            current.append(mask[i]);
            current.append(mask[++i]);
        } else if (mask[i] == ';') {
            fields.append(current);
            current.clear();
        } else {
            current.append(mask[i]);
        }
    }
    fields.append(current);
    body = fields.value(0);
    // Only a second field of exactly "0" (after trimming) turns saving of literals off.
    if (fields.size() > 1 && fields[1].trimmed() == "0") {
        saveLiterals_ = false;
    }
    if (fields.size() > 2 && !fields[2].isEmpty()) {
        blank_ = fields[2][0];
    }

    QString out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        switch (c.unicode()) {
        // Case and trim marks occupy no display position, so they add nothing to literalMap_.
        case '!': // trimming has no Qt counterpart; blanks are handled in value()
            break;
        case '>':
            out.append('>');
            break;
        case '<':
            // The pair "<>" becomes Qt's '!', which turns case conversion off.
            if (i + 1 < body.size() && body[i + 1] == '>') {
                out.append('!');
                ++i;
            } else {
                out.append('<');
            }
            break;
        // A backslash with no following character is dropped. The escaped character becomes one
        // literal position.
        case '\\':
            if (i + 1 < body.size()) {
                out.append('\\');
                out.append(body[++i]);
                literalMap_.append('L');
            }
            break;
        // The digit meanings swap: a publication '0' (required digit) is Qt's '9', and a
        // publication '9' (optional digit) is Qt's '0'.
        case '0':
            out.append('9');
            literalMap_.append('I');
            break;
        case '9':
            out.append('0');
            literalMap_.append('I');
            break;
        case '#':
            out.append('#');
            literalMap_.append('I');
            break;
        case 'L':
            out.append('A');
            literalMap_.append('I');
            break;
        case 'l':
            out.append('a');
            literalMap_.append('I');
            break;
        case 'A':
            out.append('N');
            literalMap_.append('I');
            break;
        case 'a':
            out.append('n');
            literalMap_.append('I');
            break;
        case 'C':
            out.append('X');
            literalMap_.append('I');
            break;
        case 'c':
            out.append('x');
            literalMap_.append('I');
            break;
        // '_' becomes a literal space position.
        case '_':
            out.append(' ');
            literalMap_.append('L');
            break;
        default:
            if (qtSpecial(c)) {
                out.append('\\');
            }
            out.append(c);
            literalMap_.append('L');
            break;
        }
    }
    if (literalMap_.isEmpty()) {
        return; // only case or trim marks: no positions, no mask
    }
    // The blank after ';' is what Qt shows in unfilled input positions.
    qtMask_ = out + ';' + blank_;
}

// Example: mask "(000)" with blank '_' and display "(12_)" gives "(12 )", or "12 " without
// literals. If no input position differs from the blank, the result is empty. Positions beyond the
// map count as input.
QString EditMask::value(const QString& displayText) const {
    if (qtMask_.isEmpty()) {
        return displayText;
    }
    QString kept;
    bool typed = false;
    for (qsizetype i = 0; i < displayText.size(); ++i) {
        const bool literal = i < literalMap_.size() && literalMap_[i] == 'L';
        const QChar c = displayText[i];
        if (!literal && c != blank_) {
            typed = true;
        }
        if (literal && !saveLiterals_) {
            continue;
        }
        kept.append(!literal && c == blank_ ? QChar(' ') : c);
    }
    return typed ? kept : QString();
}

} // namespace kx::player
