#include "plugin/output/CsvText.h"

#include "platform/data/DataError.h"

#include <QFileDevice>
#include <algorithm>

namespace kx::plugin {

namespace {

constexpr qint64 kBlockSize = 16 * 1024;

bool IsBlank(QChar c) {
    return c.unicode() <= ' ';
}

QString TrimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) {
        ++b;
    }
    while (e > b && IsBlank(s[e - 1])) {
        --e;
    }
    return s.mid(b, e - b);
}

QString Unquote(const QString& piece) {
    if (!piece.startsWith(QLatin1Char('"'))) {
        return piece;
    }
    QString out;
    out.reserve(piece.size());
    for (qsizetype i = 1; i < piece.size(); ++i) {
        if (piece[i] == QLatin1Char('"')) {
            if (i + 1 < piece.size() && piece[i + 1] == QLatin1Char('"')) {
                out += QLatin1Char('"');
                ++i;
                continue;
            }
            break; // the closing quote
        }
        out += piece[i];
    }
    return out;
}

} // namespace

QString QuoteCsv(const QString& value) {
    QString out = value;
    out.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

bool CsvNeedsQuotes(const QString& value, const QString& delimiter) {
    return (!delimiter.isEmpty() && value.contains(delimiter)) ||
           value.contains(QLatin1Char('"')) || value.contains(QLatin1Char('\r')) ||
           value.contains(QLatin1Char('\n'));
}

QStringList SplitCsvLine(const QString& line, const QString& delimiter) {
    const QString delim = delimiter.isEmpty() ? QStringLiteral(",") : delimiter;
    QStringList pieces;
    bool inQuotes = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size();) {
        if (line[i] == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            ++i;
        } else if (!inQuotes && QStringView(line).mid(i).startsWith(delim)) {
            pieces.append(Unquote(TrimBlanks(line.mid(start, i - start))));
            i += delim.size();
            start = i;
        } else {
            ++i;
        }
    }
    pieces.append(Unquote(TrimBlanks(line.mid(start))));
    return pieces;
}

bool CsvLineReader::NextPhysical(QByteArray& line) {
    for (;;) {
        const qsizetype end = pending_.indexOf("\r\n", scanFrom_);
        if (end >= 0) {
            line = pending_.left(end);
            pending_.remove(0, end + 2);
            scanFrom_ = 0;
            ++physical_;
            return true;
        }
        if (atEnd_) {
            if (pending_.isEmpty()) {
                return false;
            }
            line = pending_; // a last line without CR LF
            pending_.clear();
            ++physical_;
            return true;
        }
        // A CR at the end of the block may meet its LF in the next one.
        scanFrom_ = std::max<qsizetype>(0, pending_.size() - 1);
        const QByteArray block = device_.read(kBlockSize);
        if (block.isEmpty()) {
            auto* file = qobject_cast<QFileDevice*>(&device_);
            if (file && file->error() != QFileDevice::NoError) {
                throw kx::data::DataError(file->errorString());
            }
            atEnd_ = true;
        }
        pending_ += block;
    }
}

bool CsvLineReader::Next(QString& line, int& lineNumber) {
    QByteArray bytes;
    if (!NextPhysical(bytes)) {
        return false;
    }
    lineNumber = physical_;
    qsizetype quotes = bytes.count('"');
    QByteArray more;
    while (quotes % 2 != 0 && NextPhysical(more)) {
        bytes += "\r\n";
        bytes += more;
        quotes += more.count('"');
    }
    line = QString::fromUtf8(bytes);
    return true;
}

} // namespace kx::plugin
