/*
 * Converts between a Report and its line-based text form in both directions. Reading goes line by
 * line: tokenize splits a line into bare words, quoted strings and key=value pairs, and Parser
 * dispatches on the first word to fill the header, pages, bands and objects, stopping at the first
 * error with its line number. A quoted line on its own adds a text line to the text object just
 * before it. Writing walks the report in the same order the parser expects (page objects before
 * bands) and leaves out values equal to a default-built ReportObject's, so written text parses
 * back to the same structure.
 */
#include "platform/report/ReportSource.h"

#include <QMap>

#include <optional>

namespace kx::report {

QString SourceError::toString() const {
    return line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(message) : message;
}

namespace {

// A bare word has an empty key and its text in value, so a bare word and a quoted string differ
// only by the quoted flag.
struct Token {
    QString key;   // empty for a bare word or string
    QString value; // the word, the string or the value after "="
    bool quoted = false;
};

// Reads a quoted string starting at text[*pos] == '"'; *pos ends after the closing quote.
std::optional<QString> readQuoted(const QString& text, qsizetype* pos) {
    QString out;
    qsizetype i = *pos + 1;
    while (i < text.size()) {
        QChar c = text[i];
        if (c == u'\\') {
            if (i + 1 >= text.size()) {
                return std::nullopt;
            }
            QChar n = text[i + 1];
            if (n == u'"' || n == u'\\') {
                out += n;
            } else if (n == u't') {
                out += u'\t';
            } else {
                return std::nullopt;
            }
            i += 2;
            continue;
        }
        if (c == u'"') {
            *pos = i + 1;
            return out;
        }
        out += c;
        ++i;
    }
    return std::nullopt;
}

// Splits a line into words, strings and key=value pairs.
bool tokenize(const QString& line, QList<Token>* tokens, QString* error) {
    // Only the indentation and the spaces between tokens are skipped here, so leading whitespace
    // on a text line is harmless.
    qsizetype i = 0;
    while (true) {
        while (i < line.size() && line[i].isSpace()) {
            ++i;
        }
        if (i >= line.size()) {
            return true;
        }
        Token t;
        if (line[i] == u'"') {
            auto s = readQuoted(line, &i);
            if (!s) {
                *error = QStringLiteral("unterminated or bad string");
                return false;
            }
            t.value = *s;
            t.quoted = true;
        } else {
            qsizetype start = i;
            // A word stops at whitespace, '=' or '"', so x=5 splits into key and value here, while
            // an unquoted value after '=' is read up to the next space and may hold '=' or quotes
            // itself.
            while (i < line.size() && !line[i].isSpace() && line[i] != u'=' && line[i] != u'"') {
                ++i;
            }
            QString word = line.mid(start, i - start);
            if (i < line.size() && line[i] == u'=') {
                ++i;
                // Keys are lowercased so attribute names match in any case, but values such as
                // portrait or bold are later compared as written.
                t.key = word.toLower();
                if (i < line.size() && line[i] == u'"') {
                    auto s = readQuoted(line, &i);
                    if (!s) {
                        *error = QStringLiteral("unterminated or bad string");
                        return false;
                    }
                    t.value = *s;
                    t.quoted = true;
                } else {
                    start = i;
                    while (i < line.size() && !line[i].isSpace()) {
                        ++i;
                    }
                    t.value = line.mid(start, i - start);
                }
            } else {
                if (word.isEmpty()) {
                    *error = QStringLiteral("unexpected character");
                    return false;
                }
                t.value = word;
            }
        }
        // Each token must end at whitespace or at the end of the line, so text such as a"b" fails
        // with "missing space after" instead of being split into two tokens.
        if (i < line.size() && !line[i].isSpace()) {
            *error = QStringLiteral("missing space after \"%1\"").arg(t.value);
            return false;
        }
        tokens->append(t);
    }
}

// One Parser handles one source; line_ and args_ are shared state that the per-keyword helpers
// read, and every error path goes through fail so the current line is recorded with the message.
class Parser {
public:
    explicit Parser(SourceError* error) : error_(error) {}

