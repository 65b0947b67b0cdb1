// Edit masks: "mask;keep literals;blank character".
//
// Mask characters: L/l letter (required/optional), A/a letter or digit,
// C/c any character, 0/9 digit, # digit or sign (optional), > upper case,
// < lower case, <> no case change, ! blanks at the start instead of the end,
// \ next character literal, _ a blank, : and / the locale's time and date
// separators; every other character is a literal. The second section "0"
// means the field value holds only the entered characters, otherwise (the
// default, "1") the literals too. The third gives the blank shown for an
// empty position (default "_").
#pragma once

#include <QString>
#include <QVector>

#include "platform/dataset/FormatSettings.h"

namespace kx::dataset {

class EditMask {
public:
    enum Kind { mkLiteral, mkLetter, mkAlphaNum, mkAnyChar, mkDigit, mkDigitOrSign };
    enum CaseRule { csKeep, csUpper, csLower };
    struct Position {
        Kind kind = mkLiteral;
        bool required = false;
        CaseRule caseRule = csKeep;
        QChar literal; // for mkLiteral
    };

    EditMask() = default;
    explicit EditMask(const QString& mask, const FormatSettings& fs = FormatSettings::Current());

    bool IsEmpty() const { return positions_.isEmpty(); }
    const QVector<Position>& Positions() const { return positions_; }
    bool KeepLiterals() const { return keepLiterals_; }
    QChar BlankChar() const { return blank_; }
    bool BlanksFirst() const { return blanksFirst_; }

    // The value laid into the mask as a control shows it; empty positions
    // become `blank` (a blank character by default).
    QString Apply(const QString& value, QChar blank = QLatin1Char(' ')) const;

    // The field value for an edited text laid out as the mask (literals
    // included or dropped by the keep-literals section; trailing blanks of
    // unfilled optional positions removed).
    QString ValueFromText(const QString& text) const;

    // True when every required position of a masked text is filled with an
    // acceptable character; `badPos` gets the first offending position.
    bool Validate(const QString& text, int* badPos = nullptr) const;

    // The same mask as a QLineEdit input mask (its blank after ";").
    QString ToQtInputMask() const;

    // True when typing c with the cursor at text position pos fits the mask:
    // c is the literal standing there, or the first input position at or
    // after pos takes c. Typing never skips an input position.
    bool TakesAt(int pos, QChar c) const;

    // True when the character may stand at a position of this kind.
    static bool Accepts(Kind kind, QChar c);

private:
    QVector<Position> positions_;
    bool keepLiterals_ = true;
    bool blanksFirst_ = false;
    QChar blank_ = QLatin1Char('_');
};

// The value formatted by an edit mask, as the class library's FormatMaskText.
QString FormatMaskText(const QString& mask, const QString& value);

} // namespace kx::dataset
