/*
 * Exports a table's grid columns to a CSV file and imports CSV lines into its data set, driven by
 * action parameters where p[2] is the file and p[3] the option text. Export builds the column list
 * from the grid, writes through a StagedFile and commits it last; a UTF-8 target with an ASCII
 * delimiter takes a byte path that skips per-value QString encoding. Import opens the file and a
 * CsvLineReader, then runs inside an ImportScope that sets the table up for bulk appends and
 * restores it afterwards. Data lines are split and handed to ImportRows through a column map built
 * at the first data line.
 */
#include "plugin/output/CsvActions.h"

#include "platform/data/DataError.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/FormatSettings.h"
#include "platform/io/StagedFile.h"
#include "plugin/base/Application.h"
#include "plugin/base/BoolWords.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/base/HostLink.h"
#include "plugin/base/Messages.h"
#include "plugin/base/Options.h"
#include "plugin/objects/DBForm.h"
#include "plugin/objects/DBTable.h"
#include "plugin/objects/TableGrid.h"
#include "plugin/output/CsvImportRows.h"
#include "plugin/output/CsvText.h"
#include "plugin/output/DBExport.h"
#include "plugin/output/OutputCommon.h"

#include <QFile>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace kx::plugin {

using namespace kx::dataset;

namespace {

struct ExportOptions {
    bool currentOnly = false;
    QString delimiter = QStringLiteral(",");
    bool includeHidden = false;
    bool fieldNames = false;
    bool columnTitles = false;
    bool append = false;
    bool forceQuotes = false;
    QString encoding;
    bool bom = false;
};

struct ImportOptions {
    QString delimiter = QStringLiteral(",");
    bool containsFieldNames = false;
    bool matchFieldNames = false;
    QString encoding;
};

QString EncodingOption() {
    std::string v;
    GetOptionTrimmed("Encoding", v);
    return QString::fromStdString(v);
}

// An empty delimiter would run the values together; it counts as the default.
QString DelimiterOption() {
    std::string v;
    if (GetOption("Delimiter", v) && !v.empty()) {
        return QString::fromStdString(v);
    }
    return QStringLiteral(",");
}

// The option readers below all run while scope, built from text, is alive; ReadExportOptions sets
// every field.
ExportOptions ReadExportOptions(std::string_view text) {
    OptionsScope scope(text);
    ExportOptions o;
    o.currentOnly = RangeIsCurrent();
    o.delimiter = DelimiterOption();
    o.includeHidden = OptionIsTrue("IncludeHidden");
    o.fieldNames = OptionIsTrue("IncludeFieldNames");
    o.columnTitles = OptionIsTrue("UseColumnTitles");
    o.append = OptionIsTrue("Append");
    o.forceQuotes = OptionIsTrue("ForceQuotes");
    o.encoding = EncodingOption();
    o.bom = OptionIsTrue("BOM");
    return o;
}

ImportOptions ReadImportOptions(std::string_view text) {
    OptionsScope scope(text);
    ImportOptions o;
    o.delimiter = DelimiterOption();
    o.containsFieldNames = OptionIsTrue("ContainsFieldNames");
    o.matchFieldNames = OptionIsTrue("MatchFieldNames");
    o.encoding = EncodingOption();
    return o;
}

// name is the column title or the field name, depending on UseColumnTitles; field comes from the
// grid column.
struct CsvColumn {
    QString name;
    Field* field;
};

// The field's plain text, except that a floating-point value is written with
// the fewest digits that read back as the same value: the 15 digits of the
// plain text would change values such as 0.1 + 0.2 on the way back.
QString ValueText(const Field& f) {
    if (f.DataType() != ftFloat || f.IsNull()) {
        return f.AsString();
    }
    const double d = f.AsFloat();
    // to_chars would print inf or nan here, so the field's own text is used instead.
    if (!std::isfinite(d)) {
        return f.AsString();
    }
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    QString text = QString::fromLatin1(buf, r.ptr - buf);
    // With a comma separator, 0.1 + 0.2 comes out as "0,30000000000000004".
    text.replace(QLatin1Char('.'), FormatSettings::Current().decimalSeparator);
    return text;
}

// Builds one record line ending in CRLF, quoting each value that is forced or needs it.
QString RowLine(const std::vector<CsvColumn>& columns, const ExportOptions& o) {
    QString line;
    bool first = true;
    for (const CsvColumn& c : columns) {
        if (!first) {
            line += o.delimiter;
        }
        first = false;
        const QString value = ValueText(*c.field);
        line += o.forceQuotes || CsvNeedsQuotes(value, o.delimiter) ? QuoteCsv(value) : value;
    }
    // A row of empty values (one column, or a blank delimiter) would read
    // as a blank line, which the import skips.
    if (CsvLineIsBlank(line)) {
        // A single empty column gives an empty line, which becomes a pair of quotes.
        line.prepend(QStringLiteral("\"\""));
    }
    return line + QStringLiteral("\r\n");
}

// Lets the byte path compare the delimiter byte by byte, since ASCII text has the same bytes in
// Latin-1 and UTF-8.
bool IsAscii(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// An empty encoding name counts as UTF-8.
bool IsUtf8(const QString& encoding) {
    return encoding.isEmpty() || QStringConverter::encodingForName(encoding.toUtf8().constData()) ==
                                     QStringConverter::Utf8;
}

// CsvNeedsQuotes for UTF-8 bytes and an ASCII delimiter: a byte at or below
// a blank is such a character in UTF-8, and no other byte is ASCII.
bool BytesNeedQuotes(std::string_view value, const QByteArray& delimiter) {
    for (const char c : value) {
        if (c == '"' || c == '\r' || c == '\n' || delimiter.contains(c)) {
            return true;
        }
    }
    // A value such as " x" or "x\t", starting or ending at or below a blank, is quoted as well.
    return !value.empty() && (uchar(value.front()) <= ' ' || uchar(value.back()) <= ' ');
}

// RowLine as UTF-8 into line, text fields read as the record set holds them.
void RowBytes(QByteArray& line, const std::vector<CsvColumn>& columns, const ExportOptions& o,
              const QByteArray& delimiter, std::string& text) {
    line.clear();
    bool first = true;
    for (const CsvColumn& c : columns) {
        if (!first) {
            line += delimiter;
        }
        first = false;
        QByteArray converted;
        std::string_view value;
        if (c.field->TextUtf8(text)) {
            value = text;
        } else {
            converted = ValueText(*c.field).toUtf8();
            value = std::string_view(converted.constData(), size_t(converted.size()));
        }
        if (o.forceQuotes || BytesNeedQuotes(value, delimiter)) {
            line += '"';
            // Each quote is doubled, so a"b is written as "a""b".
            for (const char ch : value) {
                if (ch == '"') {
                    line += '"';
                }
                line += ch;
            }
            line += '"';
        } else {
            line.append(value.data(), qsizetype(value.size()));
        }
    }
    // Same blank-line guard as RowLine, applied to the bytes.
    if (std::all_of(line.begin(), line.end(), [](char ch) { return uchar(ch) <= ' '; })) {
        line.prepend("\"\"");
    }
    line += "\r\n";
}

void ExportCsv(TADOTableForm& t, const QString& file, const ExportOptions& o) {
    const FormatSettings::Hold settings;
    TableGrid& grid = t.DBGrid();
    DataSet& ds = t.ADODataSet();
    std::vector<CsvColumn> columns;
    for (size_t i = 0; i < grid.Columns().size(); ++i) {
        const GridColumn& gc = grid.Columns()[i];
        Field* f = grid.ColumnField(int(i));
        // A grid column is skipped when it has no field or its field kind cannot be exported;
        // hidden columns are kept only with IncludeHidden.
        if (f && IsExportableKind(f->DataType()) && (gc.visible || o.includeHidden)) {
            columns.push_back({o.columnTitles ? gc.title : f->FieldName(), f});
        }
    }
    // An unknown encoding fails before the file is touched.
    CsvEncoder(o.encoding, false);
    kx::io::StagedFile out(file, o.append);
    // An empty tail means nothing comes before the new text, so only then may the byte order mark
    // be written.
    const QByteArray tail = out.Tail();
    // The mark belongs at the start of the file only.
    const bool bom = o.bom && tail.isEmpty();
    // UTF-8 rows are made as bytes: no text per value, no encoding per row.
    const bool utf8Rows = IsUtf8(o.encoding) && IsAscii(o.delimiter);
    // The encoder is asked for the mark only when the text path writes it; on the byte path the
    // three UTF-8 mark bytes are written by hand instead.
    QStringEncoder encoder = CsvEncoder(o.encoding, bom && !utf8Rows);
    if (bom && utf8Rows) {
        out.Write(QByteArray("\xEF\xBB\xBF"));
    }
    // Throws DataError naming the text when the encoding cannot represent one of its characters,
    // so the file is not committed.
    const auto write = [&](const QString& text) {
        QByteArray bytes = encoder.encode(text);
        if (encoder.hasError()) {
            throw kx::data::DataError(
                QStringLiteral("\"%1\" cannot be written in the encoding %2.")
                    .arg(text.trimmed(), QString::fromLatin1(encoder.name())));
        }
        out.Write(bytes);
    };
    // In UTF-16LE the line end is "\r\0\n\0", so its last two bytes "\n\0" are compared with the
    // tail. An appended file that does not end that way first gets a line break, so the new rows
    // do not join its last line.
    const QByteArray lineEnd = CsvEncoder(o.encoding, false).encode(u"\r\n");
    if (o.append && !tail.isEmpty() && !tail.endsWith(lineEnd.right(2))) {
        write(QStringLiteral("\r\n"));
    }
    // The header line always goes through the text path.
    if (o.fieldNames) {
        QString line;
        for (size_t i = 0; i < columns.size(); ++i) {
            const QString& name = columns[i].name;
            // A name the import could not read back whole is quoted too.
            const bool quote = o.forceQuotes || name.contains(QLatin1Char(' ')) ||
                               CsvNeedsQuotes(name, o.delimiter);
            line += (i ? o.delimiter : QString()) + (quote ? QuoteCsv(name) : name);
        }
        write(line + QStringLiteral("\r\n"));
    }
    if (o.currentOnly) {
        // A new record being inserted counts even when the data set is empty; this path always
        // uses RowLine.
        if (!ds.IsEmpty() || ds.State() == dsInsert) {
            write(RowLine(columns, o));
        }
    } else {
        // Pending edits are committed before the scan, so the rows written match the stored
        // records.
        t.CommitEdits(false);
        ScanGuard scan(ds);
        // Used only on the byte path, where the delimiter is known to be ASCII.
        const QByteArray delimiter = o.delimiter.toLatin1();
        QByteArray line;
        std::string text;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            if (utf8Rows) {
                RowBytes(line, columns, o, delimiter, text);
                out.Write(line);
            } else {
                write(RowLine(columns, o));
            }
        }
    }
    out.Commit();
}

// Restores the table's default values, controls and records when the import ends.
class ImportScope {
public:
    explicit ImportScope(TADOTableForm& t) : t_(t), defaults_(t.GetDefaultValues()) {
        t_.CommitEdits(false);
        t_.SetGetDefaultValues(false);
        t_.ADODataSet().DisableControls();
        // One transaction for the whole file: a commit per record makes a
        // large import crawl. Where one is open already, records go into it.
        try {
            t_.Owner().ADOConnection().beginTransaction();
            inTransaction_ = true;
        } catch (const std::exception&) {
        }
    }
    ~ImportScope() {
        t_.SetGetDefaultValues(defaults_);
        DataSet& ds = t_.ADODataSet();
        RunGuarded([&] {
            // A record left in insert or edit by a failed line is dropped here, before the commit
            // below.
            if (ds.State() == dsInsert || ds.State() == dsEdit) {
                ds.Cancel();
            }
        });
        // The records posted before an error stay.
        if (inTransaction_) {
            RunGuarded([&] {
                try {
                    t_.Owner().ADOConnection().commit();
                } catch (...) {
                    t_.Owner().ADOConnection().rollback();
                    throw;
                }
            });
        }
        RunGuarded([&] {
            if (ds.Active()) {
                // Rereads the data set so it shows the imported records.
                ds.Requery();
            }
        });
        ds.EnableControls();
        RunGuarded([&] { t_.AfterScroll(); });
    }
    ImportScope(const ImportScope&) = delete;
    ImportScope& operator=(const ImportScope&) = delete;

private:
    TADOTableForm& t_;
    bool defaults_;
    bool inTransaction_ = false;
};

// When ContainsFieldNames is on, the first non-blank line is the header and is skipped. Its names
// are kept only with MatchFieldNames; otherwise columns map to the data set's fields in order.
// Every early return still runs the ImportScope destructor.
void ImportCsv(TADOTableForm& t, const QString& file, const ImportOptions& o) {
    const FormatSettings::Hold settings;
    QFile in(file);
    if (!in.exists()) {
        throw kx::data::DataError(
            QStringLiteral("Cannot open file \"%1\". The file does not exist.").arg(file));
    }
    if (!in.open(QIODevice::ReadOnly)) {
        throw kx::data::DataError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(file, in.errorString()));
    }
    // An unknown encoding fails before the table is touched.
    CsvLineReader reader(in, o.delimiter, o.encoding);
    ImportScope scope(t);
    DataSet& ds = t.ADODataSet();
    QString line;
    int lineNumber = 0;
    bool headerDone = !o.containsFieldNames;
    QStringList names;
    bool haveNames = false;
    std::vector<ImportSlot> columnMap;
    bool mapped = false;
    std::unique_ptr<ImportRows> rows;
    int imported = 0;
    const std::string countVariable = t.VariableName(QStringLiteral("$RecCount"));
    while (reader.Next(line, lineNumber)) {
        if (CsvLineIsBlank(line)) {
            continue;
        }
        if (!headerDone) {
            headerDone = true;
            if (o.matchFieldNames) {
                names = SplitCsvLine(line, o.delimiter);
                haveNames = true;
            }
            continue;
        }
        if (!mapped) {
            mapped = true;
            if (haveNames) {
                for (const QString& n : names) {
                    // A name with no matching field gives a slot whose field is null, so that
                    // column is ignored.
                    columnMap.push_back(SlotFor(ds.FindField(n)));
                }
            } else {
                for (int i = 0; i < ds.FieldCount(); ++i) {
                    columnMap.push_back(SlotFor(ds.Fields(i)));
                }
            }
            bool any = false;
            for (const ImportSlot& s : columnMap) {
                any = any || s.field;
            }
            // Nothing in the file maps to the table, so nothing is imported.
            if (!any) {
                ReportError(LoadString(msNoMatchingImportFields));
                return;
            }
            rows = OpenImportRows(t, columnMap);
        }
        const QStringList pieces = SplitCsvLine(line, o.delimiter);
        try {
            rows->Append(pieces);
        } catch (const std::exception& e) {
            std::string message = e.what();
            if (message.empty()) {
                message = LoadString(msUnknownError);
            }
            // The records before this line stay; the user learns where to look.
            ReportError(FormatMessage("Line %s of the import file: %s",
                                      {std::to_string(lineNumber), message}));
            return;
        }
        // Progress goes to the $RecCount variable after every 500th record, such as the 500th and
        // the 1000th.
        if (++imported % 500 == 0) {
            SetVariable(countVariable, std::to_string(rows->RecordCount()));
        }
    }
    // Reached for a file holding a header and no data lines.
    if (!mapped && o.matchFieldNames && haveNames) {
        // A header alone still tells whether the file fits the table.
        bool any = false;
        for (const QString& n : names) {
            any = any || ds.FindField(n);
        }
        if (!any) {
            ReportError(LoadString(msNoMatchingImportFields));
        }
    }
}

} // namespace

// Options are read from p[3] before the wait cursor appears; failures during the export go through
// ReportFailures.
void ExportToCsvAction(TADOTableForm& t, const ActionParams& p) {
    const ExportOptions o = ReadExportOptions(p[3]);
    WaitCursor wait;
    ReportFailures([&] { ExportCsv(t, QString::fromStdString(p[2]), o); });
}

void ImportFromCsvAction(TADOTableForm& t, const ActionParams& p) {
    const ImportOptions o = ReadImportOptions(p[3]);
    WaitCursor wait;
    ReportFailures([&] { ImportCsv(t, QString::fromStdString(p[2]), o); });
}

} // namespace kx::plugin