    // Always returns false so callers can write return fail(...); a later call overwrites the line
    // and message set by an earlier one.
    bool fail(const QString& message) {
        error_->line = line_;
        error_->message = message;
        return false;
    }

    bool parse(const QString& text, Report* report) {
        // Splitting on '\n' alone leaves a trailing '\r' on CRLF input, which is removed per line
        // below.
        const QStringList lines = text.split(u'\n');
        bool sawVersion = false;
        ReportObject* lastText = nullptr;
        for (qsizetype n = 0; n < lines.size(); ++n) {
            line_ = static_cast<int>(n + 1);
            QString line = lines[n];
            if (line.endsWith(u'\r')) {
                line.chop(1);
            }
            const QString trimmed = line.trimmed();
            // Blank lines and '#' comments are skipped before the version check and do not break a
            // run of text lines.
            if (trimmed.isEmpty() || trimmed.startsWith(u'#')) {
                continue;
            }
            QList<Token> tokens;
            QString tokError;
            if (!tokenize(line, &tokens, &tokError)) {
                return fail(tokError);
            }
            // A line that is not blank after trimming always yields at least one token when
            // tokenize succeeds, so first() has an element.
            const Token& head = tokens.first();
            // The first significant line must be exactly the bare word kxreport and one integer,
            // e.g. "kxreport 1"; anything else, including extra tokens, fails before any keyword
            // is read.
            if (!sawVersion) {
                bool ok = false;
                int version = tokens.size() == 2 ? tokens[1].value.toInt(&ok) : 0;
                if (head.quoted || !head.key.isEmpty() || head.value != u"kxreport" || !ok) {
                    return fail(QStringLiteral("the source must start with \"kxreport 1\""));
                }
                if (version < 1 || version > kSourceVersion) {
                    return fail(QStringLiteral("unsupported source version %1").arg(version));
                }
                sawVersion = true;
                continue;
            }
            // A lone quoted string continues the text object on the most recent keyword line;
            // lastText is cleared by every other keyword, so text lines must follow their object
            // directly.
            if (head.quoted) {
                if (lastText == nullptr || tokens.size() != 1) {
                    return fail(QStringLiteral("a text line must follow a text object"));
                }
                lastText->lines.append(head.value);
                continue;
            }
            lastText = nullptr;
            if (!head.key.isEmpty()) {
                return fail(QStringLiteral("expected a keyword, found \"%1=\"").arg(head.key));
            }
            // args_ keeps the tokens after the keyword for the parse helpers; keywords themselves
            // are matched case-insensitively.
            args_ = tokens.mid(1);
            const QString kw = head.value.toLower();
            if (kw == u"connection" || kw == u"printer") {
                // The value may be a bare word or a quoted string, but a key=value token is
                // refused.
                if (args_.size() != 1 || !args_[0].key.isEmpty()) {
                    return fail(QStringLiteral("%1 takes one string").arg(kw));
                }
                (kw == u"connection" ? report->connection : report->printerName) = args_[0].value;
            } else if (kw == u"fileversion") {
                int v = 0;
                if (args_.size() != 1 || !toInt(args_[0].value, &v) || v < 1 || v > 2) {
                    return fail(QStringLiteral("fileversion must be 1 or 2"));
                }
                report->fileVersion = v;
            } else if (kw == u"value") {
                int v = 0;
                if (args_.size() != 1 || !toInt(args_[0].value, &v) || v < 0 || v > 65535) {
                    return fail(QStringLiteral("value must be 0 to 65535"));
                }
                report->streamValue = static_cast<quint16>(v);
            } else if (kw == u"page") {
                // The page is appended before its attributes are parsed so later band and object
                // lines attach to it through pages.last().
                report->pages.append(ReportPage());
                if (!parsePage(&report->pages.last())) {
                    return false;
                }
            } else if (kw == u"band") {
                if (report->pages.isEmpty()) {
                    return fail(QStringLiteral("band before the first page"));
                }
                ReportPage& page = report->pages.last();
                page.bands.append(ReportBand());
                if (!parseBand(&page.bands.last())) {
                    return false;
                }
            } else if (kw == u"text" || kw == u"picture" || kw == u"line" || kw == u"rect") {
                if (report->pages.isEmpty()) {
                    return fail(QStringLiteral("object before the first page"));
                }
                ReportPage& page = report->pages.last();
                // Objects go into the last band of the page if one exists, otherwise onto the page
                // itself, so page-level objects must be written before the first band line.
                QList<ReportObject>& list =
                    page.bands.isEmpty() ? page.objects : page.bands.last().objects;
                ReportObject obj;
                obj.kind = kw == u"text"      ? ObjectKind::Text
                           : kw == u"picture" ? ObjectKind::Picture
                           : kw == u"line"    ? ObjectKind::Line
                                              : ObjectKind::Rectangle;
                if (!parseObject(&obj)) {
                    return false;
                }
                list.append(obj);
                // The pointer is only kept while the following lines are quoted text lines, as any
                // other keyword resets it before the list can grow again.
                if (obj.kind == ObjectKind::Text) {
                    lastText = &list.last();
                }
            } else {
                return fail(QStringLiteral("unknown keyword \"%1\"").arg(head.value));
            }
        }
        if (!sawVersion) {
            line_ = 0;
            return fail(QStringLiteral("the source must start with \"kxreport 1\""));
        }
        return true;
    }

private:
    static bool toInt(const QString& s, int* v) {
        bool ok = false;
        *v = s.toInt(&ok);
        return ok;
    }
    // Values that do not parse or are not finite, such as "nan" or "inf", are refused with the
    // attribute's key named in the message.
    bool number(const Token& t, double* v) {
        bool ok = false;
        *v = t.value.toDouble(&ok);
        if (!ok || !qIsFinite(*v)) {
            return fail(QStringLiteral("%1 needs a number, not \"%2\"").arg(t.key, t.value));
        }
        return true;
    }
    bool nonNegative(const Token& t, double* v) {
        if (!number(t, v)) {
            return false;
        }
        if (*v < 0) {
            return fail(QStringLiteral("%1 must not be negative").arg(t.key));
        }
        return true;
    }
    // The value is split on commas with each part trimmed and must give exactly count non-negative
    // numbers, e.g. size=210,297 for count 2.
    bool numbers(const Token& t, int count, double* out) {
        const QStringList parts = t.value.split(u',');
        if (parts.size() != count) {
            return fail(
                QStringLiteral("%1 needs %2 numbers separated by commas").arg(t.key).arg(count));
        }
        for (int i = 0; i < count; ++i) {
            bool ok = false;
            out[i] = parts[i].trimmed().toDouble(&ok);
            if (!ok || out[i] < 0) {
                return fail(QStringLiteral("%1 needs non-negative numbers").arg(t.key));
            }
        }
        return true;
    }
    // Any name QColor accepts is allowed; "none" in any case gives an invalid colour and is
    // accepted only where allowNone is true, as for fill.
    bool colour(const Token& t, QColor* c, bool allowNone) {
        if (allowNone && t.value.compare(u"none", Qt::CaseInsensitive) == 0) {
            *c = QColor();
            return true;
        }
        QColor parsed(t.value);
        if (!parsed.isValid()) {
            return fail(QStringLiteral("%1: \"%2\" is not a colour").arg(t.key, t.value));
        }
        *c = parsed;
        return true;
    }
    bool unknown(const Token& t) {
        return fail(
            QStringLiteral("unknown attribute \"%1\"").arg(t.key.isEmpty() ? t.value : t.key));
    }

