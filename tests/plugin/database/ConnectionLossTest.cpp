// A connection the server ends, through the test host: the next action on the
// database reports it, the status variable empties, an edit waiting to be
// written is reported as not saved and is not in the database, and opening
// the ID again connects anew. Once with the session ended by the server
// (pg_terminate_backend on the shared cluster), once with a throwaway
// cluster of the test's own stopped under it.
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "tests/support/FakeHost.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using kx::test::FakeHost;

// The server's own cases must run wherever the suite runs; without a server
// they fail.
QString PostgresConnectionText() {
    const char* cs = std::getenv("KX_TEST_PG_ODBC");
    return cs ? QString::fromUtf8(cs) : QString();
}

class ConnectionLoss : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "kx_connection_loss_test";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }
    void TearDown() override { host_.message(2); }

    std::string Error() const { return host_.variable("[vrnError]"); }
    std::string Var(const std::string& name) const { return host_.variable("LOST." + name); }
    bool Exec(const std::string& action, const std::vector<std::string>& params) {
        return host_.exec(action, params);
    }

    // Opens LOST on cs with a table of one row (id 1, name 'Ann') open in it.
    void OpenWithTable(const QString& cs) {
        table_ = QStringLiteral("kx_lost_%1")
                     .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'))
                     .toStdString();
        ASSERT_TRUE(Exec("vrnOpenDatabase", {"LOST", cs.toStdString()})) << Error();
        ASSERT_EQ(Var("$Status"), "Connected");
        Exec("vrnExecSQL", {"LOST",
                            "CREATE TABLE " + table_ +
                                " (id INTEGER PRIMARY KEY, name VARCHAR(20));|INSERT INTO " +
                                table_ + " VALUES (1, 'Ann')",
                            ""});
        ASSERT_EQ(Error(), "");
        ASSERT_TRUE(Exec("vrnOpenTable", {"LOST", table_, ""})) << Error();
        ASSERT_EQ(Var(table_ + ".name"), "Ann");
    }

    // The connection is gone: an edit of the field variable is reported as
    // not saved, the status is empty, nothing else breaks (ExpectReopens
    // then finds 'Ann' still stored).
    void ExpectLostAndNotSaved() {
        host_.variables["LOST." + table_ + ".name"] = "Changed";
        EXPECT_FALSE(Exec("vrnSaveEdits", {"LOST", table_}) && Error().empty());
        EXPECT_NE(Error().find(kx::data::messages::connectionLost), std::string::npos) << Error();
        EXPECT_EQ(Var("$Status"), "");
        EXPECT_NE(Var(table_ + ".$State"), "Browse");
        // Later actions fail with an error and crash nothing.
        Exec("vrnNext", {"LOST", table_});
        EXPECT_NE(Error(), "");
        Exec("vrnExecSQL", {"LOST", "SELECT 1 AS one", "One"});
        EXPECT_NE(Error(), "");
        EXPECT_EQ(Var("$Status"), "");
    }

    // Opening LOST again connects; the row holds what was last saved.
    void ExpectReopens(const QString& cs) {
        ASSERT_TRUE(Exec("vrnOpenDatabase", {"LOST", cs.toStdString()})) << Error();
        EXPECT_EQ(Error(), "");
        EXPECT_EQ(Var("$Status"), "Connected");
        ASSERT_TRUE(Exec("vrnOpenTable", {"LOST", table_, ""})) << Error();
        EXPECT_EQ(Var(table_ + ".name"), "Ann");
        EXPECT_EQ(Var(table_ + ".$State"), "Browse");
        Exec("vrnExecSQL", {"LOST", "DROP TABLE " + table_, ""});
        EXPECT_EQ(Error(), "");
        Exec("vrnCloseDatabase", {"LOST"});
        EXPECT_EQ(Var("$Status"), "");
    }

    // The copy stays loaded: the plug-in's widgets live in this process's Qt.
    static FakeHost::Options HostOptions() {
        FakeHost::Options o;
        o.unloadAtEnd = false;
        return o;
    }
    FakeHost host_{HostOptions()};
    std::string table_;
};

TEST_F(ConnectionLoss, SessionEndedByTheServer) {
    const QString cs = PostgresConnectionText();
    ASSERT_FALSE(cs.isEmpty()) << "KX_TEST_PG_ODBC is not set: run scripts/test.sh, which "
                                  "starts scripts/services/postgres.sh";
    OpenWithTable(cs);
    ASSERT_TRUE(Exec("vrnExecSQL", {"LOST", "SELECT pg_backend_pid() AS pid", "Pid"}));
    const std::string pid = Var("Pid.pid");
    ASSERT_FALSE(pid.empty()) << Error();
    kx::data::Connection admin;
    admin.open(cs);
    admin.openRecordSet(
        QStringLiteral("SELECT pg_terminate_backend(%1)").arg(QString::fromStdString(pid)));
    ExpectLostAndNotSaved();
    ExpectReopens(cs);
}

