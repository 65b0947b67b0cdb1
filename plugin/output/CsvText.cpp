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

QStringView TrimBlanks(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) {
        ++b;
    }
    while (e > b && IsBlank(s[e - 1])) {
        --e;
    }
    return s.mid(b, e - b);
}

QString UnknownEncoding(const QString& name) {
    return QStringLiteral("Unknown encoding \"%1\".").arg(name);
}

// What a file without a byte-order mark is most likely in: UTF-8 when every
// byte sequence is valid UTF-8, else the Windows code page most of those
// files come from. Reads a seekable device through and returns to its start.
QStringDecoder GuessDecoder(QIODevice& device) {
    const QByteArray head = device.peek(3);
    if (head.startsWith("\xEF\xBB\xBF")) {
        return QStringDecoder(QStringDecoder::Utf8);
    }
    if (head.startsWith("\xFF\xFE")) {
        return QStringDecoder(QStringDecoder::Utf16LE);
    }
    if (head.startsWith("\xFE\xFF")) {
        return QStringDecoder(QStringDecoder::Utf16BE);
    }
    bool utf8 = true;
    if (!device.isSequential()) {
        const qint64 start = device.pos();
        QStringDecoder probe(QStringDecoder::Utf8);
        for (QByteArray block; utf8 && !(block = device.read(kBlockSize)).isEmpty();) {
            // The decoder decodes only when its result is taken.
            const QString decoded = probe.decode(block);
            utf8 = !probe.hasError();
        }
        device.seek(start);
    }
    if (utf8) {
        return QStringDecoder(QStringDecoder::Utf8);
    }
    QStringDecoder cp1252("windows-1252");
    if (!cp1252.isValid()) {
        throw kx::data::DataError(
            QStringLiteral("The import file is not UTF-8 and this system cannot decode "
                           "windows-1252; name its encoding with the Encoding option."));
    }
    return cp1252;
}

QString Unquote(QStringView piece) {
    if (!piece.startsWith(QLatin1Char('"'))) {
        return piece.toString();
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

// Follows the quoting of one logical line, a character at a time.
class LineScan {
public:
    explicit LineScan(const QString& delimiter)
        : delimiter_(delimiter.isEmpty() ? QStringLiteral(",") : delimiter) {}

    // Characters past the current one that Step may look at.
    qsizetype Lookahead() const { return std::max<qsizetype>(delimiter_.size(), 2); }
    bool InQuotes() const { return state_ == kQuoted; }

    // Steps over the delimiter or character at i; returns how many
    // characters that was and sets delimiter when it was one.
    qsizetype Step(QStringView text, qsizetype i, bool& delimiter) {
        delimiter = false;
        const QChar c = text[i];
        if (state_ == kQuoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    return 2;
                }
                state_ = kClosed;
            }
            return 1;
        }
        if (text.mid(i).startsWith(delimiter_)) {
            delimiter = true;
            state_ = kStart;
            return delimiter_.size();
        }
        if (state_ == kStart) {
            if (c == QLatin1Char('"')) {
                state_ = kQuoted;
            } else if (!IsBlank(c)) {
                state_ = kPlain;
            }
        }
        return 1;
    }

private:
    enum State { kStart, kPlain, kQuoted, kClosed };
    QString delimiter_;
    State state_ = kStart;
};

} // namespace

QString QuoteCsv(const QString& value) {
    QString out = value;
    out.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

bool CsvNeedsQuotes(const QString& value, const QString& delimiter) {
    // Any delimiter character, not just the whole delimiter: "a|" before "||"
    // would otherwise be cut one character early.
    for (const QChar c : value) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n') ||
            delimiter.contains(c)) {
            return true;
        }
    }
    return !value.isEmpty() && (IsBlank(value.front()) || IsBlank(value.back()));
}

bool CsvLineIsBlank(const QString& line) {
    return std::all_of(line.begin(), line.end(), IsBlank);
}

QStringList SplitCsvLine(const QString& line, const QString& delimiter) {
    QStringList pieces;
    LineScan scan(delimiter);
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size();) {
        bool isDelimiter = false;
        const qsizetype step = scan.Step(line, i, isDelimiter);
        if (isDelimiter) {
            pieces.append(Unquote(TrimBlanks(QStringView(line).mid(start, i - start))));
            start = i + step;
        }
        i += step;
    }
    pieces.append(Unquote(TrimBlanks(QStringView(line).mid(start))));
    return pieces;
}

QStringEncoder CsvEncoder(const QString& encoding, bool bom) {
    const QStringEncoder::Flags flags =
        bom ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default;
    QStringEncoder encoder = encoding.isEmpty()
                                 ? QStringEncoder(QStringEncoder::Utf8, flags)
                                 : QStringEncoder(encoding.toUtf8().constData(), flags);
    if (!encoder.isValid()) {
        throw kx::data::DataError(UnknownEncoding(encoding));
    }
    return encoder;
}

CsvLineReader::CsvLineReader(QIODevice& device, const QString& delimiter, const QString& encoding)
    : device_(device), delimiter_(delimiter), encoding_(encoding) {
    if (encoding.isEmpty()) {
        decoder_ = GuessDecoder(device);
    } else {
        decoder_ = QStringDecoder(encoding.toUtf8().constData());
        if (!decoder_.isValid()) {
            throw kx::data::DataError(UnknownEncoding(encoding));
        }
    }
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
    // A named encoding that does not fit would turn letters into U+FFFD.
    if (!encoding_.isEmpty() && decoder_.hasError()) {
        throw kx::data::DataError(
            QStringLiteral("The import file is not valid %1 text.").arg(encoding_));
    }
    return true;
}

bool CsvLineReader::Next(QString& line, int& lineNumber) {
    // Lines are taken from the front by moving pos_; what they leave is
    // dropped once per block rather than once per line.
    if (pos_ >= kBlockSize) {
        pending_.remove(0, pos_);
        pos_ = 0;
    }
    if (pos_ >= pending_.size() && !Fill() && pos_ >= pending_.size()) {
        return false;
    }
    lineNumber = physical_ + 1;
    LineScan scan(delimiter_);
    for (qsizetype i = pos_;;) {
        while (i + scan.Lookahead() >= pending_.size() && Fill()) {
        }
        if (i >= pending_.size()) {
            line = pending_.mid(pos_); // a last line without a line break
            pending_.clear();
            pos_ = 0;
            ++physical_;
            return true;
        }
        const QChar c = pending_[i];
        const bool lineBreak = c == QLatin1Char('\r') || c == QLatin1Char('\n');
        if (lineBreak && !scan.InQuotes()) {
            qsizetype end = i + 1;
            if (c == QLatin1Char('\r') && end < pending_.size() &&
                pending_[end] == QLatin1Char('\n')) {
                ++end;
            }
            line = pending_.mid(pos_, i - pos_);
            pos_ = end;
            ++physical_;
            return true;
        }
        // CR LF counts once: the LF of a pair is not counted.
        if (lineBreak && (c == QLatin1Char('\r') || pending_[i - 1] != QLatin1Char('\r'))) {
            ++physical_;
        }
        bool isDelimiter = false;
        i += scan.Step(pending_, i, isDelimiter);
    }
}

} // namespace kx::plugin