    // Attributes may come in any order; a repeated one overwrites the earlier value.
    bool parsePage(ReportPage* page) {
        bool sized = false;
        for (const Token& t : args_) {
            if (t.key == u"paper") {
                int code = 0;
                if (!toInt(t.value, &code)) {
                    return fail(QStringLiteral("paper needs a paper code"));
                }
                page->paperCode = code;
            } else if (t.key == u"size") {
                double wh[2];
                if (!numbers(t, 2, wh)) {
                    return false;
                }
                if (wh[0] < 1 || wh[1] < 1) {
                    return fail(QStringLiteral("the paper size is too small"));
                }
                page->paperSize = QSizeF(wh[0], wh[1]);
                sized = true;
            } else if (t.key == u"orientation") {
                if (t.value == u"portrait" || t.value == u"landscape") {
                    page->landscape = t.value == u"landscape";
                } else {
                    return fail(QStringLiteral("orientation is portrait or landscape"));
                }
            } else if (t.key == u"margins") {
                double m[4];
                if (!numbers(t, 4, m)) {
                    return false;
                }
                page->marginLeft = m[0];
                page->marginTop = m[1];
                page->marginRight = m[2];
                page->marginBottom = m[3];
            } else {
                return unknown(t);
            }
        }
        if (!sized) {
            // Code 0 takes the printer's paper; Letter stands in until a printer is chosen.
            QSizeF known = paperSizeForCode(page->paperCode == 0 ? 1 : page->paperCode);
            if (!known.isValid()) {
                return fail(QStringLiteral("unknown paper code %1; give size=width,height")
                                .arg(page->paperCode));
            }
            page->paperSize = known;
        }
        // The margin check uses the oriented size, so for a width of 210 the left and right
        // margins must sum to less than 210, and a sum of exactly 210 fails.
        QSizeF s = page->orientedSize();
        if (page->marginLeft + page->marginRight >= s.width() ||
            page->marginTop + page->marginBottom >= s.height()) {
            return fail(QStringLiteral("the margins leave no room on the paper"));
        }
        return true;
    }

