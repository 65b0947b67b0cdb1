// The report model: design pages, bands and the objects placed on them.
// All positions and sizes are points (1/72 inch); objects on a page without
// bands are relative to the paper's top-left corner, objects in a band are
// relative to the band's top-left corner (x from the paper's left edge).
#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace kx::report {

enum class BandKind {
    ReportTitle,
    PageHeader,
    MasterHeader,
    MasterData,
    DetailData,
    MasterFooter,
    PageFooter,
    ReportSummary
};

enum class ObjectKind { Text, Picture, Line, Rectangle };

// How a text box takes its size from its text.
enum class Sizing {
    Fixed,    // the box keeps its size; lines are not wrapped and are clipped to the box
    FitWidth, // the box's width follows the widest line
    Grow      // words wrap at the box width and the box grows downwards
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

// Which sides of an object's box get a frame line.
enum FrameSide {
    FrameNone = 0,
    FrameLeft = 1,
    FrameTop = 2,
    FrameRight = 4,
    FrameBottom = 8,
    FrameAll = 15
};

struct FontSpec {
    QString family = QStringLiteral("Arial");
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int charset = 1; // kept for the designer, not used for drawing
    bool operator==(const FontSpec&) const = default;
};

struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QString name;
    QRectF rect; // x, y, width, height
    // Text
    QStringList lines; // the text, line by line, with [expressions]
    FontSpec font;
    QColor color = Qt::black;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    Sizing sizing = Sizing::Fixed;
    QString format; // display format for numbers and dates; empty prints values as they are
    // Every kind
    QColor fill; // invalid colour: transparent
    int frame = FrameNone;
    double frameWidth = 1;
    QColor frameColor = Qt::black;
    // Picture: a BLOB column ("Table.Field") or a file
    QString field;
    QString file;
    // Line
    double lineWidth = 1;
    QColor lineColor = Qt::black;
    bool operator==(const ReportObject&) const = default;
};

struct ReportBand {
    BandKind kind = BandKind::MasterData;
    double height = 0;
    QString dataSet; // data bands: the data set iterated, by name
    QList<ReportObject> objects;
    bool operator==(const ReportBand&) const = default;
};

struct ReportPage {
    int paperCode = 1;             // Windows paper code; 256 a custom size, 0 the printer's paper
    QSizeF paperSize = {612, 792}; // portrait width and height
    bool landscape = false;
    double marginLeft = 36, marginTop = 36, marginRight = 36, marginBottom = 36;
    QList<ReportObject> objects; // objects outside any band
    QList<ReportBand> bands;
    bool operator==(const ReportPage&) const = default;

    // The paper as it lies: width and height swapped in landscape.
    QSizeF orientedSize() const;
    // True when the page is laid out band by band.
    bool banded() const { return !bands.isEmpty(); }
    // The first band of the kind, or nullptr.
    const ReportBand* band(BandKind kind) const;
};

struct Report {
    int fileVersion = 2;     // the header's version byte, 1 or 2
    QString connection;      // connection text kept from the header, never used here
    quint16 streamValue = 0; // the 16-bit value ahead of the printer name
    QString printerName;     // printer chosen when the report was designed
    QList<ReportPage> pages;
    bool operator==(const Report&) const = default;

    bool isEmpty() const { return pages.isEmpty(); }
    void clear() { *this = Report(); }
};

// Portrait size in points of a Windows paper code; an invalid size for codes not known.
QSizeF paperSizeForCode(int code);

// Names used in report sources, e.g. "MasterData"; fromName returns false for unknown names.
QString bandKindName(BandKind kind);
bool bandKindFromName(const QString& name, BandKind* kind);

} // namespace kx::report
