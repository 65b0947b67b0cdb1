// A database of its own on a test server (the throwaway PostgreSQL or
// MariaDB of scripts/services/, found with KX_REQUIRE_SERVICE), made fresh
// for one test and dropped after it; its name starts with "kx_".
#pragma once

#include "platform/data/Connection.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/DataError.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QString>

namespace kx::test {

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
