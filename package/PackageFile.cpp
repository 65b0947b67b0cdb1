#include "package/PackageFile.h"

#include "platform/data/DataError.h"
#include "platform/data/FileSeam.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kx::package {

namespace {

[[noreturn]] void fail(const std::string& message) {
    throw PackageError(message);
}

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

void writeAll(int fd, const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::system_error(errno ? errno : EIO, std::generic_category());
        done += std::size_t(n);
    }
}

} // namespace

void writePackagedLauncher(const PackageWriter& writer, const std::string& launcherPath,
                           const std::string& outputPath) {
    Bytes file;
    try {
        file = writer.appendTo(readFile(launcherPath));
    } catch (const PackageError& e) {
        fail(launcherPath + ": " + e.what());
    }
    std::string staged = outputPath + ".XXXXXX";
    const int fd = ::mkstemp(staged.data());
    if (fd < 0)
        fail("cannot create " + staged + ": " + std::strerror(errno));
    const QString stagedName = QFile::decodeName(staged.c_str());
    bool open = true;
    try {
        writeAll(fd, file);
        if (::fchmod(fd, 0755) != 0)
            throw std::system_error(errno, std::generic_category());
        open = false;
        if (::close(fd) != 0)
            throw std::system_error(errno, std::generic_category());
        kx::data::replaceFile(stagedName, QFile::decodeName(outputPath.c_str()));
    } catch (const std::exception& e) {
        if (open)
            ::close(fd);
        try {
            kx::data::FileSeam::current().remove(stagedName);
        } catch (const kx::data::DataError&) {
        }
        fail("cannot write " + outputPath + ": " + e.what());
    }
}

} // namespace kx::package
