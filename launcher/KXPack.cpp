// PenwickDemo: finds the Kestrom player, makes sure it is version 5.8.4 or
// later and starts it on this very file, whose tail holds the publication
// package. It never reads the package itself, shows at most one message and
// always ends with exit code 0.
#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QStringList>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <malloc.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// Lets the desktop's MIME database tell a publication from other programs by
// its content (dist/kestrom-publication.xml). An ELF note is laid out with the
// program headers in the first kilobyte, where MIME sniffers read.
struct PublicationNote {
    std::uint32_t nameSize = 8;
    std::uint32_t descSize = 32;
    std::uint32_t type = 1;
    char name[8] = "Kestrom";
    char desc[32] = "KestromPublicationLauncher/1";
};
extern "C" __attribute__((used, section(".note.kestrom.publication"), aligned(4)))
const PublicationNote kxPublicationNote{};

namespace {

const char* const kPlayerName = "KXPlay5";
const char* const kMsgNoPlayer = "This application requires KXPlay5.exe";
const char* const kMsgOldPlayer = "This application requires KXPlay5.exe version 5.8.4 or higher.";
const char* const kMsgCannotStart = "Unable to execute KXPlay5.exe";
const int kMinimumVersion = 584; // 5.8.4 as major*100 + minor*10 + release
const std::size_t kProgDirBuffer = 261;

// Start-up trim of the working set: hand every free heap page back at once.
void trimMemory() {
    malloc_trim(0);
}

// The launcher's full path, the file the player is to read.
std::string modulePath(const char* argv0) {
    std::array<char, PATH_MAX> buf{};
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n > 0)
        return std::string(buf.data(), std::size_t(n));
    char* resolved = realpath(argv0, nullptr);
    std::string path = resolved ? resolved : argv0;
    std::free(resolved);
    return path;
}

std::size_t lastSeparator(const std::string& path) {
    return path.find_last_of("/\\");
}

