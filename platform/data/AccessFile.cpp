/*
 * Tells genuine Access files apart by the engine name and version byte in their first 32 bytes,
 * and opens them read-only through the ODBC driver. The resulting session is wrapped in a
 * ReadOnlySession that names the file and describes which SQL the driver understands. Driver
 * failures are rethrown as DataError messages that name the file and keep the driver's SQL state
 * and native code.
 */
#include "platform/data/AccessFile.h"

#include "platform/data/DataError.h"
#include "platform/data/ReadOnlySession.h"
#include "platform/data/odbc/AccessOdbcSession.h"

#include <QFile>
#include <QFileInfo>

namespace kx::data {

namespace {

// Page 0 names the engine at offset 4; the version byte at 0x14 tells Jet 3
// (0) from Jet 4 (1) and the ACE releases (2 and above).
QByteArray header(const QString& path) {
    QFile f(path);
    // A file that cannot be opened yields an empty header, which accessFileFormat treats as no
    // Access file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(32);
}

// What the driver's SQL reads, for the message about statements beyond it.
const char* const kUnderstood =
    "one table per SELECT, with a column list or *, COUNT(*), TOP n and WHERE comparisons "
    "(=, <>, <, >, LIKE, IS NULL) joined by AND or OR; no ORDER BY, GROUP BY, joins, "
    "sub-queries or calculated columns";

} // namespace

QString accessFileFormat(const QString& path) {
    const QByteArray head = header(path);
    // At least 0x15 bytes are needed to reach the version byte at 0x14; any shorter file is no
    // Access file.
    if (head.size() < 0x15)
        return {};
    // The 15 bytes from offset 4 hold the engine name, compared exactly below.
    const QByteArray engine = head.mid(4, 15);
    if (engine == "Standard ACE DB")
        return QStringLiteral("ACE");
    if (engine != "Standard Jet DB")
        return {};
    // Any nonzero version byte in a Jet header counts as Jet 4.
    return head[0x14] == 0 ? QStringLiteral("Jet 3") : QStringLiteral("Jet 4");
}

bool isGenuineAccessFile(const QString& path) {
    return !accessFileFormat(path).isEmpty();
}

std::shared_ptr<Session> openAccessFileSession(const QString& path) {
    const QString what = QStringLiteral("The Access file '%1'").arg(path);
    if (!isGenuineAccessFile(path))
        throw DataError(QStringLiteral("'%1' is not an Access file.").arg(path));
    // The driver opens the file read-only whatever it is asked.
    std::shared_ptr<Session> odbc;
    try {
        odbc = openAccessOdbcSession(QStringLiteral("MDBTools"), QFileInfo(path).absoluteFilePath(),
                                     accessFileFormat(path) != u"Jet 3");
    } catch (const DataError& e) {
        // IM002 is the ODBC state for a driver or data source that was not found, so it is
        // reported as the driver missing. Every other failure is reported as a file that cannot be
        // read.
        if (e.sqlState() == u"IM002")
            throw DataError(QStringLiteral("%1 needs the ODBC driver for Access files "
                                           "(MDBTools, Debian package odbc-mdbtools), which is "
                                           "not installed. (%2)")
                                .arg(what, e.message()),
                            e.sqlState(), e.nativeCode());
        throw DataError(QStringLiteral("%1 cannot be read: it may be damaged, or protected by a "
                                       "password that the driver for Access files cannot "
                                       "use. (%2)")
                            .arg(what, e.message()),
                        e.sqlState(), e.nativeCode());
    }
    return std::make_shared<ReadOnlySession>(odbc, what, QString::fromUtf8(kUnderstood));
}

} // namespace kx::data
