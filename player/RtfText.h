// The subset of RTF that text objects use, as Qt rich text: text, font size,
// bold, italic, underline, colour, paragraph alignment, line breaks.
#pragma once

#include <QString>
#include <functional>

namespace kx::player {

class RtfText {
public:
    // True when text is an RTF document ("{\rtf" at its start).
    static bool isRtf(const QString& text);
    // The document as Qt rich text. Every run of plain text first goes through
    // expand (the variable replacement), then is escaped. Unknown control words
    // and destinations are skipped; the result is never worse than the plain text.
    static QString toHtml(const QString& rtf, const std::function<QString(const QString&)>& expand);
    // Plain text (not RTF) as Qt rich text with the same expansion and line breaks.
    static QString plainToHtml(const QString& text,
                               const std::function<QString(const QString&)>& expand);
};

} // namespace kx::player
