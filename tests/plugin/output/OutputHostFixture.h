// A test host with the plug-in loaded and database "DB" open on a fresh
// embedded file holding table Clients (three rows) and an empty copy of it.
#pragma once

#include "platform/data/Connection.h"
#include "platform/data/Currency.h"
#include "platform/data/jet/DatabaseFile.h"
#include "tests/support/FakeHost.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace kx::test {

inline QApplication& OutputTestApp() {
    static int argc = 1;
    static char name[] = "output_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class OutputHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Creates the shared application on first use, so any widget the plug-in makes has a
        // QApplication to live in.
        OutputTestApp();
        // A fixed English (United States) locale keeps number and currency text the same on every
        // machine; TearDown puts the C locale back.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // ASSERT here returns only from SetUp, and gtest then skips the test body.
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath("clients.mdb");
        // The file is created at path_, so path_ must be set before Jet() is called.
        kx::data::createDatabase(Jet());
        kx::data::Connection c;
        c.open(Jet());
        // Both tables get the same columns, so Copy starts as an empty table shaped like Clients,
        // including a bracketed name with a blank.
        const char* columns = "(ID COUNTER PRIMARY KEY, Name TEXT(50), Amount CURRENCY, "
                              "Qty INTEGER, Active BIT, Notes MEMO, Photo LONGBINARY, "
                              "[Home Town] TEXT(30))";
        c.execute(QStringLiteral("CREATE TABLE Clients ") + columns);
        c.execute(QStringLiteral("CREATE TABLE Copy ") + columns);
        // The rows carry awkward values: CR LF inside a memo, a comma and double quotes, markup
        // characters with an empty memo, and a non-ASCII town. Photo is never set, so it stays
        // NULL, and ID comes from the counter.
        c.execute("INSERT INTO Clients (Name, Amount, Qty, Active, Notes, [Home Town]) VALUES "
                  "('Ann', 10.5, 1, True, 'line1\r\nline2', 'Oslo')");
        c.execute("INSERT INTO Clients (Name, Amount, Qty, Active, Notes, [Home Town]) VALUES "
                  "('Bob, Jr.', 20, 2, False, 'say \"hi\"', 'Bergen')");
        c.execute("INSERT INTO Clients (Name, Amount, Qty, Active, Notes, [Home Town]) VALUES "
                  "('<Cid & Co>', 30, 3, True, '', 'Ωslo')");
        // The setup connection is closed before the host opens the same file.
        c.close();
        FakeHost::Options o;
        o.unloadAtEnd = false; // the plug-in's widgets live in this process's Qt
        host_ = std::make_unique<FakeHost>(o);
        ASSERT_TRUE(host_->exec("vrnOpenDatabase", {"DB", path_.toStdString()}));
        ASSERT_EQ(Error(), "");
        // Table puts "DB" and the table name first, so the host gets {"DB", "Clients", ""}.
        ASSERT_TRUE(Table("Clients", "vrnOpenTable", {""}));
        ASSERT_EQ(Error(), "");
    }
    void TearDown() override {
        // The host goes first so it is torn down under the same locale it ran with.
        host_.reset();
        QLocale::setDefault(QLocale::c());
    }

    QString Jet() const { return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path_; }
    std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }
    // For example, Table("Copy", "x", {"a"}) runs action x with {"DB", "Copy", "a"}.
    bool Table(const std::string& table, const std::string& action,
               std::vector<std::string> more = {}) {
        std::vector<std::string> params{"DB", table};
        params.insert(params.end(), more.begin(), more.end());
        return host_->exec(action, params);
    }
    // The host leaves its last error in [vrnError]; an empty string means the last action
    // succeeded.
    std::string Error() const { return host_->variable("[vrnError]"); }
    static QByteArray Read(const std::string& file) {
        QFile f(QString::fromStdString(file));
        // A file that cannot be opened reads as "<missing>", so a comparison fails with a visible
        // reason instead of matching an empty expectation.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static void Write(const std::string& file, const QByteArray& bytes) {
        QFile f(QString::fromStdString(file));
        // ASSERT in a void helper ends only Write, not the calling test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Rows of a query, values joined by "|", rows by "\n".
    std::string Rows(const QString& sql) {
        // Each call opens its own connection, so it sees what is on disk at that moment rather
        // than the host's view.
        kx::data::Connection c;
        c.open(Jet());
        auto rs = c.openRecordSet(sql);
        QStringList rows;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            QStringList values;
            for (int i = 0; i < rs->columnCount(); ++i) {
                const QVariant v = rs->value(i);
                // NULL is spelled out so it can be told apart from an empty string.
                if (v.isNull()) {
                    values << QStringLiteral("NULL");
                } else if (v.userType() == qMetaTypeId<kx::data::Currency>()) {
                    values << v.value<kx::data::Currency>().toText();
                } else {
                    values << v.toString();
                }
            }
            rows << values.join('|');
        }
        return rows.join('\n').toStdString();
    }

    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<FakeHost> host_;
};

} // namespace kx::test