std::string ownName(const std::string& path) {
    const std::size_t cut = lastSeparator(path);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string folderOf(const std::string& path) {
    const std::size_t cut = lastSeparator(path);
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string joinPath(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The host's program folder from the per-user settings file (the registry
// value "ProgDir"); empty when missing or longer than the value buffer.
std::string readProgDir() {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Orvane", "Kestrom 5");
    settings.setFallbacksEnabled(false);
    const QVariant value = settings.value("ProgDir");
    if (!value.isValid())
        return {};
    const QString text = value.typeId() == QMetaType::QStringList
                             ? value.toStringList().join(QLatin1Char(','))
                             : value.toString();
    const QByteArray bytes = text.toUtf8();
    if (std::size_t(bytes.size()) >= kProgDirBuffer)
        return {};
    return std::string(bytes.constData()); // up to the first zero byte
}

// Own folder, current folder, then every folder on PATH.
std::string searchPath(const std::string& launcherFolder) {
    std::vector<std::string> folders;
    if (!launcherFolder.empty())
        folders.push_back(launcherFolder);
    std::array<char, PATH_MAX> cwd{};
    const std::string current = getcwd(cwd.data(), cwd.size()) ? cwd.data() : ".";
    folders.push_back(current);
    if (const char* path = std::getenv("PATH")) {
        std::string list = path;
        std::size_t begin = 0;
        while (true) {
            const std::size_t end = list.find(':', begin);
            const std::string dir = list.substr(begin, end - begin);
            folders.push_back(dir.empty() ? current : dir);
            if (end == std::string::npos)
                break;
            begin = end + 1;
        }
    }
    for (const std::string& folder : folders) {
        const std::string candidate = joinPath(folder, kPlayerName);
        if (fileExists(candidate))
            return candidate;
    }
    return {};
}

// The player's file version: four little-endian 16-bit numbers in its ELF
// section ".kxversion". Returns major*100 + minor*10 + release, 0 without one.
int playerVersionSum(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 0;
    in.seekg(0, std::ios::end);
    const std::uint64_t size = std::uint64_t(in.tellg());
    auto readAt = [&](std::uint64_t pos, std::size_t len, unsigned char* out) {
        if (pos > size || len > size - pos)
            return false;
        in.seekg(std::streamoff(pos));
        return bool(in.read(reinterpret_cast<char*>(out), std::streamsize(len)));
    };
    auto u16 = [](const unsigned char* p) { return std::uint32_t(p[0] | (p[1] << 8)); };
    auto u32 = [&](const unsigned char* p) { return u16(p) | (u16(p + 2) << 16); };
    auto u64 = [&](const unsigned char* p) { return u32(p) | (std::uint64_t(u32(p + 4)) << 32); };

    unsigned char h[64]{};
    if (!readAt(0, 52, h) ||
        std::memcmp(h,
                    "\x7F"
                    "ELF",
                    4) != 0 ||
        h[5] != 1)
        return 0;
    const bool is64 = h[4] == 2;
    if (is64 && !readAt(0, 64, h))
        return 0;
    const std::uint64_t shoff = is64 ? u64(h + 40) : u32(h + 32);
    const std::uint32_t shentsize = u16(h + (is64 ? 58 : 46));
    std::uint64_t shnum = u16(h + (is64 ? 60 : 48));
    std::uint32_t shstrndx = u16(h + (is64 ? 62 : 50));
    const std::uint32_t minSize = is64 ? 64 : 40;
    if (shoff == 0 || shentsize < minSize)
        return 0;
    unsigned char sh[64]{};
    auto section = [&](std::uint64_t index, std::uint64_t& offset, std::uint64_t& length,
                       std::uint32_t& name) {
        if (!readAt(shoff + index * shentsize, minSize, sh))
            return false;
        name = u32(sh);
        offset = is64 ? u64(sh + 24) : u32(sh + 16);
        length = is64 ? u64(sh + 32) : u32(sh + 20);
        return true;
    };
    std::uint64_t offset = 0, length = 0;
    std::uint32_t name = 0;
    if (shnum == 0 || shstrndx == 0xFFFF) { // extended numbering keeps the counts in section 0
        if (!readAt(shoff, minSize, sh))
            return 0;
        if (shnum == 0)
            shnum = is64 ? u64(sh + 32) : u32(sh + 20);
        if (shstrndx == 0xFFFF)
            shstrndx = u32(sh + (is64 ? 40 : 24));
    }
    if (shnum > size / shentsize || shstrndx >= shnum)
        return 0;
    std::uint64_t namesOffset = 0, namesLength = 0;
    if (!section(shstrndx, namesOffset, namesLength, name))
        return 0;
    const std::string wanted = ".kxversion";
    for (std::uint64_t i = 0; i < shnum; ++i) {
        if (!section(i, offset, length, name) || name >= namesLength ||
            namesLength - name < wanted.size() + 1)
            continue;
        std::array<unsigned char, 16> text{};
        if (!readAt(namesOffset + name, wanted.size() + 1, text.data()) ||
            std::memcmp(text.data(), wanted.c_str(), wanted.size() + 1) != 0)
            continue;
        unsigned char v[8];
        if (length < 8 || !readAt(offset, 8, v))
            return 0;
        return int(u16(v)) * 100 + int(u16(v + 2)) * 10 + int(u16(v + 4));
    }
    return 0;
}

// Starts the player detached, in a session of its own, without waiting.
bool startPlayer(const std::string& player, const std::vector<std::string>& args,
                 const std::string& folder) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(player.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, player.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0;
}

bool displayAvailable() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform &&
        (std::strncmp(platform, "offscreen", 9) == 0 || std::strncmp(platform, "minimal", 7) == 0))
        return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// One line on standard error, and a modal error box when there is a display.
// The box runs in a child process so that a display that cannot be opened
// (Qt ends the process then) still leaves the launcher to exit with 0.
void showMessage(const std::string& caption, const char* text) {
    std::cerr << caption << ": " << text << std::endl;
    if (!displayAvailable())
        return;
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit noCore = {0, 0}; // Qt aborts when the display fails; no core file for that
        setrlimit(RLIMIT_CORE, &noCore);
        int argc = 1;
        std::string arg0 = caption;
        char* argv[] = {arg0.data(), nullptr};
        QApplication app(argc, argv);
        QMessageBox box(QMessageBox::Critical, QString::fromStdString(caption),
                        QString::fromUtf8(text), QMessageBox::Ok);
        box.exec();
        _exit(0);
    }
    if (pid > 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

void run(int argc, char** argv) {
    trimMemory();
    const std::string self = modulePath(argc > 0 ? argv[0] : "");
    const std::string caption = ownName(self);
    const std::string selfFolder = folderOf(self);

    std::string player;
    const std::string progDir = readProgDir();
    if (!progDir.empty()) {
        const std::string candidate = joinPath(progDir, kPlayerName);
        if (fileExists(candidate))
            player = candidate;
    }
    if (player.empty())
        player = searchPath(selfFolder);
    if (player.empty()) {
        showMessage(caption, kMsgNoPlayer);
        return;
    }
    if (playerVersionSum(player) < kMinimumVersion) {
        showMessage(caption, kMsgOldPlayer);
        return;
    }
    // The switch, the launcher's own path, then every argument of ours. Each
    // travels as one argument of its own, so none needs quoting here.
    std::vector<std::string> args = {"/R", self};
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    if (!startPlayer(player, args, selfFolder.empty() ? "." : selfFolder))
        showMessage(caption, kMsgCannotStart);
}

} // namespace

int main(int argc, char** argv) {
    try {
        run(argc, argv);
    } catch (...) {
        // Nothing may turn into a failing exit code.
    }
    return 0;
}
