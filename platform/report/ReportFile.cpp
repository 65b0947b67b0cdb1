/*
 * Reads and writes report files as bytes: a four-byte header, a length-prefixed connection text, a
 * 16-bit value, a length-prefixed printer name, then the report source as UTF-8. readReportFile
 * walks the bytes with a local cursor, decodes the three texts and hands the source text to
 * parseReportSource. writeReportFile emits the same layout with the matching put helpers, and
 * saveReportFile commits those bytes through QSaveFile. Every failure after a valid header leaves
 * the report empty, so a caller gets either a fully parsed report or an empty one.
 */
#include "platform/report/ReportFile.h"

#include "platform/report/ReportSource.h"

#include <QSaveFile>
#include <QStringDecoder>

namespace kx::report {

namespace {

// Forward-only cursor; each read checks the remaining length first and returns false rather than
// running past the end.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : bytes_(bytes) {}
    bool u8(quint8* v) {
        if (pos_ + 1 > bytes_.size()) {
            return false;
        }
        *v = static_cast<quint8>(bytes_[pos_++]);
        return true;
    }
    bool u16(quint16* v) {
        quint8 lo = 0, hi = 0;
        if (!u8(&lo) || !u8(&hi)) {
            return false;
        }
        *v = static_cast<quint16>(lo | (hi << 8));
        return true;
    }
    // A 16-bit length, that many bytes, then a zero byte.
    bool string(QByteArray* s) {
        quint16 len = 0;
        quint8 zero = 1;
        // A length that points past the end means the text was cut short.
        if (!u16(&len) || pos_ + len > bytes_.size()) {
            return false;
        }
        *s = bytes_.mid(pos_, len);
        pos_ += len;
        // The terminating byte must exist and be zero; any other value fails the read even though
        // the length fitted.
        return u8(&zero) && zero == 0;
    }
    QByteArray rest() const { return bytes_.mid(pos_); }

private:
    // Held by reference, so the byte array must outlive the reader; readReportFile keeps it alive
    // for the whole parse.
    const QByteArray& bytes_;
    qsizetype pos_ = 0;
};

bool decodeUtf8(const QByteArray& bytes, QString* out) {
    // The bytes are decoded in one stateless call, so hasError reports every invalid sequence in
    // them.
    QStringDecoder dec(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    *out = dec.decode(bytes);
    // An embedded NUL is refused even though it is valid UTF-8.
    return !dec.hasError() && !bytes.contains('\0');
}

void putU16(QByteArray* out, quint16 v) {
    out->append(static_cast<char>(v & 0xff));
    out->append(static_cast<char>(v >> 8));
}

void putString(QByteArray* out, const QString& s) {
    // Capped so the byte count fits the 16-bit prefix; the zero byte follows, as Reader::string
    // expects.
    QByteArray utf8 = s.toUtf8().left(0xffff);
    putU16(out, static_cast<quint16>(utf8.size()));
    out->append(utf8);
    out->append('\0');
}

} // namespace

FileStatus readReportFile(const QByteArray& bytes, Report* report, QString* detail) {
    report->clear();
    // Anything shorter than four bytes, without the three-letter tag, or with a version byte other
    // than 1 or 2 is NoHeader, and detail is left untouched.
    if (bytes.size() < 4 || !bytes.startsWith("VRN") || (bytes[3] != 1 && bytes[3] != 2)) {
        return FileStatus::NoHeader;
    }
    auto damaged = [&](const QString& why) {
        report->clear();
        if (detail) {
            *detail = why;
        }
        return FileStatus::Damaged;
    };
    Reader r(bytes);
    quint8 skip = 0;
    // Skips the header just checked; these reads cannot fail because the size is at least 4.
    for (int i = 0; i < 4; ++i) {
        r.u8(&skip);
    }
    QByteArray connection, printer;
    quint16 value = 0;
    if (!r.string(&connection)) {
        return damaged(QStringLiteral("the connection text is cut short"));
    }
    if (!r.u16(&value) || !r.string(&printer)) {
        return damaged(QStringLiteral("the printer name is missing or cut short"));
    }
    Report parsed;
    QString text, printerText, connectionText;
    // The page stream is everything after the printer name; all three texts must decode before
    // parsing starts.
    if (!decodeUtf8(r.rest(), &text) || !decodeUtf8(printer, &printerText) ||
        !decodeUtf8(connection, &connectionText)) {
        return damaged(QStringLiteral("the page stream is not UTF-8 text"));
    }
    SourceError err;
    if (!parseReportSource(text, &parsed, &err)) {
        return damaged(err.toString());
    }
    // The version byte is kept so that writeReportFile writes the same version back.
    parsed.fileVersion = static_cast<quint8>(bytes[3]);
    parsed.connection = connectionText;
    parsed.streamValue = value;
    parsed.printerName = printerText;
    *report = parsed;
    return FileStatus::Loaded;
}

QByteArray writeReportFile(const Report& report) {
    QByteArray out("VRN");
    // Any version other than 1 is written as 2.
    out.append(static_cast<char>(report.fileVersion == 1 ? 1 : 2));
    putString(&out, report.connection);
    putU16(&out, report.streamValue);
    putString(&out, report.printerName);
    out.append(writeReportSource(report, false).toUtf8());
    return out;
}

bool saveReportFile(const QString& path, const Report& report, QString* error) {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves any existing file unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString());
        return false;
    }
    // The write result is not checked here; QSaveFile makes commit fail when an earlier write
    // failed.
    file.write(writeReportFile(report));
    if (!file.commit()) {
        *error = QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace kx::report
