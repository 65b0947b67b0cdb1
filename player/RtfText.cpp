/*
 * Converts RTF text into Qt rich-text HTML in one left-to-right pass over the characters.
 * Converter::run reads braces, control words and plain characters, and keeps each brace group's
 * character format and skip flags on a stack. control handles the words. addChar gathers
 * characters that share a format into a pending run, and flush writes that run as an escaped span
 * after the expand callback. Paragraph tags open lazily when text arrives and are rewritten on
 * close with the alignment then in force; a fresh Converter per call means nothing carries over
 * between documents.
 */
#include "player/RtfText.h"

#include <QColor>
#include <QList>

namespace kx::player {

namespace {

// Windows-1252 0x80..0x9F for \'hh escapes; 0 for the unassigned codes.
const char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Character formatting of one run; equality decides when addChar must flush and start a new span.
struct CharFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = -1; // -1: the object's own size
    int color = 0;       // colour table index, 0: the object's own colour
    bool operator==(const CharFormat&) const = default;
};

struct GroupState {
    CharFormat fmt;
    bool skip = false;
    bool colorTable = false;
    int ucSkip = 1;
};

class Converter {
public:
    Converter(const std::function<QString(const QString&)>& expand) : expand_(expand) {}

    // i only ever moves forward, so malformed input ends the loop instead of repeating.
    // destinationNext is true only right after '{', which lets control tell a destination word
    // such as \fonttbl from the same word used elsewhere.
    QString run(const QString& rtf) {
        GroupState state;
        QList<GroupState> stack;
        int pendingSkip = 0; // characters to drop after \uN
        const qsizetype n = rtf.size();
        qsizetype i = 0;
        bool destinationNext = false;
        while (i < n) {
            const QChar c = rtf[i];
            if (c == '{') {
                stack.append(state);
                ++i;
                destinationNext = true;
                continue;
            }
            // A '}' with an empty stack is ignored, so stray closing braces do not end conversion.
            if (c == '}') {
                if (!stack.isEmpty()) {
                    state = stack.takeLast();
                }
                ++i;
                destinationNext = false;
                continue;
            }
            if (c == '\\') {
                ++i;
                if (i >= n) {
                    break;
                }
                const QChar d = rtf[i];
                if (!d.isLetter()) {
                    ++i;
                    if (d == '\'') {
                        bool ok = false;
                        const int code = rtf.mid(i, 2).toInt(&ok, 16);
                        i += 2;
                        if (pendingSkip > 0) {
                            --pendingSkip;
                        } else if (ok && !state.skip) {
                            const char16_t u = code >= 0x80 && code < 0xA0 ? kHigh[code - 0x80] : 0;
                            addChar(state, QChar(u ? u : char16_t(code)));
                        }
                    } else if (d == '*') {
                        // \* marks the rest of the group as ignorable, so destinations this
                        // converter does not know drop their text.
                        state.skip = true;
                    } else if (d == '~') {
                        addChar(state, QChar(0xA0));
                    } else if (d == '{' || d == '}' || d == '\\') {
                        addChar(state, d);
                    } else if (d == '\n' || d == '\r') {
                        newParagraph();
                    }
                    destinationNext = false;
                    continue;
                }
                // A control word is its letters, then an optional signed number, then one space
                // that belongs to the word. For "\fs24 Hello" this gives word fs and arg 24, and
                // Hello starts right after the eaten space.
                const qsizetype ws = i;
                while (i < n && rtf[i].isLetter()) {
                    ++i;
                }
                const QString word = rtf.mid(ws, i - ws);
                bool hasArg = false;
                int arg = 0;
                const qsizetype as = i;
                if (i < n && (rtf[i] == '-' || rtf[i].isDigit())) {
                    ++i;
                    while (i < n && rtf[i].isDigit()) {
                        ++i;
                    }
                    arg = rtf.mid(as, i - as).toInt(&hasArg);
                }
                if (i < n && rtf[i] == ' ') {
                    ++i;
                }
                control(state, word, hasArg, arg, destinationNext, pendingSkip);
                destinationNext = false;
                continue;
            }
            destinationNext = false;
            ++i;
            // Raw line breaks in RTF carry no meaning; only \par and \line make breaks.
            if (c == '\n' || c == '\r') {
                continue;
            }
            // Inside the colour table each ';' closes one entry. An entry with no colour words
            // stays invalid, which is how the usual leading ';' becomes the automatic colour at
            // index 0.
            if (state.colorTable) {
                if (c == ';') {
                    colors_.append(current_);
                    current_ = QColor();
                }
                continue;
            }
            if (pendingSkip > 0) {
                --pendingSkip;
                continue;
            }
            if (!state.skip) {
                addChar(state, c);
            }
        }
        closeParagraph();
        return html_;
    }

private:
    // Colour table words are handled first because the table group is also marked skip, and that
    // flag would otherwise discard them.
    void control(GroupState& state, const QString& w, bool hasArg, int arg, bool destination,
                 int& pendingSkip) {
        // The table's flags live in the group, so they end at its '}'. For
        // {\colortbl;\red255\green0\blue0;} colors_ ends as [invalid, #ff0000], and \cf1 then
        // colours text red.
        if (w == "colortbl") {
            state.colorTable = true;
            state.skip = true;
            colors_.clear();
            current_ = QColor();
            return;
        }
        if (state.colorTable) {
            // The first colour word of an entry makes it a valid black, which the words then
            // adjust; values are clamped to 0..255.
            if (!current_.isValid()) {
                current_ = QColor(0, 0, 0);
            }
            if (w == "red") {
                current_.setRed(qBound(0, arg, 255));
            } else if (w == "green") {
                current_.setGreen(qBound(0, arg, 255));
            } else if (w == "blue") {
                current_.setBlue(qBound(0, arg, 255));
            }
            return;
        }
        static const QStringList skipped = {"fonttbl", "stylesheet", "info",
                                            "pict",    "header",     "footer",
                                            "object",  "listtable",  "generator"};
        // These groups are dropped only when the word opens its group; the same word in mid-group
        // is ignored and the text around it stays.
        if (destination && skipped.contains(w)) {
            state.skip = true;
            return;
        }
        if (state.skip) {
            return;
        }
        CharFormat& f = state.fmt;
        if (w == "par") {
            newParagraph();
        } else if (w == "line") {
            if (!openParagraph_) {
                openParagraph();
            }
            flush();
            html_ += "<br>";
        } else if (w == "tab") {
            addChar(state, QChar(' '));
        } else if (w == "pard") {
            align_ = "left";
        } else if (w == "qc" || w == "ql" || w == "qr" || w == "qj") {
            align_ = w == "qc" ? "center" : w == "qr" ? "right" : w == "qj" ? "justify" : "left";
        } else if (w == "plain") {
            f = CharFormat();
        } else if (w == "b") {
            f.bold = !hasArg || arg != 0;
        } else if (w == "i") {
            f.italic = !hasArg || arg != 0;
        } else if (w == "ul") {
            f.underline = !hasArg || arg != 0;
        } else if (w == "ulnone") {
            f.underline = false;
        } else if (w == "fs") {
            f.halfPoints = hasArg && arg > 0 ? arg : -1;
        } else if (w == "cf") {
            f.color = hasArg ? arg : 0;
        } else if (w == "u" && hasArg) {
            addChar(state, QChar(char16_t(arg < 0 ? arg + 65536 : arg)));
            pendingSkip = state.ucSkip;
        } else if (w == "uc" && hasArg) {
            state.ucSkip = qMax(0, arg);
        }
    }

