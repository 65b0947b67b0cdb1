// Exporters that write what a table window's grid shows: an HTML page or an
// XML data packet. Both follow the grid's column collection (order,
// visibility, titles) and read the values from its data set.
//
//   TDBGridHTMLExport e;
//   e.Grid = &table.DBGrid();
//   e.FileName = "/tmp/list.html";
//   if (!e.Export()) show(e.LastExceptionMessage());
#pragma once

#include "platform/dataset/Field.h"
#include "platform/dataset/FieldKind.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <vector>

namespace kx::dataset {
class DataSet;
} // namespace kx::dataset

namespace kx::plugin {

class TableGrid;
struct GridColumn;

// Whether values of this kind are written by the exports: everything but the
// binary, object and unknown kinds (memo and bytes are written).
bool IsExportableKind(kx::dataset::FieldKind kind);

// The export's failure without grid or data.
class EDBExportDBGridException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum TExportRange { esCurrentRecord, esAllRecords };

// One grid column as the exporters see it.
struct TExportColumn {
    int index = 0;         // among all grid columns
    bool included = false; // visible, or hidden ones are included
    QString caption;       // the title caption
    kx::dataset::Field* field = nullptr;
    bool exportable = false; // included, has a field of an exportable kind
    kx::dataset::Alignment alignment = kx::dataset::taLeftJustify;
};

class TCustomDBGridExport {
public:
    using ProgressEvent = std::function<void(TCustomDBGridExport& sender, int min, int max,
                                             int position, const QString& text, bool& carryOn)>;
    using NotifyEvent = std::function<void(TCustomDBGridExport& sender)>;

    TCustomDBGridExport() = default;
    virtual ~TCustomDBGridExport() = default;
    TCustomDBGridExport(const TCustomDBGridExport&) = delete;
    TCustomDBGridExport& operator=(const TCustomDBGridExport&) = delete;

    QString Caption;
    TableGrid* Grid = nullptr;
    QString FileName;
    bool Silent = true; // errors are recorded, not raised
    bool IncludeHidden = false;
    TExportRange Range = esAllRecords;
    ProgressEvent OnProgress;
    NotifyEvent OnException;

    // Builds the document and, when that succeeded, puts the new file in
    // place of any file of that name in one atomic step. Returns whether
    // the file was written; a failure's message is in LastExceptionMessage
    // (raised again when Silent is off). Throws EDBExportDBGridException
    // "No grid assigned" / "Dataset or DataSource unassigned" always.
    bool Export();
    QString LastExceptionMessage() const { return lastExceptionMessage_; }

protected:
    // Reports progress; false when the listener asks to stop.
    bool Progress(int min, int max, int position, const QString& text);
    // Builds the whole document into Document(); throws on failure.
    virtual void BuildDocument() = 0;
    // Writes the records (all or the current one), calling writeRow for each
    // with its number; position and controls restored afterwards.
    void ForEachRecord(const std::function<void(int number)>& writeRow);

    kx::dataset::DataSet& DataSet() const { return *dataSet_; }
    const std::vector<TExportColumn>& Columns() const { return columns_; }
    QByteArray& Document() { return document_; }

private:
    void BuildColumns();
    void WriteFile();
    void RecordException(const QString& message);

    kx::dataset::DataSet* dataSet_ = nullptr;
    std::vector<TExportColumn> columns_;
    QByteArray document_;
    QString lastExceptionMessage_;
};

class TDBGridHTMLExport : public TCustomDBGridExport {
public:
    TDBGridHTMLExport();

    bool IncludeColumnHeader = true;
    QStringList Header; // "<#TITLE>" and "#STYLE" are filled in
    QStringList Footer;
    QString DocTitle;

protected:
    void BuildDocument() override;

private:
    void Line(const QString& text);
    QString StyleRules() const;
};

class TDBGridXMLExport : public TCustomDBGridExport {
protected:
    void BuildDocument() override;
};

// --- pieces of the HTML page, for the exporter and its tests

// Six lower-case hex digits, red green blue.
QString HtmlColor(const QColor& color);
// The font size of the <font> tag for a size in points.
int HtmlFontSize(int points);
// "FONT-WEIGHT: bold; " ... for the font's styles; "" for a plain font.
QString CssFontStyle(const QFont& font);
// Text made safe inside HTML elements and attributes; characters an HTML
// parser rejects (controls other than tab, LF, CR; surrogates without
// their partner; noncharacters) are left out.
QString HtmlEscape(const QString& text);
// A valid XML 1.0 (Fifth Edition) name for a column caption, unique to it:
// characters a name cannot hold there are written "_xHHHH_" (above U+FFFF
// "_xHHHHHHHH_"), as are ":", an "_" before "x" and the first character of
// a caption starting with "xml". An empty caption is "_" and "_" is "_x005F_".
QString XmlName(const QString& caption);
// The caption an XmlName was made from.
QString XmlNameCaption(const QString& name);
// An attribute value of the UTF-8 packet: markup characters, tab, CR and LF
// as references. Throws std::invalid_argument for a character XML 1.0 does
// not allow (controls other than tab, CR, LF; lone surrogates; U+FFFE/FFFF).
QByteArray XmlAttributeValue(const QString& value);
// The packet's field type word: "WideString", "Integer", "DateTime", ...
QString XmlFieldType(kx::dataset::FieldKind kind);

} // namespace kx::plugin
