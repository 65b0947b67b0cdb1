/*
 * Carries out the host's database actions: opening a database by connection string or by file, and
 * creating, compacting or converting database files through the platform data layer. Opening
 * builds a connection string, and ConnectAndRegister connects a new TADOForm, which reaches the
 * Databases registry only after Connect returns. The file actions read the Password and Encrypted
 * options with ReadFileOptions and build source and destination strings from JetText plus extra
 * provider keys. Compacting in place holds an exclusive database lock while writing into a staged
 * file, which takes the original's place on Commit. Failures go to the reporting functions instead
 * of propagating as exceptions.
 */
#include "plugin/database/DatabaseActions.h"

#include "platform/data/AccessConversion.h"
#include "platform/data/AccessFile.h"
#include "platform/data/DataError.h"
#include "platform/data/jet/DatabaseFile.h"
#include "platform/data/jet/DatabaseLock.h"
#include "platform/io/StagedFile.h"
#include "plugin/base/Application.h"
#include "plugin/base/BoolWords.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/base/FileNames.h"
#include "plugin/base/HostLink.h"
#include "plugin/base/Messages.h"
#include "plugin/base/Options.h"
#include "plugin/base/Tokens.h"
#include "plugin/objects/DBForm.h"
#include "plugin/objects/DatabaseRegistry.h"

#include <QFileInfo>