    // Extends the pending run while the format stays the same; a format change flushes the old run
    // first, so each span has one style.
    void addChar(const GroupState& state, QChar c) {
        if (state.colorTable) {
            return;
        }
        if (!openParagraph_) {
            openParagraph();
        }
        if (!text_.isEmpty() && !(state.fmt == textFmt_)) {
            flush();
        }
        textFmt_ = state.fmt;
        text_.append(c);
    }

    // The opening tag is written again at the end: the alignment in force at
    // the paragraph's end is the paragraph's.
    void openParagraph() {
        paragraphStart_ = html_.size();
        html_ += "<p>";
        openParagraph_ = true;
        // paragraphEmpty_ stays true until flush writes non-empty text.
        paragraphEmpty_ = true;
    }

    void closeParagraph() {
        if (!openParagraph_) {
            return;
        }
        flush();
        // Swaps the three-character "<p>" placeholder for the full tag with the current alignment.
        html_.replace(paragraphStart_, 3,
                      QStringLiteral("<p style=\"margin:0\" align=\"%1\">").arg(align_));
        // A paragraph with no text, such as the one between two \par words, gets a non-breaking
        // space so it still has content.
        if (paragraphEmpty_) {
            html_ += "&nbsp;";
        }
        html_ += "</p>";
        openParagraph_ = false;
    }