    bool parseBand(ReportBand* band) {
        // The first argument must be a bare band kind that bandKindFromName accepts; height and
        // dataset may follow in any order.
        if (args_.isEmpty() || !args_[0].key.isEmpty() ||
            !bandKindFromName(args_[0].value, &band->kind)) {
            return fail(QStringLiteral("band needs a kind such as MasterData"));
        }
        for (const Token& t : args_.mid(1)) {
            if (t.key == u"height") {
                if (!nonNegative(t, &band->height)) {
                    return false;
                }
            } else if (t.key == u"dataset") {
                band->dataSet = t.value;
            } else {
                return unknown(t);
            }
        }
        return true;
    }

    bool parseObject(ReportObject* obj) {
        qsizetype first = 0;
        // A leading bare word is always taken as the name, so in "text bold x=1" the object is
        // named bold and no bold flag is set.
        if (!args_.isEmpty() && args_[0].key.isEmpty() && !args_[0].quoted) {
            obj->name = args_[0].value;
            first = 1;
        }
        double x = 0, y = 0, w = 0, h = 0;
        for (const Token& t : args_.mid(first)) {
            const QString& k = t.key;
            // Attributes valid only for some kinds sit behind a kind test, so, for example, font
            // on a picture falls through to the unknown attribute error.
            bool text = obj->kind == ObjectKind::Text;
            if (k == u"x" || k == u"y") {
                if (!number(t, k == u"x" ? &x : &y)) {
                    return false;
                }
            } else if (k == u"w" || k == u"h") {
                if (!nonNegative(t, k == u"w" ? &w : &h)) {
                    return false;
                }
            } else if (k == u"fill") {
                if (!colour(t, &obj->fill, true)) {
                    return false;
                }
            } else if (k == u"frame") {
                if (!parseFrame(t, &obj->frame)) {
                    return false;
                }
            } else if (k == u"framewidth") {
                if (!nonNegative(t, &obj->frameWidth)) {
                    return false;
                }
            } else if (k == u"framecolor") {
                if (!colour(t, &obj->frameColor, false)) {
                    return false;
                }
            } else if (text && k.isEmpty() &&
                       (t.value == u"bold" || t.value == u"italic" || t.value == u"underline")) {
                (t.value == u"bold"     ? obj->font.bold
                 : t.value == u"italic" ? obj->font.italic
                                        : obj->font.underline) = true;
            } else if (text && k == u"font") {
                if (t.value.trimmed().isEmpty()) {
                    return fail(QStringLiteral("font needs a family name"));
                }
                obj->font.family = t.value;
            } else if (text && k == u"size") {
                // When size is not a valid number, the range message here replaces the one
                // nonNegative already stored, because fail is called again.
                if (!nonNegative(t, &obj->font.size) || obj->font.size < 1 ||
                    obj->font.size > 500) {
                    return fail(QStringLiteral("size must be 1 to 500 points"));
                }
            } else if (text && k == u"charset") {
                if (!toInt(t.value, &obj->font.charset)) {
                    return fail(QStringLiteral("charset needs a number"));
                }
            } else if ((text || obj->kind == ObjectKind::Line) && k == u"color") {
                if (!colour(t, text ? &obj->color : &obj->lineColor, false)) {
                    return false;
                }
            } else if (text && k == u"align") {
                if (t.value == u"left" || t.value == u"center" || t.value == u"right") {
                    obj->align = t.value == u"left"     ? HAlign::Left
                                 : t.value == u"center" ? HAlign::Center
                                                        : HAlign::Right;
                } else {
                    return fail(QStringLiteral("align is left, center or right"));
                }
            } else if (text && k == u"valign") {
                if (t.value == u"top" || t.value == u"center" || t.value == u"bottom") {
                    obj->valign = t.value == u"top"      ? VAlign::Top
                                  : t.value == u"center" ? VAlign::Center
                                                         : VAlign::Bottom;
                } else {
                    return fail(QStringLiteral("valign is top, center or bottom"));
                }
            } else if (text && k == u"sizing") {
                if (t.value == u"fixed" || t.value == u"fitwidth" || t.value == u"grow") {
                    obj->sizing = t.value == u"fixed"      ? Sizing::Fixed
                                  : t.value == u"fitwidth" ? Sizing::FitWidth
                                                           : Sizing::Grow;
                } else {
                    return fail(QStringLiteral("sizing is fixed, fitwidth or grow"));
                }
            } else if (text && k == u"format") {
                obj->format = t.value;
            } else if (obj->kind == ObjectKind::Picture && k == u"field") {
                obj->field = t.value;
            } else if (obj->kind == ObjectKind::Picture && k == u"file") {
                obj->file = t.value;
            } else if (obj->kind == ObjectKind::Line && k == u"width") {
                if (!nonNegative(t, &obj->lineWidth)) {
                    return false;
                }
            } else {
                return unknown(t);
            }
        }
        // x and y default to 0 and may be negative, while w and h must be at least 0.
        obj->rect = QRectF(x, y, w, h);
        // A line needs one zero dimension: w=100 h=0 is horizontal, w=0 h=50 vertical, and both
        // non-zero fails.
        if (obj->kind == ObjectKind::Line && w > 0 && h > 0) {
            return fail(QStringLiteral("a line is horizontal (h=0) or vertical (w=0)"));
        }
        return true;
    }

