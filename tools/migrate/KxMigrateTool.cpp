// kxmigrate: copies every table of an embedded database file to a database
// server reached through ODBC.
//
//   kxmigrate [--replace] [--ask-password] DATABASE-FILE CONNECTION-TEXT
//
// One transaction per table; the report names each table with its rows or
// its error, and the exit code says whether any table failed.
#include "generated/ProjectVersion.h"
#include "platform/data/Connection.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/DataError.h"
#include "plugin/objects/ConnectionText.h"
#include "tools/migrate/PasswordPrompt.h"
#include "tools/migrate/TableCopy.h"

#include <QFileInfo>
#include <QString>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

// Printed whole by --help; the exit statuses it lists are the ones returned by usageError (2) and
// by run (0 or 1).
const char kUsage[] =
    "Usage: kxmigrate [OPTION]... DATABASE-FILE CONNECTION-TEXT\n"
    "Copies every table of an embedded database file to the ODBC data source that\n"
    "CONNECTION-TEXT names (\"Driver={PostgreSQL Unicode};Server=...\" or \"DSN=...\"):\n"
    "columns with the server's types, primary keys, indexes and rows. AutoInc\n"
    "columns keep their numbers, and the server's counters continue after them.\n"
    "Each table is copied in one transaction: a table that fails leaves nothing on\n"
    "the server. The file is only read. The server must be PostgreSQL or MariaDB\n"
    "(or MySQL).\n"
    "\n"
    "The password of an encrypted file comes from --password, else from the\n"
    "environment variable KXMIGRATE_PASSWORD, else it is asked for on the terminal.\n"
    "\n"
    "  --password TEXT   the database file's password (other users may see a\n"
    "                    command line: prefer the variable or the prompt)\n"
    "  --ask-password    ask for the password on the terminal\n"
    "  --replace         drop a server table of the same name first; without it\n"
    "                    such a table is left alone and reported as failed\n"
    "  --batch-rows N    rows between progress lines on standard error (500)\n"
    "  --help            print this text and exit\n"
    "  --version         print the version and exit\n"
    "\n"
    "Exit status: 0 when every table was copied, 1 when any table failed or\n"
    "nothing could be opened, 2 for a mistake on the command line.\n";

// A command-line error: one line naming it, and where help is.
int usageError(const std::string& reason) {
    std::cerr << "kxmigrate: " << reason << "\nTry 'kxmigrate --help' for more information.\n";
    return 2;
}

// Filled by main from argv before run. password stays nullopt until --password, KXMIGRATE_PASSWORD
// or a prompt sets it, and openSource may still fill it. copy carries --replace and --batch-rows
// on to TableCopy.
struct Options {
    std::vector<std::string> operands;
    std::optional<std::string> password;
    bool askPassword = false;
    kx::migrate::CopyOptions copy;
};

