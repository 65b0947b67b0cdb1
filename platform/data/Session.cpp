/*
 * Resolves an OLE DB style connection string into an open provider session. openSession first
 * expands File Name: a .dsn file becomes FILEDSN, and any other file is read as a UDL whose items
 * are merged under the given ones. It then merges a FILEDSN file's [ODBC] items, and finally picks
 * ODBC or the embedded engine from Provider and the ODBC keys. The Session and RowInserter
 * defaults here give a provider with no DBMS name, no inserter and nothing held back.
 */
#include "platform/data/Session.h"

#include "platform/data/AccessFile.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/DataError.h"
#include "platform/data/jet/JetSession.h"
#include "platform/data/odbc/OdbcSession.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace kx::data {

Session::~Session() = default;

// Returns the empty string unless a provider overrides it, which the header reserves for the
// embedded engine.
QString Session::dbmsName() const {
    return {};
}

RowInserter::~RowInserter() = default;

// Nothing is held back by default, so there is nothing to send.
void RowInserter::flush() {}

// Null tells callers this provider has no inserter and that a record set must do the work.
std::unique_ptr<RowInserter> Session::prepareInsert(const QString&, const QStringList&) {
    return nullptr;
}

namespace {

// A .udl file: an OLE DB init string on the first line that is not a
// section header or a comment; usually UTF-16 with a byte order mark.
QString readUdl(const QString& path) {
    QFile f(path);
    if (!f.exists())
        throw DataError(couldNotFindFileMessage(path));
    if (!f.open(QIODevice::ReadOnly))
        throw DataError(
            QStringLiteral("The file '%1' cannot be read: %2.").arg(path, f.errorString()));
    // Only the first 1 MiB is read; anything beyond it is ignored.
    QByteArray raw = f.read(1 << 20);
    QString text;
    // A leading FF FE means UTF-16 little-endian and FE FF big-endian; the two mark bytes are
    // dropped before decoding. Otherwise the text is UTF-8, with a three-byte UTF-8 mark stripped
    // when present.
    if (raw.startsWith("\xff\xfe") || raw.startsWith("\xfe\xff")) {
        auto dec = QStringDecoder(raw.startsWith("\xff\xfe") ? QStringDecoder::Utf16LE
                                                             : QStringDecoder::Utf16BE);
        text = dec(raw.mid(2));
    } else {
        text = QString::fromUtf8(raw.startsWith("\xef\xbb\xbf") ? raw.mid(3) : raw);
    }
    // Splitting only on '\n' still handles CRLF files, because trimmed() removes the '\r'. The
    // first line that is not blank, a section header or a ';' comment is returned whole, and later
    // lines are ignored.
    for (const QString& line : text.split(u'\n')) {
        QString l = line.trimmed();
        if (l.isEmpty() || l.startsWith(u'[') || l.startsWith(u';'))
            continue;
        return l;
    }
    throw DataError(QStringLiteral("The file '%1' holds no connection string.").arg(path));
}

// The [ODBC] section of a file DSN.
QList<std::pair<QString, QString>> readFileDsn(const QString& path) {
    QFile f(path);
    if (!f.exists())
        throw DataError(couldNotFindFileMessage(path));
    if (!f.open(QIODevice::ReadOnly))
        throw DataError(
            QStringLiteral("The file '%1' cannot be read: %2.").arg(path, f.errorString()));
    QList<std::pair<QString, QString>> items;
    // Each section header resets inOdbc, so keys in other sections are skipped, and every [ODBC]
    // section in the file contributes.
    bool inOdbc = false;
    for (const QByteArray& raw : f.read(1 << 20).split('\n')) {
        QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inOdbc = line.compare(u"[ODBC]", Qt::CaseInsensitive) == 0;
            continue;
        }
        int eq = int(line.indexOf(u'='));
        // eq > 0 drops lines without '=' and lines with an empty key. Duplicate keys are all
        // appended.
        if (inOdbc && eq > 0)
            items.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return items;
}

// The embedded engine's file, or a genuine Access file by its content,
// which only the ODBC driver for such files reads.
std::shared_ptr<Session> openJetOrAccessFile(const ConnectionString& cs) {
    // An empty Data Source skips the content test and goes straight to the embedded engine.
    const QString path = cs.value(QStringLiteral("Data Source"));
    if (!path.isEmpty() && isGenuineAccessFile(path))
        return openAccessFileSession(path);
    return std::make_shared<JetSession>(cs);
}

} // namespace

