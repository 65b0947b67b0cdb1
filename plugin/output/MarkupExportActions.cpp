#include "plugin/output/MarkupExportActions.h"

#include "platform/dataset/FormatSettings.h"

#include "plugin/base/Application.h"
#include "plugin/base/BoolWords.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/base/Options.h"
#include "plugin/base/Tokens.h"
#include "plugin/objects/DBTable.h"
#include "plugin/output/DBExport.h"
#include "plugin/output/OutputCommon.h"

namespace kx::plugin {

namespace {

// The lines of a text, as a string list takes them: a final line break
// starts no further line.
QStringList Lines(const std::string& text) {
    QStringList lines = QString::fromStdString(PipeToLineBreaks(text))
                            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                            .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                            .split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// Runs an exporter on the table's grid. A failed export is told to the
// publication: a silent failure would look like a written file.
void RunExport(TADOTableForm& t, TCustomDBGridExport& e, const std::string& file) {
    t.CommitEdits(false);
    e.Grid = &t.DBGrid();
    e.FileName = QString::fromStdString(file);
    WaitCursor wait;
    const kx::dataset::FormatSettings::Hold settings;
    if (!e.Export()) {
        ReportError(e.LastExceptionMessage().toStdString());
    }
}

} // namespace

void ExportToHtmlAction(TADOTableForm& t, const ActionParams& p) {
    TDBGridHTMLExport e;
    {
        OptionsScope scope(p[3]);
        std::string v;
        e.Range = RangeIsCurrent() ? esCurrentRecord : esAllRecords;
        e.IncludeHidden = OptionIsTrue("IncludeHidden");
        if (GetOption("IncludeFieldNames", v)) {
            e.IncludeColumnHeader = IsTrueWord(v);
        }
        if (GetOption("HTMLHeader", v)) {
            e.Header = Lines(v);
        }
        if (GetOption("HTMLFooter", v)) {
            e.Footer = Lines(v);
        }
        if (GetOption("Title", v)) {
            e.DocTitle = QString::fromStdString(v);
        }
    }
    ReportFailures([&] { RunExport(t, e, p[2]); });
}

void ExportToXmlAction(TADOTableForm& t, const ActionParams& p) {
    TDBGridXMLExport e;
    {
        OptionsScope scope(p[3]);
        e.Range = RangeIsCurrent() ? esCurrentRecord : esAllRecords;
        e.IncludeHidden = OptionIsTrue("IncludeHidden");
    }
    ReportFailures([&] { RunExport(t, e, p[2]); });
}

} // namespace kx::plugin
