// A test host with the plug-in loaded and one fresh embedded database file
// opened as "DB"; each test creates the tables it needs with Sql().
#pragma once

#include "platform/data/Connection.h"
#include "platform/data/jet/DatabaseFile.h"
#include "tests/support/FakeHost.h"

#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kx::test {

inline QApplication& TestApp() {
    static int argc = 1;
    static char name[] = "tables_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class PluginFixture : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath("test.mdb");
        kx::data::createDatabase(Jet());
    }
    void TearDown() override {
        host_.reset();
        QLocale::setDefault(QLocale::c());
    }
    // Runs statements on the file directly (before the plug-in opens it).
    void Sql(std::initializer_list<const char*> statements) {
        kx::data::Connection c;
        c.open(Jet());
        for (const char* s : statements) {
            c.execute(QString::fromUtf8(s));
        }
        c.close();
    }
    // Loads the plug-in and opens the database as "DB".
    void Open() {
        FakeHost::Options o;
        o.unloadAtEnd = false; // the plug-in's widgets live in this process's Qt
        host_ = std::make_unique<FakeHost>(o);
        ASSERT_TRUE(Exec("vrnOpenDatabase", {"DB", path_.toStdString()}));
        ASSERT_EQ(Error(), "");
    }
    QString Jet() const { return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path_; }
    bool Exec(const std::string& action, const std::vector<std::string>& params) {
        return host_->exec(action, params);
    }
    std::string Var(const std::string& name) const { return host_->variable(name); }
    std::string Error() const { return host_->variable("[vrnError]"); }
    // The values of one field over every record, in the table's order, by
    // moving through it with vrnFirst and vrnNext.
    std::vector<std::string> Column(const std::string& table, const std::string& field) {
        std::vector<std::string> values;
        Exec("vrnFirst", {"DB", table});
        const int n = std::stoi("0" + Var("DB." + table + ".$RecCount"));
        for (int i = 0; i < n; ++i) {
            values.push_back(Var("DB." + table + "." + field));
            Exec("vrnNext", {"DB", table});
        }
        return values;
    }

    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<FakeHost> host_;
};

} // namespace kx::test
