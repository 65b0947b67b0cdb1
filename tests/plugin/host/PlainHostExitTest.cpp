// A host that ends without message 2 must end cleanly: each way of ending runs
// kx_plain_host (no Qt) or kx_widget_host (Qt widgets) as a child process.
#include "tests/support/FakeHost.h"

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

extern char** environ;

namespace kx::test {
namespace {

struct Ending {
    const char* how;
    bool offscreen; // QT_QPA_PLATFORM=offscreen, else unset
};

std::string Name(const Ending& e) {
    std::string name = e.how;
    for (char& c : name) {
        if (c == '-') {
            c = '_';
        }
    }
    return name + (e.offscreen ? "_Offscreen" : "_NoPlatform");
}

void PrintTo(const Ending& e, std::ostream* os) {
    *os << Name(e);
}

std::string Describe(const ::testing::TestParamInfo<Ending>& info) {
    return Name(info.param);
}

// How a host process ended: its wait status, and the BLOB file it wrote down
// in blob.txt of its folder (the plain host only).
struct HostEnd {
    int status;
    std::string blob;
};

// Runs a host program as a child process with the ending, the plug-in and a
// new folder, without a display.
HostEnd RunHost(const std::string& hostProgram, const Ending& ending) {
    namespace fs = std::filesystem;
    std::string folder = (fs::temp_directory_path() / "kxplain-XXXXXX").string();
    EXPECT_NE(mkdtemp(folder.data()), nullptr);

    // No display either way: without a platform the plug-in picks offscreen.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "DISPLAY=", 8) && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) &&
            std::strncmp(*e, "QT_QPA_PLATFORM=", 16)) {
            env.emplace_back(*e);
        }
    }
    if (ending.offscreen) {
        env.emplace_back("QT_QPA_PLATFORM=offscreen");
    }
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    std::string program = hostProgram;
    std::string how = ending.how;
    std::string plugin = PluginPath();
    std::vector<char*> argv{program.data(), how.data(), plugin.data(), folder.data(), nullptr};
    pid_t pid = 0;
    int status = -1;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    HostEnd end{status, {}};
    if (FILE* in = std::fopen((folder + "/blob.txt").c_str(), "r")) {
        char line[4096] = {};
        end.blob = std::fgets(line, sizeof line, in) ? line : "";
        std::fclose(in);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return end;
}

void ExpectCleanEnd(int status) {
    EXPECT_FALSE(WIFSIGNALED(status)) << "signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

class PlainHostExit : public ::testing::TestWithParam<Ending> {};

TEST_P(PlainHostExit, EndsWithoutASignal) {
    namespace fs = std::filesystem;
    const HostEnd end = RunHost(KX_PLAIN_HOST_PATH, GetParam());
    ExpectCleanEnd(end.status);
    // The picture's file lived in a folder of the process's own, gone with it.
    ASSERT_FALSE(end.blob.empty());
    const fs::path blobFolder = fs::path(end.blob).parent_path();
    EXPECT_NE(blobFolder, fs::temp_directory_path());
    EXPECT_EQ(blobFolder.parent_path(), fs::temp_directory_path());
    EXPECT_FALSE(fs::exists(blobFolder)) << blobFolder;
}

// A Qt host whose page shows a table's grid: the plug-in's windows are
// children of the host's at the end.
class WidgetHostExit : public ::testing::TestWithParam<Ending> {};

TEST_P(WidgetHostExit, EndsWithoutASignal) {
    ExpectCleanEnd(RunHost(KX_WIDGET_HOST_PATH, GetParam()).status);
}

INSTANTIATE_TEST_SUITE_P(Endings, WidgetHostExit,
                         ::testing::Values(Ending{"return", true}, Ending{"exit", true},
                                           Ending{"leak", true}),
                         Describe);

INSTANTIATE_TEST_SUITE_P(Endings, PlainHostExit,
                         ::testing::Values(Ending{"return", true}, Ending{"return", false},
                                           Ending{"exit", true}, Ending{"exit", false},
                                           Ending{"dlclose", true}, Ending{"dlclose", false},
                                           Ending{"gone", true}, Ending{"gone", false},
                                           Ending{"gone-dlclose", true},
                                           Ending{"gone-dlclose", false}),
                         Describe);

} // namespace
} // namespace kx::test