    // Opens a paragraph first if none is open, so each \par yields a paragraph even when no text
    // came before it.
    void newParagraph() {
        if (!openParagraph_) {
            openParagraph();
        }
        closeParagraph();
    }

    // expand runs before escaping, so expanded values show as text and not as markup, and newlines
    // they bring become <br>.
    void flush() {
        if (text_.isEmpty()) {
            return;
        }
        const QString expanded = expand_ ? expand_(text_) : text_;
        const CharFormat& f = textFmt_;
        QString style;
        if (f.bold) {
            style += "font-weight:bold;";
        }
        if (f.italic) {
            style += "font-style:italic;";
        }
        if (f.underline) {
            style += "text-decoration:underline;";
        }
        if (f.halfPoints > 0) {
            // Half points to pixels at 96 per inch: \fs24 is 12 points, and 12 * 96 / 72 gives
            // 16px.
            style += QStringLiteral("font-size:%1px;").arg(qRound(f.halfPoints / 2.0 * 96 / 72));
        }
        // Index 0, indexes past the table and invalid entries all leave the object's own colour.
        if (f.color > 0 && f.color < colors_.size() && colors_[f.color].isValid()) {
            style += QStringLiteral("color:%1;").arg(colors_[f.color].name());
        }
        QString escaped = expanded.toHtmlEscaped();
        escaped.replace('\n', "<br>");
        if (style.isEmpty()) {
            html_ += escaped;
        } else {
            html_ += QStringLiteral("<span style=\"%1\">%2</span>").arg(style, escaped);
        }
        if (!expanded.isEmpty()) {
            paragraphEmpty_ = false;
        }
        text_.clear();
    }

    std::function<QString(const QString&)> expand_;
    QString html_;
    QString text_;
    CharFormat textFmt_;
    QList<QColor> colors_; // the colour table; an invalid entry is "automatic"
    QColor current_;
    // Alignment is not saved per group, so it lasts until \pard or another \q word changes it.
    QString align_ = "left";
    qsizetype paragraphStart_ = 0;
    bool openParagraph_ = false;
    bool paragraphEmpty_ = true;
};

} // namespace

// Leading whitespace may come before {\rtf.
bool RtfText::isRtf(const QString& text) {
    return text.trimmed().startsWith("{\\rtf");
}

QString RtfText::toHtml(const QString& rtf, const std::function<QString(const QString&)>& expand) {
    return Converter(expand).run(rtf);
}

// Uses the same expand-then-escape order as flush, but with no formatting.
QString RtfText::plainToHtml(const QString& text,
                             const std::function<QString(const QString&)>& expand) {
    QString expanded = expand ? expand(text) : text;
    QString html = expanded.toHtmlEscaped();
    html.replace('\n', "<br>");
    return html;
}

} // namespace kx::player
