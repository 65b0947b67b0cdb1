// A database of its own on a test server (the throwaway PostgreSQL or
// MariaDB of scripts/services/), made fresh for one test and dropped after it.
#pragma once

#include "platform/data/Connection.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/DataError.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QString>

namespace kx::test {

// The connection text in environment variable var; empty when it is not
// set. Under CI (CI=true) a missing server fails the calling test instead
// of leaving it to a skip.
inline QString ServerConnectionText(const char* var) {
    const QString text = qEnvironmentVariable(var);
    if (text.isEmpty() && qEnvironmentVariable("CI") == u"true")
        ADD_FAILURE() << var << " is not set under CI: scripts/test.sh starts the server";
    return text;
}

class ServerDatabase {
public:
    // Creates the database on the server that serverText reaches.
    explicit ServerDatabase(const QString& serverText) : server_(serverText) {
        name_ =
            QStringLiteral("kx_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
        data::Connection admin;
        admin.open(server_);
        admin.execute(QStringLiteral("CREATE DATABASE ") + name_);
        data::ConnectionString cs = data::ConnectionString::parse(server_);
        cs.set(QStringLiteral("Database"), name_);
        text_ = cs.toString();
    }
    // Drops it; whoever used it has disconnected by now, or is cut off.
    ~ServerDatabase() {
        try {
            data::Connection admin;
            admin.open(server_);
            try {
                admin.execute(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(name_));
            } catch (const data::DataError&) {
                admin.execute(QStringLiteral("DROP DATABASE ") + name_);
            }
        } catch (const data::DataError& e) {
            ADD_FAILURE() << "dropping " << name_.toStdString() << ": "
                          << e.message().toStdString();
        }
    }
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    // The connection text that opens this database.
    const QString& Text() const { return text_; }

private:
    QString server_;
    QString name_;
    QString text_;
};

} // namespace kx::test
