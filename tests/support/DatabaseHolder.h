// Runs kx_hold_database: another process with a database file open, driven
// line by line.
#pragma once

#include <QProcess>
#include <QString>

namespace kx::test {

class DatabaseHolder {
public:
    explicit DatabaseHolder(const QString& connectionString) {
        process_.start(QStringLiteral(KX_HOLD_DATABASE_PATH), {connectionString});
        process_.waitForStarted();
    }
    ~DatabaseHolder() { finish(); }
    DatabaseHolder(const DatabaseHolder&) = delete;
    DatabaseHolder& operator=(const DatabaseHolder&) = delete;

    // The next line it answered ("open", "ok", "error: <text>"), or "<none>".
    QString reply() {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(10000))
                return QStringLiteral("<none>");
        return QString::fromUtf8(process_.readLine()).trimmed();
    }
    // Runs one statement there and returns its answer.
    QString run(const QString& sql) {
        process_.write((sql + u'\n').toUtf8());
        return reply();
    }
    // Closes its connection and waits for it to end.
    void finish() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000))
            process_.kill(), process_.waitForFinished();
    }

private:
    QProcess process_;
};

} // namespace kx::test
