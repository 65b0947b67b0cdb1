/*
 * Renders a grid's records as an HTML table or an XML data packet and writes the bytes to a file,
 * and supplies the escaping, naming and colour helpers both formats use. Export checks the grid,
 * then runs BuildColumns, the subclass's BuildDocument and WriteFile in that order. BuildDocument
 * reads the columns BuildColumns captured and visits records through ForEachRecord, appending to
 * the shared document buffer. A failure in those steps goes to RecordException, which empties the
 * buffer, calls OnException and, unless Silent is set, throws again. XmlName and XmlNameCaption
 * encode a caption as an XML name and decode it back.
 */
#include "plugin/output/DBExport.h"

#include "platform/data/DataError.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/io/StagedFile.h"
#include "plugin/objects/TableGrid.h"
#include "plugin/output/OutputCommon.h"

#include <QFontInfo>
#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace kx::plugin {

using namespace kx::dataset;

namespace {

// Only right and centre have their own words; any other alignment is written as left.
QString AlignmentWord(Alignment a) {
    switch (a) {
    case taRightJustify:
        return QStringLiteral("right");
    case taCenter:
        return QStringLiteral("center");
    default:
        return QStringLiteral("left");
    }
}

// The plain text of a value (no display format). A failure fails the build.
QString ReadValue(const Field& f) {
    return f.AsString();
}

// The family written for a font (there is no substitutes table here).
QString FontFamily(const QFont& font) {
    return font.family();
}

// A colour left unset (clNone) stands for the fallback.
QColor Resolved(const QColor& color, const QColor& fallback) {
    return color.isValid() ? color : fallback;
}

// Fonts set in pixels report no point size; the matched font has one.
int PointSize(const QFont& font) {
    return font.pointSize() > 0 ? font.pointSize() : QFontInfo(font).pointSize();
}

// The code point at i, moving i past it; a surrogate without its partner
// comes back as itself.
char32_t NextCodePoint(const QString& text, qsizetype& i) {
    // A high surrogate followed by a low one is combined and both units are consumed; "a" followed
    // by a lone high surrogate yields 0x61 and then the surrogate's own value.
    const QChar c = text[i++];
    if (c.isHighSurrogate() && i < text.size() && text[i].isLowSurrogate()) {
        return QChar::surrogateToUcs4(c, text[i++]);
    }
    return c.unicode();
}

QString FromCodePoint(char32_t c) {
    return QString::fromUcs4(&c, 1);
}

// XML 1.0 Char.
bool IsXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// XML 1.0 (Fifth Edition) NameStartChar without ":", which a namespace-aware
// reader would take for a prefix.
bool IsNameStartChar(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c) {
    return IsNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Characters HTML parsers report as errors: controls other than tab, LF and
// CR (form feed too: libxml2 rejects it), surrogates, noncharacters.
bool IsHtmlTextChar(char32_t c) {
    // Tab, LF and CR are allowed before the control ranges are checked, since all three lie below
    // 0x20.
    if (c == 0x9 || c == 0xA || c == 0xD) {
        return true;
    }
    // The mask test catches the last two code points of every plane: 0xFFFE, 0xFFFF, 0x1FFFE and
    // 0x10FFFF all give 0xFFFE after the mask.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0xD800 && c <= 0xDFFF) ||
        (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) {
        return false;
    }
    return c <= 0x10FFFF;
}

// The hex is padded to at least four digits: 0x7 gives "U+0007" and 0x1F600 gives "U+1F600".
QString CodePointName(char32_t c) {
    return QStringLiteral("U+%1").arg(
        QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

} // namespace

bool IsExportableKind(FieldKind kind) {
    switch (kind) {
    case ftUnknown:
    case ftBlob:
    case ftPicture:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftCursor:
    case ftADT:
    case ftArray:
    case ftReference:
    case ftDataSet:
    case ftOraBlob:
    case ftOraClob:
    case ftVariant:
    case ftInterface:
    case ftDispatch:
    case ftGuid:
        return false;
    default:
        // A kind not listed above is exportable only when it lies inside the enumeration's range,
        // so a stray value such as -1 counts as not exportable.
        return kind >= 0 && kind < FieldKindCount;
    }
}

// --- TCustomDBGridExport

bool TCustomDBGridExport::Export() {
    // These checks throw before the try block, so they do not go through RecordException and
    // ignore Silent.
    if (!Grid) {
        throw EDBExportDBGridException("No grid assigned");
    }
    if (!Grid->GetDataSource() || !Grid->GetDataSet()) {
        throw EDBExportDBGridException("Dataset or DataSource unassigned");
    }
    dataSet_ = Grid->GetDataSet();
    lastExceptionMessage_.clear();
    document_.clear();
    // built is set only after both build steps finish; reaching the final return means the file
    // was written as well.
    bool built = false;
    try {
        BuildColumns();
        BuildDocument();
        built = true;
        WriteFile();
    } catch (const kx::data::DataError& e) {
        // When Silent is off, RecordException throws from inside this handler, so Export leaves by
        // that exception; false is returned only in silent mode.
        RecordException(e.message());
        return false;
    } catch (const std::exception& e) {
        RecordException(QString::fromUtf8(e.what()));
        return false;
    }
    return built;
}

// The buffer is cleared so no partial document survives, and OnException runs before any throw,
// when lastExceptionMessage_ already holds the text.
void TCustomDBGridExport::RecordException(const QString& message) {
    lastExceptionMessage_ = message.isEmpty() ? QStringLiteral("Unknown error.") : message;
    document_.clear();
    if (OnException) {
        OnException(*this);
    }
    if (!Silent) {
        throw std::runtime_error(lastExceptionMessage_.toStdString());
    }
}

// carryOn starts true, so without an OnProgress handler the export always goes on; the handler
// stops it by setting carryOn to false.
bool TCustomDBGridExport::Progress(int min, int max, int position, const QString& text) {
    bool carryOn = true;
    if (OnProgress) {
        OnProgress(*this, min, max, position, text, carryOn);
    }
    return carryOn;
}

// Every grid column gets an entry, excluded ones too, so index always equals the column's grid
// position. exportable needs the column included, a field and a kind IsExportableKind accepts; a
// column with an empty title is captioned with its field name.
void TCustomDBGridExport::BuildColumns() {
    columns_.clear();
    const std::vector<GridColumn>& cols = Grid->Columns();
    for (size_t i = 0; i < cols.size(); ++i) {
        TExportColumn c;
        c.index = int(i);
        c.included = cols[i].visible || IncludeHidden;
        c.caption = cols[i].title.isEmpty() ? cols[i].fieldName : cols[i].title;
        c.field = Grid->ColumnField(int(i));
        c.alignment = cols[i].alignment;
        c.exportable = c.included && c.field && IsExportableKind(c.field->DataType());
        columns_.push_back(c);
    }
}

void TCustomDBGridExport::ForEachRecord(const std::function<void(int number)>& writeRow) {
    kx::dataset::DataSet& ds = *dataSet_;
    // A single-record export numbers its row with RecNo and writes nothing for an empty data set
    // unless a new record is being inserted.
    if (Range == esCurrentRecord) {
        if (!ds.IsEmpty() || ds.State() == dsInsert) {
            writeRow(ds.RecNo());
        }
        return;
    }
    ScanGuard scan(ds);
    const int count = ds.RecordCount();
    int number = 0;
    // Records are numbered from 1, and Progress is called after each row is written, so a false
    // answer stops the export after that row.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        writeRow(++number);
        if (!Progress(0, count, number, Caption)) {
            break;
        }
    }
}

// The document goes out through a StagedFile in one write and is committed only after that write
// returns.
void TCustomDBGridExport::WriteFile() {
    kx::io::StagedFile out(FileName, false);
    out.Write(document_);
    out.Commit();
}

// --- TDBGridHTMLExport

TDBGridHTMLExport::TDBGridHTMLExport() {
    // The form without a DOCTYPE; the bytes are UTF-8 (see Line).
    Header << QStringLiteral(
                  "<html><head>"
                  "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                  "<title><#TITLE></title>")
           << QStringLiteral("<style type=text/css>") << QStringLiteral("#STYLE")
           << QStringLiteral("</style>") << QStringLiteral("</head><body>");
    Footer << QStringLiteral("</body></html>");
}

// Every line is appended as UTF-8 followed by CR LF, matching the charset that the header's meta
// tag declares.
void TDBGridHTMLExport::Line(const QString& text) {
    Document() += text.toUtf8();
    Document() += "\r\n";
}

// Odd rows use the grid colour and font colour, defaulting to white and black; even rows use the
// alternate colours, each falling back to its odd-row value. One alignment rule follows per
// included column, named by its grid index.
QString TDBGridHTMLExport::StyleRules() const {
    const QFont font = Grid->font();
    const QColor base = Resolved(Grid->Color, Qt::white);
    const QColor text = Resolved(Grid->FontColor, Qt::black);
    const QColor altBase = Resolved(Grid->AlternateRowColor, base);
    const QColor altText = Resolved(Grid->AlternateRowFontColor, text);
    const QString style = CssFontStyle(font);
    QString rules;
    const QString rule =
        QStringLiteral(" {FONT-FAMILY: %1; FONT-SIZE: %2pt; %3 COLOR: #%4; BACKGROUND: #%5;}\r\n");
    rules += QStringLiteral(".odd") + rule.arg(FontFamily(font))
                                          .arg(PointSize(font))
                                          .arg(style, HtmlColor(text), HtmlColor(base));
    rules += QStringLiteral(".even") + rule.arg(FontFamily(font))
                                           .arg(PointSize(font))
                                           .arg(style, HtmlColor(altText), HtmlColor(altBase));
    for (const TExportColumn& c : Columns()) {
        if (c.included) {
            rules += QStringLiteral(".Column%1 {TEXT-ALIGN: %2;}\r\n")
                         .arg(c.index)
                         .arg(AlignmentWord(c.alignment));
        }
    }
    return rules;
}

void TDBGridHTMLExport::BuildDocument() {
    QString header;
    for (const QString& line : Header) {
        header += line + QStringLiteral("\r\n");
    }
    // "#STYLE" is replaced before "<#TITLE>", so a title that itself contains "#style" stays text
    // instead of receiving the rules; both replacements ignore case.
    header.replace(QStringLiteral("#STYLE"), StyleRules(), Qt::CaseInsensitive);
    header.replace(QStringLiteral("<#TITLE>"), HtmlEscape(DocTitle), Qt::CaseInsensitive);
    Line(header);
    Line(QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"2\">"));
    if (IncludeColumnHeader) {
        const QFont tf = Grid->TitleFont;
        // Header cells fall back from FixedColor to light grey, and their text from TitleFontColor
        // to FontColor to black.
        const QColor titleColor = Resolved(Grid->FixedColor, QColor(Qt::lightGray));
        const QColor titleText =
            Resolved(Grid->TitleFontColor, Resolved(Grid->FontColor, Qt::black));
        Line(QStringLiteral("<tr>"));
        for (const TExportColumn& c : Columns()) {
            if (!c.included) {
                continue;
            }
            QString caption = HtmlEscape(c.caption);
            // Each tag wraps the previous result, so a bold italic title font gives
            // "<i><b>Name</b></i>".
            if (tf.bold()) {
                caption = "<b>" + caption + "</b>";
            }
            if (tf.italic()) {
                caption = "<i>" + caption + "</i>";
            }
            if (tf.underline()) {
                caption = "<u>" + caption + "</u>";
            }
            if (tf.strikeOut()) {
                caption = "<s>" + caption + "</s>";
            }
            const QString font =
                QStringLiteral("<font face=\"%1\" color=\"#%2\" size=\"%3\">%4</font>")
                    .arg(HtmlEscape(FontFamily(tf)), HtmlColor(titleText))
                    .arg(HtmlFontSize(PointSize(tf)))
                    .arg(caption);
            Line(QStringLiteral("<th bgcolor=\"#%1\" align=\"%2\">%3</th>")
                     .arg(HtmlColor(titleColor), AlignmentWord(c.alignment), font));
        }
        Line(QStringLiteral("</tr>"));
    }
    ForEachRecord([&](int number) {
        // Parity comes from the number ForEachRecord passes, so record 1 is odd; a single-record
        // export takes its parity from RecNo.
        QString row = number % 2 != 0 ? QStringLiteral("<tr class=\"odd\">")
                                      : QStringLiteral("<tr class=\"even\">");
        for (const TExportColumn& c : Columns()) {
            if (!c.included) {
                continue;
            }
            // Non-exportable columns and empty values both become "&nbsp;", so every included
            // column still gets a non-empty cell.
            const QString value = c.exportable ? HtmlEscape(ReadValue(*c.field)) : QString();
            row += QStringLiteral("<td class=\"column%1\">%2</td>")
                       .arg(c.index)
                       .arg(value.isEmpty() ? QStringLiteral("&nbsp;") : value);
        }
        row += QStringLiteral("</tr>");
        Line(row);
    });
    Line(QStringLiteral("</table>"));
    for (const QString& line : Footer) {
        Line(line);
    }
}

// --- TDBGridXMLExport

void TDBGridXMLExport::BuildDocument() {
    QByteArray& doc = Document();
    // Attribute names must be unique and valid XML names.
    std::vector<QByteArray> names(Columns().size());
    std::set<QString> used;
    // names is indexed like Columns(); entries for excluded columns or columns without a field
    // stay empty and are never written.
    for (size_t i = 0; i < Columns().size(); ++i) {
        const TExportColumn& c = Columns()[i];
        if (!c.included || !c.field) {
            continue;
        }
        QString name = XmlName(c.caption);
        const QString base = name;
        // Clashes are checked case-insensitively and resolved with a counter: captions "Name",
        // "name" and "NAME" give "Name", "name_2" and "NAME_3".
        for (int n = 2; used.count(name.toLower()) != 0; ++n) {
            name = base + QStringLiteral("_") + QString::number(n);
        }
        used.insert(name.toLower());
        names[i] = name.toUtf8();
    }
    doc += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    doc += "<DATAPACKET Version=\"1.0\">\r\n";
    doc += "  <METADATA>\r\n    <FIELDS>\r\n";
    // The metadata lists every included column with a field, whatever its kind; rows carry
    // attributes only for exportable columns.
    for (size_t i = 0; i < Columns().size(); ++i) {
        const TExportColumn& c = Columns()[i];
        if (c.included && c.field) {
            doc += "      <FIELD ATTRNAME=\"" + names[i] + "\" FIELDTYPE=\"" +
                   XmlFieldType(c.field->DataType()).toUtf8() + "\"/>\r\n";
        }
    }
    doc += "    </FIELDS>\r\n  </METADATA>\r\n  <ROWDATA>\r\n";
    ForEachRecord([&](int number) {
        QByteArray row = "    <ROW";
        for (size_t i = 0; i < Columns().size(); ++i) {
            const TExportColumn& c = Columns()[i];
            if (!c.exportable) {
                continue;
            }
            QByteArray value;
            // The bare character error is rethrown with its record number and caption, and
            // Export's std::exception handler then records it.
            try {
                value = XmlAttributeValue(ReadValue(*c.field));
            } catch (const std::invalid_argument& e) {
                throw std::runtime_error(QStringLiteral("Record %1, column \"%2\": %3")
                                             .arg(number)
                                             .arg(c.caption, QString::fromUtf8(e.what()))
                                             .toStdString());
            }
            row += " " + names[i] + "=\"" + value + "\"";
        }
        row += "/>\r\n";
        doc += row;
    });
    doc += "  </ROWDATA>\r\n</DATAPACKET>\r\n";
}

// --- pieces

QString HtmlColor(const QColor& color) {
    // Each channel gets two lowercase hex digits, with no "#": pure red gives "ff0000". Alpha is
    // ignored.
    return QStringLiteral("%1%2%3")
        .arg(color.red(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'));
}

int HtmlFontSize(int points) {
    // The sign is dropped first, so -11 and 11 both map to size 3; 18 points gives 5, and anything
    // above 35 gives 7.
    const int p = std::abs(points);
    if (p <= 8) {
        return 1;
    }
    if (p <= 10) {
        return 2;
    }
    if (p <= 12) {
        return 3;
    }
    if (p <= 17) {
        return 4;
    }
    if (p <= 23) {
        return 5;
    }
    if (p <= 35) {
        return 6;
    }
    return 7;
}

QString CssFontStyle(const QFont& font) {
    QString s;
    if (font.bold()) {
        s += QStringLiteral("FONT-WEIGHT: bold; ");
    }
    if (font.italic()) {
        s += QStringLiteral("FONT-STYLE: italic; ");
    }
    // Underline and strike-out share one TEXT-DECORATION declaration, since a second declaration
    // would override the first.
    if (font.underline() && font.strikeOut()) {
        s += QStringLiteral("TEXT-DECORATION: underline line-through; ");
    } else if (font.underline()) {
        s += QStringLiteral("TEXT-DECORATION: underline; ");
    } else if (font.strikeOut()) {
        s += QStringLiteral("TEXT-DECORATION: line-through; ");
    }
    return s;
}

QString HtmlEscape(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    // Whole code points are tested, so a valid surrogate pair is kept as two units and an unpaired
    // surrogate is dropped. The kept text is then escaped, so "a", U+0001, "<b" becomes "a&lt;b".
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype start = i;
        if (IsHtmlTextChar(NextCodePoint(text, i))) {
            kept.append(text.constData() + start, i - start);
        }
    }
    return kept.toHtmlEscaped();
}

QString XmlName(const QString& caption) {
    if (caption.isEmpty()) {
        return QStringLiteral("_");
    }
    // Names starting with "xml" are reserved; "xmlns" would even declare a
    // namespace on every row.
    const bool reserved = caption.startsWith(QStringLiteral("xml"), Qt::CaseInsensitive);
    QString out;
    for (qsizetype i = 0; i < caption.size();) {
        const bool first = i == 0;
        const char32_t c = NextCodePoint(caption, i);
        // Only the first code point must be a name start; with a reserved prefix it is always
        // escaped, so "xmlns" becomes "_x0078_mlns" and "1st" becomes "_x0031_st".
        bool keep = first ? IsNameStartChar(c) && !reserved : IsNameChar(c);
        // "_x" and a lone "_" (the empty caption's name) stay readable back.
        if (c == '_' && (caption.size() == 1 || (i < caption.size() && caption[i] == u'x'))) {
            keep = false;
        }
        if (keep) {
            out += FromCodePoint(c);
        } else {
            // Escapes use four hex digits, or eight above U+FFFF, which are the lengths
            // XmlNameCaption accepts; a space becomes "_x0020_".
            out += QStringLiteral("_x") +
                   QString::number(uint(c), 16)
                       .toUpper()
                       .rightJustified(c > 0xFFFF ? 8 : 4, QLatin1Char('0')) +
                   QLatin1Char('_');
        }
    }
    return out;
}

// Reverses XmlName: "_" alone gives the empty caption, and each "_x" followed by four or eight hex
// digits and "_" becomes that code point, so "_x0031_st" gives "1st". Any other "_x" stays as
// written.
QString XmlNameCaption(const QString& name) {
    if (name == QStringLiteral("_")) {
        return {};
    }
    const auto isHex = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    QString out;
    for (qsizetype i = 0; i < name.size();) {
        if (name[i] == u'_' && i + 1 < name.size() && name[i + 1] == u'x') {
            const qsizetype end = name.indexOf(u'_', i + 2);
            const qsizetype digits = end - (i + 2);
            const QString hex = name.mid(i + 2, digits);
            // indexOf gives -1 when no closing "_" follows, which end > 0 rejects.
            if (end > 0 && (digits == 4 || digits == 8) &&
                std::all_of(hex.begin(), hex.end(), isHex)) {
                const uint c = hex.toUInt(nullptr, 16);
                if (c <= 0x10FFFF) {
                    // Values up to U+FFFF become one UTF-16 unit as they stand, so an escaped lone
                    // surrogate comes back as that unit.
                    out += c > 0xFFFF ? FromCodePoint(c) : QString(QChar(char16_t(c)));
                    i = end + 1;
                    continue;
                }
            }
        }
        out += name[i++];
    }
    return out;
}

// Produces UTF-8 bytes ready to sit between double quotes: the four markup characters become
// entities, and tab, LF and CR become character references. A lone surrogate reaches IsXmlChar as
// its own value and is refused with invalid_argument naming it, e.g. "U+D800".
QByteArray XmlAttributeValue(const QString& value) {
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size();) {
        const char32_t c = NextCodePoint(value, i);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        // References, or a reader's normalisation turns them into blanks.
        case '\t':
            out += "&#9;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            if (!IsXmlChar(c)) {
                // Not even a character reference may carry it.
                throw std::invalid_argument(
                    (CodePointName(c) + QStringLiteral(" is not a character XML 1.0 allows"))
                        .toStdString());
            }
            // ASCII goes in as its single byte; everything else is encoded as UTF-8.
            if (c < 0x80) {
                out += char(c);
            } else {
                out += FromCodePoint(c).toUtf8();
            }
        }
    }
    return out;
}