// A PostgreSQL cluster of the test's own (initdb, pg_ctl), stopped and started
// at will without touching the one the other tests share.
class OwnCluster {
public:
    bool start(std::string& why) {
        if (!dir_.isValid()) {
            why = "no temporary folder";
            return false;
        }
        if (!QFile::exists(bin("initdb"))) {
            why = "PostgreSQL's server programs are missing: " + bin("initdb").toStdString();
            return false;
        }
        if (geteuid() == 0) // the server refuses to run as root
            run(QStringLiteral("chown"), {QStringLiteral("postgres:"), dir_.path()});
        port_ = freePort();
        if (!port_) {
            why = "no free port";
            return false;
        }
        if (!asServer(bin("initdb"),
                      {QStringLiteral("-D"), data(), QStringLiteral("-A"), QStringLiteral("trust"),
                       QStringLiteral("-U"), QStringLiteral("postgres"),
                       QStringLiteral("--no-sync")},
                      why))
            return false;
        return resume(why);
    }
    // Starts the stopped cluster again.
    bool resume(std::string& why) {
        return asServer(bin("pg_ctl"),
                        {QStringLiteral("-D"), data(), QStringLiteral("-w"), QStringLiteral("-l"),
                         dir_.filePath(QStringLiteral("server.log")), QStringLiteral("-o"),
                         QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -c "
                                        "unix_socket_directories=%2 -c fsync=off")
                             .arg(port_)
                             .arg(dir_.path()),
                         QStringLiteral("start")},
                        why);
    }
    // Stops the cluster at once, as a crash or a shutdown would, ending every
    // session.
    bool stop(std::string& why) {
        return asServer(bin("pg_ctl"),
                        {QStringLiteral("-D"), data(), QStringLiteral("-m"),
                         QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
                        why);
    }
    ~OwnCluster() {
        if (port_) {
            std::string ignored;
            stop(ignored);
        }
    }
    QString connectionText() const {
        const QString cs = PostgresConnectionText();
        QString driver = QStringLiteral("{PostgreSQL Unicode}");
        for (const QString& item : cs.split(u';'))
            if (item.startsWith(QStringLiteral("Driver="), Qt::CaseInsensitive))
                driver = item.mid(7);
        return QStringLiteral("Driver=%1;Server=127.0.0.1;Port=%2;Database=postgres;Uid=postgres;")
            .arg(driver)
            .arg(port_);
    }

private:
    // A port on 127.0.0.1 that nothing listens on now.
    static quint16 freePort() {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        quint16 port = 0;
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
            port = ntohs(a.sin_port);
        if (fd >= 0)
            close(fd);
        return port;
    }
    static QString bin(const char* name) {
        return QStringLiteral("/usr/lib/postgresql/15/bin/") + QString::fromLatin1(name);
    }
    QString data() const { return dir_.filePath(QStringLiteral("data")); }
    static bool run(const QString& program, const QStringList& args, std::string* why = nullptr) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        const bool ok =
            p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!ok && why)
            *why = (program + u' ' + args.join(u' ') + QStringLiteral(": ") +
                    QString::fromLocal8Bit(p.readAll()))
                       .toStdString();
        return ok;
    }
    static bool asServer(const QString& program, QStringList args, std::string& why) {
        if (geteuid() != 0)
            return run(program, args, &why);
        args.prepend(program);
        args.prepend(QStringLiteral("--"));
        args.prepend(QStringLiteral("postgres"));
        args.prepend(QStringLiteral("-u"));
        return run(QStringLiteral("runuser"), args, &why);
    }

    QTemporaryDir dir_;
    quint16 port_ = 0;
};

TEST_F(ConnectionLoss, ServerStoppedUnderTheConnection) {
    ASSERT_FALSE(PostgresConnectionText().isEmpty())
        << "KX_TEST_PG_ODBC is not set: run scripts/test.sh, which starts "
           "scripts/services/postgres.sh and the ODBC driver list";
    OwnCluster cluster;
    std::string why;
    ASSERT_TRUE(cluster.start(why)) << why;
    const QString cs = cluster.connectionText();
    OpenWithTable(cs);
    ASSERT_TRUE(cluster.stop(why)) << why;
    ExpectLostAndNotSaved();
    // While the server is down, opening again fails with its error.
    EXPECT_FALSE(Exec("vrnOpenDatabase", {"LOST", cs.toStdString()}) && Error().empty());
    EXPECT_NE(Error(), "");
    EXPECT_EQ(Var("$Status"), "");
    ASSERT_TRUE(cluster.resume(why)) << why;
    ExpectReopens(cs);
}

} // namespace