    // Starts from FrameNone and ORs in each named side, so "left,top" gives FrameLeft | FrameTop;
    // a repeated side changes nothing, and an unknown one fails.
    bool parseFrame(const Token& t, int* frame) {
        *frame = FrameNone;
        if (t.value == u"none") {
            return true;
        }
        if (t.value == u"all") {
            *frame = FrameAll;
            return true;
        }
        for (const QString& side : t.value.split(u',')) {
            if (side == u"left") {
                *frame |= FrameLeft;
            } else if (side == u"top") {
                *frame |= FrameTop;
            } else if (side == u"right") {
                *frame |= FrameRight;
            } else if (side == u"bottom") {
                *frame |= FrameBottom;
            } else {
                return fail(QStringLiteral("frame is none, all or sides such as left,top"));
            }
        }
        return true;
    }

    SourceError* error_;
    int line_ = 0;
    QList<Token> args_;
};

// Escapes exactly the characters readQuoted decodes (quote, backslash, tab), so quoting a string
// and reading it back returns the same text.
QString quote(const QString& s) {
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        if (c == u'"' || c == u'\\') {
            out += u'\\';
            out += c;
        } else if (c == u'\t') {
            out += QStringLiteral("\\t");
        } else {
            out += c;
        }
    }
    out += u'"';
    return out;
}

QString num(double v) {
    // Twelve significant digits in 'g' form keep values such as 0.1 short instead of printing the
    // float's full expansion.
    return QString::number(v, 'g', 12);
}

QString colourName(const QColor& c) {
    if (!c.isValid()) {
        return QStringLiteral("none");
    }
    if (c == QColor(Qt::black)) {
        return QStringLiteral("black");
    }
    if (c == QColor(Qt::white)) {
        return QStringLiteral("white");
    }
    // Opaque colours are written as #RRGGBB and translucent ones as #AARRGGBB, both of which
    // QColor reads back in colour().
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

QString frameName(int frame) {
    if (frame == FrameAll) {
        return QStringLiteral("all");
    }
    QStringList sides;
    if (frame & FrameLeft) {
        sides << QStringLiteral("left");
    }
    if (frame & FrameTop) {
        sides << QStringLiteral("top");
    }
    if (frame & FrameRight) {
        sides << QStringLiteral("right");
    }
    if (frame & FrameBottom) {
        sides << QStringLiteral("bottom");
    }
    return sides.join(u',');
}

void writeObject(const ReportObject& o, const QString& indent, QString* out) {
    // A default-built object gives the values that are left out of the output, so the parser
    // restores them by starting from the same defaults.
    static const ReportObject defaults;
    const char* kw = o.kind == ObjectKind::Text      ? "text"
                     : o.kind == ObjectKind::Picture ? "picture"
                     : o.kind == ObjectKind::Line    ? "line"
                                                     : "rect";
    QString s = indent + QLatin1String(kw);
    if (!o.name.isEmpty()) {
        s += u' ' + o.name;
    }
    s += QStringLiteral(" x=%1 y=%2 w=%3 h=%4")
             .arg(num(o.rect.x()), num(o.rect.y()), num(o.rect.width()), num(o.rect.height()));
    if (o.kind == ObjectKind::Text) {
        s += QStringLiteral(" font=") + quote(o.font.family) + QStringLiteral(" size=") +
             num(o.font.size);
        if (o.font.bold) {
            s += QStringLiteral(" bold");
        }
        if (o.font.italic) {
            s += QStringLiteral(" italic");
        }
        if (o.font.underline) {
            s += QStringLiteral(" underline");
        }
        if (o.font.charset != defaults.font.charset) {
            s += QStringLiteral(" charset=%1").arg(o.font.charset);
        }
        if (o.color != defaults.color) {
            s += QStringLiteral(" color=") + colourName(o.color);
        }
        // The tables are indexed by the enum's underlying value, so their order must match the
        // HAlign, VAlign and Sizing declarations.
        static const char* aligns[] = {"left", "center", "right"};
        static const char* valigns[] = {"top", "center", "bottom"};
        static const char* sizings[] = {"fixed", "fitwidth", "grow"};
        s += QStringLiteral(" align=") + QLatin1String(aligns[static_cast<int>(o.align)]);
        if (o.valign != VAlign::Top) {
            s += QStringLiteral(" valign=") + QLatin1String(valigns[static_cast<int>(o.valign)]);
        }
        s += QStringLiteral(" sizing=") + QLatin1String(sizings[static_cast<int>(o.sizing)]);
        if (!o.format.isEmpty()) {
            s += QStringLiteral(" format=") + quote(o.format);
        }
    }
    if (o.kind == ObjectKind::Picture) {
        if (!o.field.isEmpty()) {
            s += QStringLiteral(" field=") + quote(o.field);
        }
        if (!o.file.isEmpty()) {
            s += QStringLiteral(" file=") + quote(o.file);
        }
    }
    if (o.kind == ObjectKind::Line) {
        s += QStringLiteral(" width=") + num(o.lineWidth);
        if (o.lineColor != defaults.lineColor) {
            s += QStringLiteral(" color=") + colourName(o.lineColor);
        }
    }
    if (o.fill.isValid()) {
        s += QStringLiteral(" fill=") + colourName(o.fill);
    }
    if (o.frame != FrameNone) {
        s += QStringLiteral(" frame=") + frameName(o.frame);
        if (o.frameWidth != defaults.frameWidth) {
            s += QStringLiteral(" framewidth=") + num(o.frameWidth);
        }
        if (o.frameColor != defaults.frameColor) {
            s += QStringLiteral(" framecolor=") + colourName(o.frameColor);
        }
    }
    *out += s + u'\n';
    // Text lines follow their object two spaces further in; the parser skips the indentation and
    // attaches each quoted line to this object.
    if (o.kind == ObjectKind::Text) {
        for (const QString& line : o.lines) {
            *out += indent + QStringLiteral("  ") + quote(line) + u'\n';
        }
    }
}

} // namespace

bool parseReportSource(const QString& text, Report* report, SourceError* error) {
    // Parsing into a local Report leaves *report untouched until success; on failure it is cleared
    // instead, and error may be null.
    Report parsed;
    SourceError err;
    Parser parser(&err);
    if (!parser.parse(text, &parsed)) {
        report->clear();
        if (error) {
            *error = err;
        }
        return false;
    }
    *report = parsed;
    return true;
}

QString writeReportSource(const Report& report, bool withHeader) {
    QString out = QStringLiteral("kxreport %1\n").arg(kSourceVersion);
    // Without the header, only the version line and the pages are written; parsing then keeps the
    // Report defaults for those fields.
    if (withHeader) {
        out += QStringLiteral("fileversion %1\n").arg(report.fileVersion);
        out += QStringLiteral("connection ") + quote(report.connection) + u'\n';
        out += QStringLiteral("value %1\n").arg(report.streamValue);
        out += QStringLiteral("printer ") + quote(report.printerName) + u'\n';
    }
    for (const ReportPage& p : report.pages) {
        out += QStringLiteral("page paper=%1").arg(p.paperCode);
        // The size is written only when paperSizeForCode does not give the stored size for the
        // code, since the parser rebuilds a missing size from the code.
        if (paperSizeForCode(p.paperCode) != p.paperSize) {
            out += QStringLiteral(" size=%1,%2")
                       .arg(num(p.paperSize.width()), num(p.paperSize.height()));
        }
        out += QStringLiteral(" orientation=") +
               (p.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
        out +=
            QStringLiteral(" margins=%1,%2,%3,%4\n")
                .arg(num(p.marginLeft), num(p.marginTop), num(p.marginRight), num(p.marginBottom));
        // Page objects are written before any band because the parser adds objects to the last
        // band once a band line has been read.
        for (const ReportObject& o : p.objects) {
            writeObject(o, QStringLiteral("  "), &out);
        }
        for (const ReportBand& b : p.bands) {
            out += QStringLiteral("  band ") + bandKindName(b.kind) + QStringLiteral(" height=") +
                   num(b.height);
            if (!b.dataSet.isEmpty()) {
                out += QStringLiteral(" dataset=") + quote(b.dataSet);
            }
            out += u'\n';
            for (const ReportObject& o : b.objects) {
                writeObject(o, QStringLiteral("    "), &out);
            }
        }
    }
    return out;
}

} // namespace kx::report