// Gives the type names for the metadata's FIELDTYPE: ftChar and ftFixedChar map to "String" while
// ftString maps to "WideString", and any kind not listed gives "Unknown".
QString XmlFieldType(FieldKind kind) {
    switch (kind) {
    case ftChar:
    case ftFixedChar:
        return QStringLiteral("String");
    case ftString:
        return QStringLiteral("WideString");
    case ftSmallInt:
        return QStringLiteral("SmallInt");
    case ftInteger:
        return QStringLiteral("Integer");
    case ftWord:
        return QStringLiteral("Word");
    case ftBoolean:
        return QStringLiteral("Boolean");
    case ftFloat:
        return QStringLiteral("Float");
    case ftCurrency:
        return QStringLiteral("Currency");
    case ftBCD:
        return QStringLiteral("BCD");
    case ftDate:
        return QStringLiteral("Date");
    case ftTime:
        return QStringLiteral("Time");
    case ftDateTime:
        return QStringLiteral("DateTime");
    case ftBytes:
        return QStringLiteral("Bytes");
    case ftVarBytes:
        return QStringLiteral("VarBytes");
    case ftAutoInc:
        return QStringLiteral("AutoInc");
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob:
        return QStringLiteral("Memo");
    case ftPicture:
        return QStringLiteral("Graphic");
    case ftBigInt:
        return QStringLiteral("LargeInt");
    case ftGuid:
        return QStringLiteral("Guid");
    case ftTimeStamp:
        return QStringLiteral("SQLTimeStamp");
    case ftFMTBcd:
        return QStringLiteral("FMTBCD");
    case ftVariant:
        return QStringLiteral("Variant");
    case ftInterface:
        return QStringLiteral("Interface");
    case ftDispatch:
        return QStringLiteral("IDispatch");
    case ftADT:
        return QStringLiteral("ADT");
    case ftArray:
        return QStringLiteral("Array");
    case ftReference:
        return QStringLiteral("Reference");
    case ftDataSet:
        return QStringLiteral("DataSet");
    case ftBlob:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
        return QStringLiteral("Blob");
    default:
        return QStringLiteral("Unknown");
    }
}

} // namespace kx::plugin
