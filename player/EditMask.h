// Edit masks as publications write them (0 digit, 9 optional digit, # digit
// or sign, L/l letter, A/a letter or digit, C/c any character, > < <> case,
// ! trim, \ literal, _ blank, "mask;save literals;blank") turned into a Qt
// input mask, and the variable's text read back from an entry.
#pragma once

#include <QString>

namespace kx::player {

class EditMask {
public:
    // An empty mask means no mask.
    explicit EditMask(const QString& mask);

    bool isEmpty() const { return qtMask_.isEmpty(); }
    // The mask for QLineEdit::setInputMask, with its blank character.
    QString qtMask() const { return qtMask_; }
    // The variable's text for an entry's display text: empty when nothing was
    // typed; without the literal characters when the mask says not to keep them.
    QString value(const QString& displayText) const;

private:
    QString qtMask_;
    QString literalMap_; // one char per display position: 'L' literal, 'I' input
    QChar blank_ = ' ';
    bool saveLiterals_ = true;
};

} // namespace kx::player
