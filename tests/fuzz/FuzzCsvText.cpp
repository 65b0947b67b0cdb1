// libFuzzer target: the CSV import's reader splits any file into logical
// lines and values without crashing, in every encoding the import names, and
// a value written by the export reads back as itself.
#include "platform/data/DataError.h"
#include "plugin/output/CsvText.h"
#include "tests/fuzz/FuzzInput.h"

#include <QBuffer>

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kx::plugin;
    static const char* const kDelimiters[] = {",", ";", "\t", "|", "", "ab", "\"", " "};
    static const char* const kEncodings[] = {"",         "UTF-8",      "UTF-16LE",
                                             "UTF-16BE", "ISO-8859-1", "Windows-1252"};
    kx::fuzz::FuzzInput in(data, size);
    const uint8_t choice = in.byte();
    const QString delimiter = QString::fromLatin1(kDelimiters[choice % 8]);
    const QString encoding = QString::fromLatin1(kEncodings[(choice / 8) % 6]);
    QByteArray file(in.rest().data(), qsizetype(in.rest().size()));
    QBuffer device(&file);
    device.open(QIODevice::ReadOnly);
    try {
        CsvLineReader reader(device, delimiter, encoding);
        QString line;
        int number = 0, last = 0;
        while (reader.Next(line, number)) {
            if (number <= last)
                std::abort();
            last = number;
            if (!CsvLineIsBlank(line))
                SplitCsvLine(line, delimiter);
        }
    } catch (const kx::data::DataError&) {
    }
    // What the export writes for a value is one piece that reads back whole
    // (a delimiter made of quotes or blanks cannot be read back by any reader).
    const QString value = QString::fromUtf8(file);
    const QString written = CsvNeedsQuotes(value, delimiter) ? QuoteCsv(value) : value;
    const QStringList pieces = SplitCsvLine(written, delimiter);
    const bool plainDelimiter = std::none_of(delimiter.begin(), delimiter.end(), [](QChar c) {
        return c == u'"' || c.unicode() <= ' ';
    });
    if (!value.isEmpty() && plainDelimiter && !delimiter.isEmpty() &&
        (pieces.size() != 1 || pieces[0] != value))
        std::abort();
    return 0;
}