namespace kx::plugin {

namespace {

// Provider prefix ending in the data source key. JetText appends the file name, passed through
// ConnectionValue, and a closing semicolon.
constexpr std::string_view kJetSource = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=";

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool FileExists(const std::string& file) {
    return QFileInfo(ToQString(file)).isFile();
}

// Cuts after the last slash, backslash or colon: "C:\data\a.mdb" and "C:a.mdb" both give "a.mdb",
// and a bare name comes back whole. Error messages use it to show only the file name.
std::string NameWithoutFolder(std::string_view file) {
    const size_t slash = file.find_last_of("/\\:");
    return std::string(slash == std::string_view::npos ? file : file.substr(slash + 1));
}

// Creates, connects and registers a database object; reports a failure and
// leaves the registry as it was.
void ConnectAndRegister(const std::string& id, std::string connectionText) {
    try {
        auto db = std::make_unique<TADOForm>(id);
        db->SetConnectionText(std::move(connectionText));
        db->Connect();
        // Reached only when Connect returns. If Connect throws, db is destroyed on leaving the try
        // block and nothing is added.
        Databases().Add(std::move(db));
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

// The "Password" (trimmed) and "Encrypted" options of the file actions.
void ReadFileOptions(const std::string& options, std::string& password, bool& encrypted) {
    // scope makes options the text that the GetOption calls read until the function returns.
    OptionsScope scope(options);
    GetOptionTrimmed("Password", password);
    std::string value;
    // Encrypted is true only when the option is present and its value is a true word; a missing
    // option leaves it false.
    encrypted = GetOption("Encrypted", value) && IsTrueWord(value);
}

std::string JetText(std::string_view file) {
    return std::string(kJetSource) + ConnectionValue(file) + ";";
}

// The compacted copy's name: the extension replaced by ".$$$".
} // namespace

void OpenDatabase(const std::string& id, const std::string& connection) {
    if (!RequireHostVersion()) {
        return;
    }
    if (connection.empty()) {
        ReportError(LoadString(msConnectionStringEmpty));
        return;
    }
    std::string text;
    // A connection string is used unchanged; anything else is taken as a file name.
    if (IsConnectionString(connection)) {
        text = connection;
    } else {
        const std::string file = ResolveFileName(connection);
        if (!FileExists(file)) {
            ReportFormattedError(LoadString(msFileNotFound), {NameWithoutFolder(file)});
            return;
        }
        // The string is chosen by the file's extension. An empty result means an unknown kind,
        // which is reported with that extension.
        text = ConnectionStringForFile(file);
        if (text.empty()) {
            ReportFormattedError(LoadString(msUnknownFileType), {FileExtension(file)});
            return;
        }
    }
    ConnectAndRegister(id, std::move(text));
}

void OpenAccessDatabase(const std::string& id, const std::string& file,
                        const std::string& password) {
    if (!RequireHostVersion()) {
        return;
    }
    const std::string resolved = ResolveFileName(file);
    if (!FileExists(resolved)) {
        ReportFormattedError(LoadString(msFileNotFound), {NameWithoutFolder(resolved)});
        return;
    }
    std::string text = JetText(resolved);
    // A password made only of blanks adds no password key.
    const std::string trimmed = Trim(password);
    if (!trimmed.empty()) {
        text += "Jet OLEDB:database Password=" + ConnectionValue(trimmed) + ";";
    }
    ConnectAndRegister(id, std::move(text));
}

void CreateAccessDatabase(const std::string& file, const std::string& options) {
    try {
        std::string password;
        bool encrypted = false;
        ReadFileOptions(options, password, encrypted);
        // file is used as given, without ResolveFileName.
        std::string text = JetText(file);
        if (!password.empty()) {
            const std::string value = ConnectionValue(password);
            // The existing-database and new-database password keys get the same escaped value.
            text += "Jet OLEDB:Database Password=" + value + ";" +
                    "Jet OLEDB:New Database Password=" + value + ";";
        }
        if (encrypted) {
            text += "Jet OLEDB:Encrypt Database=True;";
        }
        // An error from createDatabase reaches the catch below and is reported.
        kx::data::createDatabase(ToQString(text));
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

void CompactAccessDatabase(const std::string& file, const std::string& options) {
    try {
        const std::string resolved = ResolveFileName(file);
        if (!FileExists(resolved)) {
            ReportFormattedError(LoadString(msFileNotFound), {NameWithoutFolder(resolved)});
            return;
        }
        // The check is a case-insensitive substring test. Any open database whose connection text
        // contains the resolved path, in any letter case, blocks compacting.
        const std::string upperName = UpperCase(resolved);
        for (TADOForm* db : Databases().Databases()) {
            if (UpperCase(db->ConnectionText()).find(upperName) != std::string::npos) {
                ReportError(LoadString(msDatabaseIsOpen));
                return;
            }
        }
        WaitCursor wait;
        std::string password;
        bool encrypted = false;
        ReadFileOptions(options, password, encrypted);
        std::string convertTo;
        {
            OptionsScope scope(options);
            GetOptionTrimmed("ConvertTo", convertTo);
        }
        const bool genuine = kx::data::isGenuineAccessFile(ToQString(resolved));
        // A genuine file is only ever read here. Without ConvertTo it is refused; with it,
        // convertAccessFile writes the copy.
        if (genuine && convertTo.empty()) {
            ReportError("'" + NameWithoutFolder(resolved) +
                        "' is a genuine Access file, which is opened read-only and never "
                        "compacted. The option ConvertTo=<new file> writes a copy of it in "
                        "this system's own format.");
            return;
        }
        if (!convertTo.empty()) {
            // A copy under a new name; the file itself is only read.
            std::string destination = JetText(ResolveFileName(convertTo));
            if (!password.empty()) {
                destination += "Jet OLEDB:New Database Password=" + ConnectionValue(password) + ";";
            }
            if (encrypted) {
                destination += "Jet OLEDB:Encrypt Database=True;";
            }
            if (genuine) {
                kx::data::convertAccessFile(ToQString(resolved), ToQString(destination));
            } else {
                std::string source = JetText(resolved);
                if (!password.empty()) {
                    source += "Jet OLEDB:Database Password=" + ConnectionValue(password) + ";";
                }
                kx::data::compactDatabase(ToQString(source), ToQString(destination));
            }
            return;
        }
        // The same password item goes on the source and on the staged destination, so the
        // compacted file keeps its password.
        std::string passwordItem;
        if (!password.empty()) {
            passwordItem = "Jet OLEDB:Database Password=" + ConnectionValue(password) + ";";
        }
        const std::string source = JetText(resolved) + passwordItem;
        // Held until the compacted copy is in place: no other process may
        // have the file open, or it would go on with the replaced one.
        kx::data::DatabaseLock exclusive(ToQString(resolved),
                                         kx::data::DatabaseLock::Mode::Exclusive);
        // The compacted copy takes the file's place in one step: the database
        // file is the old one or the compacted one, never missing.
        kx::io::StagedFile staged(ToQString(resolved),
                                  kx::io::StagedFile::WriterCreates{{"-journal"}});
        // The destination is the staged file's path, not the original file.
        std::string destination = JetText(staged.Path().toStdString()) + passwordItem;
        if (encrypted) {
            destination += "Jet OLEDB:Encrypt Database=True;";
        }
        kx::data::compactDatabase(ToQString(source), ToQString(destination));
        // Commit is reached only when compactDatabase returns; an exception skips it and goes to
        // the catch. staged is declared after the lock, so its destructor runs before the lock is
        // released.
        staged.Commit();
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

void CloseDatabase(TADOForm& db) {
    // Closing goes by ID through the registry, not through db itself.
    Databases().Close(db.ID());
}

} // namespace kx::plugin