std::shared_ptr<Session> openSession(const ConnectionString& given) {
    ConnectionString cs = given;
    const QString fileName = cs.value(QStringLiteral("File Name"));
    if (!fileName.isEmpty()) {
        // Removed first so that copying the given items into the UDL below does not bring File
        // Name back.
        cs.remove(QStringLiteral("File Name"));
        if (fileName.endsWith(QStringLiteral(".dsn"), Qt::CaseInsensitive)) {
            cs.set(QStringLiteral("FILEDSN"), fileName);
        } else {
            // The file's items first; items given beside File Name win.
            ConnectionString udl = ConnectionString::parse(readUdl(fileName));
            // Refusing a UDL that names another file prevents chains and loops of files.
            if (udl.contains(QStringLiteral("File Name")))
                throw DataError(QStringLiteral("The file '%1' names another file.").arg(fileName));
            // Example: the file holds "Provider=X;Data Source=a" and the caller gives "File
            // Name=f.udl;Data Source=b"; the result is Provider=X with Data Source=b.
            for (const auto& [k, v] : cs.items())
                udl.set(k, v);
            cs = udl;
        }
    }
    // A file DSN's items go in directly (the driver manager's wide-character
    // connect ignores FILEDSN); items given beside it win.
    const QString fileDsn = cs.value(QStringLiteral("FILEDSN"));
    if (!fileDsn.isEmpty()) {
        cs.remove(QStringLiteral("FILEDSN"));
        // Only keys absent from cs are taken, so given items win. Among duplicate keys in the
        // file, the first one wins.
        for (const auto& [k, v] : readFileDsn(fileDsn))
            if (!cs.contains(k))
                cs.set(k, v);
        if (cs.value(QStringLiteral("Provider")).isEmpty() &&
            !cs.contains(QStringLiteral("Driver")) && !cs.contains(QStringLiteral("DSN")))
            throw DataError(QStringLiteral("The file DSN '%1' names no driver.").arg(fileDsn));
        // Defaulting to MSDASQL routes the merged items to ODBC below.
        if (cs.value(QStringLiteral("Provider")).isEmpty())
            cs.set(QStringLiteral("Provider"), QStringLiteral("MSDASQL"));
    }
    const QString provider = cs.value(QStringLiteral("Provider")).trimmed();
    // FILEDSN still counts here when it was given with an empty value, because the block above
    // handles only a non-empty one.
    const bool odbcItems = cs.contains(QStringLiteral("Driver")) ||
                           cs.contains(QStringLiteral("DSN")) ||
                           cs.contains(QStringLiteral("FILEDSN"));
    if (provider.isEmpty())
        return odbcItems ? openOdbcSession(cs) : openJetOrAccessFile(cs);
    // Any version of either OLE DB provider is matched by prefix, without regard to case.
    if (provider.startsWith(QStringLiteral("Microsoft.Jet.OLEDB."), Qt::CaseInsensitive) ||
        provider.startsWith(QStringLiteral("Microsoft.ACE.OLEDB."), Qt::CaseInsensitive))
        return openJetOrAccessFile(cs);
    if (provider.compare(QStringLiteral("MSDASQL"), Qt::CaseInsensitive) == 0 ||
        provider.startsWith(QStringLiteral("MSDASQL."), Qt::CaseInsensitive))
        return openOdbcSession(cs);
    throw DataError(QString::fromUtf8(messages::providerNotFound));
}

} // namespace kx::data
