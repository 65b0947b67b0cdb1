// The delimited text of CSV files: quoting values, reading logical lines
// (a quoted value may span lines) and splitting them into values.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

namespace kx::plugin {

// The value in double quotes, every double quote inside it doubled.
QString QuoteCsv(const QString& value);

// Whether a value must be quoted to be read back whole: it holds any
// character of the delimiter, a double quote, a carriage return or a line
// feed, or starts or ends with a blank.
bool CsvNeedsQuotes(const QString& value, const QString& delimiter);

// Whether a line is blanks only, which the import skips.
bool CsvLineIsBlank(const QString& line);

// The pieces of a logical line cut at every delimiter outside quotes, each
// trimmed of blanks and unquoted. Only a double quote at the start of a piece
// (after blanks) opens quoting, up to the next single double quote; such a
// piece loses its quotes and has doubled quotes made single. Elsewhere a
// double quote is a plain character. An empty delimiter counts as ",".
QStringList SplitCsvLine(const QString& line, const QString& delimiter);

// An encoder for an export file: the named encoding (UTF-8 when empty), with
// a byte-order mark first when bom is set. Throws DataError for a name Qt
// does not know.
QStringEncoder CsvEncoder(const QString& encoding, bool bom);

// Reads logical lines from a device in 16 KB blocks. Outside quotes CR LF, LF
// and CR alone each end a physical line; inside quotes (as SplitCsvLine
// opens them) a line break stays in the line as the file has it.
class CsvLineReader {
public:
    // Decodes the named encoding; with none, the one a byte-order mark
    // (UTF-8, UTF-16 LE or BE) names, else UTF-8 when all the bytes are valid
    // UTF-8, else Windows-1252. Throws DataError for a name Qt does not know.
    CsvLineReader(QIODevice& device, const QString& delimiter, const QString& encoding = {});
    // The next logical line and the 1-based number of the physical line it
    // starts on; false at the end. Throws DataError when the device cannot be
    // read or does not hold text in the named encoding.
    bool Next(QString& line, int& lineNumber);

private:
    bool Fill();

    QIODevice& device_;
    QString delimiter_;
    QString encoding_;
    QStringDecoder decoder_;
    QString pending_;
    qsizetype pos_ = 0; // where the next line starts in pending_
    bool atEnd_ = false;
    int physical_ = 0;
};

} // namespace kx::plugin