// The source's connection text; the password is an item of it and goes
// nowhere else.
QString sourceConnection(const std::string& file, const std::optional<std::string>& password) {
    // Data Source gets the absolute path of the operand, so a relative name such as data.mdb
    // becomes the full path from the current directory.
    kx::data::ConnectionString cs;
    cs.set(QStringLiteral("Provider"), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    cs.set(QStringLiteral("Data Source"),
           QFileInfo(QString::fromStdString(file)).absoluteFilePath());
    // Without a password the item is left out entirely rather than set empty; main refuses an
    // empty password before this point.
    if (password)
        cs.set(QStringLiteral("Jet OLEDB:Database Password"), QString::fromStdString(*password));
    return cs.toString();
}

// Opens the database file; without a password, a file that does not open
// is tried once more with one asked for on the terminal.
void openSource(kx::data::Connection& source, const std::string& file, Options& o) {
    // Checked first so that a missing file gets this message instead of the error the open would
    // raise.
    if (!QFileInfo(QString::fromStdString(file)).isFile())
        throw kx::data::DataError(
            QStringLiteral("Database file %1 does not exist.").arg(QString::fromStdString(file)));
    // --ask-password prompts up front, but only when --password gave nothing; main never reads the
    // environment variable when --ask-password is set.
    if (o.askPassword && !o.password) {
        o.password = kx::migrate::askPassword("Password of the database file: ");
        if (!o.password)
            throw kx::data::DataError(QStringLiteral("There is no terminal to ask on."));
    }
    // If the open fails while a password is already set, that error is rethrown as is. Without
    // one, the open is retried exactly once with a prompted password. With no terminal, the first
    // error is rethrown, and the retry's own error goes on to run.
    try {
        source.open(sourceConnection(file, o.password));
    } catch (const kx::data::DataError&) {
        if (o.password)
            throw;
        o.password = kx::migrate::askPassword("Password of the database file: ");
        if (!o.password)
            throw;
        source.open(sourceConnection(file, o.password));
    }
}

// Opens both ends, copies every table and prints the report; the exit status.
int run(Options& o) {
    // Both connections live until run returns, and TableCopy keeps references to them.
    kx::data::Connection source, target;
    try {
        // openSource may set o.password, which is why run takes Options by non-const reference.
        openSource(source, o.operands[0], o);
    } catch (const kx::data::DataError& e) {
        std::cerr << "kxmigrate: " << e.message().simplified().toStdString() << "\n";
        return 1;
    }
    const QString targetText = QString::fromStdString(o.operands[1]);
    try {
        target.open(targetText);
    } catch (const kx::data::DataError& e) {
        std::cerr << "kxmigrate: cannot connect: " << e.message().simplified().toStdString()
                  << "\n";
        return 1;
    }
    // A connection text that opens an embedded file, as the jetSql capability reports, is refused
    // before any table is touched.
    if (target.capabilities().jetSql) {
        std::cerr << "kxmigrate: the connection text names an embedded database file, not "
                     "an ODBC data source\n";
        return 1;
    }
    // One kind, detected from provider, connection text and DBMS name together, picks both this
    // check and the dialect TableCopy writes its SQL in.
    const kx::plugin::ProviderKind kind = kx::plugin::DetectProviderKind(
        target.provider().toStdString(), targetText.toStdString(), target.dbmsName().toStdString());
    // Any data source whose dialect declines copied tables ends here with status 1. The message
    // names the DBMS when the driver reported one.
    if (!kx::plugin::ProviderDialect(kind).TakesCopiedTables()) {
        std::cerr << "kxmigrate: the data source is "
                  << (target.dbmsName().isEmpty() ? std::string("of an unknown kind")
                                                  : target.dbmsName().toStdString())
                  << "; PostgreSQL and MariaDB (or MySQL) are supported\n";
        return 1;
    }
    kx::migrate::TableCopy copy(source, target, kind, o.copy);
    // Progress goes to standard error, so standard output carries only the report. A total of -1
    // means no count was read, and then only the number done is printed, e.g. orders: 500 rows.
    copy.onProgress = [](const QString& table, qint64 done, qint64 total) {
        std::cerr << "kxmigrate: " << table.toStdString() << ": " << done;
        if (total >= 0)
            std::cerr << " of " << total;
        std::cerr << " rows\n";
    };
    QList<kx::migrate::TableResult> results;
    // Failures of single tables come back inside results. A DataError escaping Run comes from
    // outside any one table's copy, such as listing the source tables, and ends the run with no
    // report.
    try {
        results = copy.Run();
    } catch (const kx::data::DataError& e) {
        std::cerr << "kxmigrate: cannot read the database file: "
                  << e.message().simplified().toStdString() << "\n";
        return 1;
    }
    // A result with an empty error counts as copied; e.g. 5 results with 2 errors print 3 of 5
    // tables copied, 2 failed. and give exit status 1.
    int failed = 0;
    std::cout << "Table report:\n";
    for (const kx::migrate::TableResult& r : results) {
        std::cout << "  " << r.table.toStdString() << ": ";
        if (r.error.isEmpty()) {
            // Singular only for exactly one row; zero rows prints 0 rows copied.
            std::cout << r.rows << (r.rows == 1 ? " row copied\n" : " rows copied\n");
        } else {
            ++failed;
            std::cout << "FAILED, nothing written: " << r.error.toStdString() << "\n";
        }
    }
    std::cout << results.size() - failed << " of " << results.size() << " tables copied"
              << (failed ? ", " + std::to_string(failed) + " failed" : std::string()) << ".\n";
    return failed ? 1 : 0;
}

} // namespace

// Arguments are scanned in one pass and errors return at once, so --help or --version acts only
// when it is reached before a bad argument.
int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "--version") {
            std::cout << "kxmigrate (" KX_PROJECT_NAME ") " KX_PROJECT_VERSION "\n";
            return 0;
        }
        // Both options take the next argument as their value, even one that starts with a dash.
        if (a == "--password" || a == "--batch-rows") {
            if (i + 1 >= argc)
                return usageError("option '" + a + "' requires a value");
            const std::string value = argv[++i];
            if (a == "--password") {
                o.password = value;
            } else {
                char* end = nullptr;
                // The end-pointer check accepts only a whole decimal number from 1 to 1000000. For
                // example, 500 gives 500, while an empty value, 12x or 0 is refused.
                const long n = std::strtol(value.c_str(), &end, 10);
                if (value.empty() || *end != '\0' || n < 1 || n > 1000000)
                    return usageError("invalid batch size '" + value + "'");
                o.copy.batchRows = int(n);
            }
            continue;
        }
        if (a == "--ask-password") {
            o.askPassword = true;
            continue;
        }
        if (a == "--replace") {
            o.copy.replaceExisting = true;
            continue;
        }
        // Any other word starting with a dash is an unknown option, but a lone - is kept as an
        // operand.
        if (a.rfind("-", 0) == 0 && a != "-")
            return usageError("unrecognized option '" + a + "'");
        o.operands.push_back(a);
    }
    if (o.operands.size() < 2)
        return usageError("missing operand");
    if (o.operands.size() > 2)
        return usageError("extra operand '" + o.operands[2] + "'");
    // The variable counts only when it is set and non-empty, and only when neither --password nor
    // --ask-password was given.
    if (!o.password && !o.askPassword) {
        if (const char* env = std::getenv("KXMIGRATE_PASSWORD"); env && *env)
            o.password = env;
    }
    // An empty value is a command-line error, whichever source gave it, rather than meaning no
    // password.
    if (o.password && o.password->empty())
        return usageError("the password is empty");
    return run(o);
}
