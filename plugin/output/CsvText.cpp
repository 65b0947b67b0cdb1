#include "plugin/output/CsvText.h"

#include "platform/data/DataError.h"

#include <QFileDevice>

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

bool CsvLineReader::Fill() {
    if (atEnd_) {
        return false;
    }
    const QByteArray block = device_.read(kBlockSize);
    if (block.isEmpty()) {
        auto* file = qobject_cast<QFileDevice*>(&device_);
        if (file && file->error() != QFileDevice::NoError) {
            throw kx::data::DataError(file->errorString());
        }
        atEnd_ = true;
        return false;
    }
    pending_ += decoder_.decode(block);
    return true;
}

bool CsvLineReader::Next(QString& line, int& lineNumber) {
    if (pending_.isEmpty() && !Fill() && pending_.isEmpty()) {
        return false;
    }
    lineNumber = physical_ + 1;
    bool inQuotes = false;
    for (qsizetype i = 0;; ++i) {
        while (i >= pending_.size()) {
            if (!Fill()) {
                line = pending_; // a last line without a line break
                pending_.clear();
                ++physical_;
                return true;
            }
        }
        const QChar c = pending_[i];
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (inQuotes) {
                // CR LF counts once: the LF of a pair is not counted.
                if (c == QLatin1Char('\r') || i == 0 || pending_[i - 1] != QLatin1Char('\r')) {
                    ++physical_;
                }
                continue;
            }
            // A CR at the end of a block may meet its LF in the next one.
            while (c == QLatin1Char('\r') && i + 1 >= pending_.size() && Fill()) {
            }
            qsizetype end = i + 1;
            if (c == QLatin1Char('\r') && end < pending_.size() &&
                pending_[end] == QLatin1Char('\n')) {
                ++end;
            }
            line = pending_.left(i);
            pending_.remove(0, end);
            ++physical_;
            return true;
        }
    }
}

} // namespace kx::plugin
