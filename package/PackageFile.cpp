/*
 * Builds a packaged launcher from the launcher file and a PackageWriter: the launcher bytes are
 * read whole, the writer's appendTo adds the package, and the result is written through a
 * StagedFile that gets its permissions and is then committed. A failure at either stage comes out
 * as a PackageError whose message leads with the path involved.
 */
#include "package/PackageFile.h"

#include "platform/io/StagedFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kx::package {

namespace {

// Marked noreturn, so callers need no return value after it.
[[noreturn]] void fail(const std::string& message) {
    throw PackageError(message);
}

// Unlike the kxpack tool's reader, an open failure here adds the errno text, e.g. "No such file or
// directory".
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot open " + path + ": " + std::strerror(errno));
    std::ostringstream data;
    data << in.rdbuf();
    if (in.bad())
        fail("cannot read " + path);
    const std::string s = data.str();
    return Bytes(s.begin(), s.end());
}

} // namespace

void writePackagedLauncher(const PackageWriter& writer, const std::string& launcherPath,
                           const std::string& outputPath) {
    Bytes file;
    // Errors from reading or appending get the launcher path as a prefix.
    try {
        file = writer.appendTo(readFile(launcherPath));
    } catch (const PackageError& e) {
        fail(launcherPath + ": " + e.what());
    }
    try {
        kx::io::StagedFile staged(QFile::decodeName(outputPath.c_str()), false);
        staged.Write(QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()),
                                             qsizetype(file.size())));
        // Owner read/write/execute, group and others read/execute, so the output runs as a
        // program.
        staged.SetPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                              QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                              QFile::ExeOther);
        // Commit comes only after Write and SetPermissions succeed; any std::exception from the
        // staging steps is turned into a PackageError naming the output path.
        staged.Commit();
    } catch (const std::exception& e) {
        fail("cannot write " + outputPath + ": " + e.what());
    }
}

} // namespace kx::package
