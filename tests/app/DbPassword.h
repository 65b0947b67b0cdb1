// The database password setting as the build wrote it into its private file,
// so that no compile command carries it.
#pragma once

#include <QFile>
#include <QString>

namespace kx::test {

// The password of PenwickDB.mdb; empty when the file cannot be read.
inline QString StatementDbPassword() {
    QFile f(QStringLiteral(KX_TEST_DB_PASSWORD_FILE));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

} // namespace kx::test
