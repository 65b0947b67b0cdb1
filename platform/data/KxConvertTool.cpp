// kxconvert: writes an embedded-format copy of a genuine Access file.
//
//   kxconvert [--password TEXT] ACCESS-FILE NEW-FILE
//
// The Access file is only read; the new file must not exist and appears
// complete or not at all.
#include "generated/ProjectVersion.h"
#include "platform/data/AccessConversion.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/DataError.h"

#include <QString>
#include <iostream>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "Usage: kxconvert [--password TEXT] ACCESS-FILE NEW-FILE\n"
    "Writes a copy of a genuine Access database file (Jet 3, Jet 4 or ACE) in the\n"
    "embedded database format: every table, column, key, index and row. The\n"
    "Access file is only read; NEW-FILE must not exist.\n"
    "\n"
    "  --password TEXT  encrypt the new file with this password\n"
    "  --help           print this text and exit\n"
    "  --version        print the version and exit\n";

// A command-line error: one line naming it, and where help is.
int usageError(const std::string& reason) {
    std::cerr << "kxconvert: " << reason << "\nTry 'kxconvert --help' for more information.\n";
    return 2;
}

// The message on one line: the driver's texts may hold line breaks.
std::string oneLine(const QString& text) {
    return text.simplified().toStdString();
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    std::string password;
    bool havePassword = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "--version") {
            std::cout << "kxconvert (" KX_PROJECT_NAME ") " KX_PROJECT_VERSION "\n";
            return 0;
        }
        if (a == "--password") {
            if (i + 1 >= argc)
                return usageError("option '--password' requires a value");
            password = argv[++i];
            havePassword = true;
            continue;
        }
        if (a.rfind("-", 0) == 0 && a != "-")
            return usageError("unrecognized option '" + a + "'");
        files.push_back(a);
    }
    if (files.size() < 2)
        return usageError("missing file operand");
    if (files.size() > 2)
        return usageError("extra operand '" + files[2] + "'");
    if (havePassword && password.empty())
        return usageError("the password is empty");

    kx::data::ConnectionString destination;
    destination.set(QStringLiteral("Data Source"), QString::fromStdString(files[1]));
    if (havePassword)
        destination.set(QStringLiteral("Jet OLEDB:New Database Password"),
                        QString::fromStdString(password));
    try {
        kx::data::convertAccessFile(QString::fromStdString(files[0]), destination.toString());
    } catch (const kx::data::DataError& e) {
        std::cerr << "kxconvert: " << oneLine(e.message()) << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "kxconvert: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
