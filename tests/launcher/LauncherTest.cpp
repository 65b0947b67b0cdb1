// Runs the launcher as a program against fake players in a private folder
// tree: its settings file, search path, version gate, messages and the way it
// starts the player.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each message is compared whole, program name and trailing newline included.
const std::string kNoPlayer = "PenwickDemo: This application requires KXPlay5.exe\n";
const std::string kOldPlayer =
    "PenwickDemo: This application requires KXPlay5.exe version 5.8.4 or higher.\n";
const std::string kCannotStart = "PenwickDemo: Unable to execute KXPlay5.exe\n";

using Version = std::array<std::uint16_t, 4>;

struct RunResult {
    // Stays -1 when the launcher could not be spawned or did not exit normally.
    int exitCode = -1;
    std::string stderrText;
};

// What the fake player wrote about its start.
struct PlayerLog {
    std::string exe, cwd;
    bool newSession = false;
    std::vector<std::string> args;
};

// Every test gets a fresh private tree under /tmp with its own launcher copy, removed afterwards.
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the X's in place, so pattern then holds the new folder's name.
        char pattern[] = "/tmp/kx-launcher-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        appDir = root / "Penwick Demo"; // a space in the launcher's folder on purpose
        // config/Orvane sits under the XDG_CONFIG_HOME that run() passes, which is where
        // setProgDir writes the settings file.
        for (const fs::path& d : {appDir, root / "config/Orvane", root / "home", root / "cwd",
                                  root / "progdir", root / "pathdir", root / "empty"})
            fs::create_directories(d);
        launcher = appDir / "PenwickDemo";
        // The launcher lives in appDir, which the search-order and working-folder tests depend on.
        fs::copy_file(KX_LAUNCHER, launcher);
        logFile = root / "player.log";
        // The launcher's PATH holds only pathdir, so no player outside the tree is found.
        path = (root / "pathdir").string();
    }
    void TearDown() override { fs::remove_all(root); }

    // A copy of the fake player at dir/KXPlay5, with a version section when given.
    fs::path makePlayer(const fs::path& dir, std::optional<Version> version,
                        bool executable = true) {
        const fs::path player = dir / "KXPlay5";
        // The player started by the previous case may still be running from this path;
        // writing over a running program fails, unlinking it does not.
        fs::remove(player);
        fs::copy_file(KX_FAKE_PLAYER, player);
        if (version) {
            const fs::path data = root / "version.bin";
            std::ofstream out(data, std::ios::binary);
            for (std::uint16_t part : *version)
                out.put(char(part & 0xFF)).put(char(part >> 8));
            out.close();
            // Paths are single-quoted because appDir has a space.
            const std::string cmd = std::string(KX_OBJCOPY) + " --add-section .kxversion='" +
                                    data.string() + "' '" + player.string() + "'";
            EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        }
        // Leaving only owner read and write makes starting the player fail.
        if (!executable)
            fs::permissions(player, fs::perms::owner_read | fs::perms::owner_write);
        return player;
    }

    void setProgDir(const std::string& value) {
        // Opening truncates the file, so each call replaces the previous ProgDir.
        std::ofstream ini(root / "config/Orvane/Kestrom 5.conf");
        ini << "[General]\nProgDir=" << value << "\n";
    }

    RunResult run(const std::vector<std::string>& args = {},
                  const std::vector<std::string>& display = {"QT_QPA_PLATFORM=offscreen"}) {
        // This is the launcher's whole environment; nothing is inherited from the test process.
        std::vector<std::string> env = {
            "HOME=" + (root / "home").string(),
            "XDG_CONFIG_HOME=" + (root / "config").string(),
            "PATH=" + path,
            "KX_FAKE_PLAYER_LOG=" + logFile.string(),
        };
        env.insert(env.end(), display.begin(), display.end());
        std::vector<std::string> argStrings = {launcher.string()};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        // argv and envp point into argStrings and env, which must stay alive until posix_spawn
        // returns.
        std::vector<char*> argv, envp;
        for (auto& a : argStrings)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        int pipeFds[2];
        EXPECT_EQ(pipe(pipeFds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's stderr becomes the pipe's write end and the child drops the read end.
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        const std::string cwd = (root / "cwd").string();
        // The launcher starts in root/cwd, the folder the search-order test plants a player in.
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        pid_t pid = 0;
        const int rc =
            posix_spawn(&pid, launcher.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        RunResult result;
        if (rc != 0) {
            close(pipeFds[0]);
            ADD_FAILURE() << "cannot run the launcher";
            return result;
        }
        // The player inherits the pipe too; read only until the launcher ends.
        int status = 0;
        waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Without O_NONBLOCK the read would wait for the still-running player to close its
        // inherited copy; now it returns -1 once the buffered text is taken.
        fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
        char buf[4096];
        ssize_t n;
        while ((n = read(pipeFds[0], buf, sizeof buf)) > 0)
            result.stderrText.append(buf, std::size_t(n));
        close(pipeFds[0]);
        return result;
    }

    // Waits for the fake player's log; empty when the player never ran.
    std::optional<PlayerLog> playerLog(std::chrono::milliseconds wait = std::chrono::seconds(10)) {
        const auto until = std::chrono::steady_clock::now() + wait;
        // Polls every 20 ms; the fake player renames its log into place, so existence means a
        // complete log.
        while (!fs::exists(logFile) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!fs::exists(logFile))
            return std::nullopt;
        PlayerLog log;
        std::ifstream in(logFile);
        std::string line;
        while (std::getline(in, line)) {
            const auto eq = line.find('=');
            const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
            if (key == "exe")
                log.exe = value;
            else if (key == "cwd")
                log.cwd = value;
            else if (key == "session")
                log.newSession = value == "1";
            else if (key == "arg")
                log.args.push_back(value);
        }
        // Removed so the next case waits for a new start instead of reading this one.
        fs::remove(logFile);
        return log;
    }

    fs::path root, appDir, launcher, logFile;
    std::string path;
};

struct VersionCase {
    const char* label;
    std::optional<Version> version;
    bool accepted;
};

TEST_F(LauncherTest, VersionGateUsesWeightedSum) {
    const VersionCase cases[] = {
        {"5.8.4.0", Version{5, 8, 4, 0}, true},
        {"5.8.3.9 (build ignored)", Version{5, 8, 3, 9}, false},
        {"5.7.14 (584 by the sum)", Version{5, 7, 14, 0}, true},
        {"6.0.0", Version{6, 0, 0, 0}, true},
        {"4.9.9", Version{4, 9, 9, 99}, false},
        {"no version section", std::nullopt, false},
    };
    setProgDir((root / "progdir").string());
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.label);
        makePlayer(root / "progdir", c.version);
        const RunResult r = run();
        // The launcher exits with 0 whether or not it starts the player.
        EXPECT_EQ(r.exitCode, 0);
        if (c.accepted) {
            EXPECT_EQ(r.stderrText, "");
            EXPECT_TRUE(playerLog().has_value());
        } else {
            EXPECT_EQ(r.stderrText, kOldPlayer);
            // A short wait suffices because the player should never start.
            EXPECT_FALSE(playerLog(std::chrono::milliseconds(300)).has_value());
        }
    }
}

TEST_F(LauncherTest, PlayerThatIsNoExecutableFileGetsTheVersionMessage) {
    // An executable script without a version section gets the version message, not the execute
    // message.
    std::ofstream(root / "progdir/KXPlay5") << "#!/bin/sh\nexit 0\n";
    fs::permissions(root / "progdir/KXPlay5", fs::perms::owner_all);
    setProgDir((root / "progdir").string());
    const RunResult r = run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stderrText, kOldPlayer);
}

TEST_F(LauncherTest, ProgDirWithOrWithoutTrailingSlashFindsThePlayer) {
    const fs::path player = makePlayer(root / "progdir", Version{5, 8, 4, 0});
    // A valid player on the path proves ProgDir is searched first.
    makePlayer(root / "pathdir", Version{5, 8, 4, 0}); // must not be the one chosen
    for (const std::string& dir :
         {(root / "progdir").string(), (root / "progdir").string() + "/"}) {
        SCOPED_TRACE(dir);
        setProgDir(dir);
        const RunResult r = run();
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.stderrText, "");
        const auto log = playerLog();
        ASSERT_TRUE(log.has_value());
        EXPECT_EQ(log->exe, player.string());
    }
}

TEST_F(LauncherTest, UnusableProgDirFallsBackToTheSearchPath) {
    const fs::path onPath = makePlayer(root / "pathdir", Version{6, 0, 0, 0});
    // An empty folder, an overlong value and an empty value must each fall through to the path.
    const std::string cases[] = {
        (root / "empty").string(),   // folder without the player
        "/" + std::string(300, 'x'), // longer than the value buffer
        "",                          // empty value
    };
    for (const std::string& value : cases) {
        SCOPED_TRACE(value);
        setProgDir(value);
        const RunResult r = run();
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.stderrText, "");
        const auto log = playerLog();
        ASSERT_TRUE(log.has_value());
        EXPECT_EQ(log->exe, onPath.string());
    }
}

TEST_F(LauncherTest, SearchOrderIsOwnFolderThenCurrentFolderThenPath) {
    // No settings file at all.
    const fs::path inApp = makePlayer(appDir, Version{5, 8, 4, 0});
    const fs::path inCwd = makePlayer(root / "cwd", Version{5, 8, 4, 0});
    const fs::path onPath = makePlayer(root / "pathdir", Version{5, 8, 4, 0});
    // Removing each found player in turn exposes the next place in the order; with none left the
    // launcher reports the missing player.
    for (const fs::path& expected : {inApp, inCwd, onPath}) {
        SCOPED_TRACE(expected.string());
        const RunResult r = run();
        EXPECT_EQ(r.exitCode, 0);
        const auto log = playerLog();
        ASSERT_TRUE(log.has_value());
        EXPECT_EQ(log->exe, expected.string());
        fs::remove(expected);
    }
    const RunResult r = run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stderrText, kNoPlayer);
}

TEST_F(LauncherTest, PlayerReceivesSwitchOwnPathAndEachArgumentWhole) {
    makePlayer(root / "pathdir", Version{5, 8, 4, 0});
    // A space, quotes and an empty string must each arrive as one unchanged argument.
    const std::vector<std::string> args = {"two words", "plain", "say \"hi\"", ""};
    const RunResult r = run(args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stderrText, "");
    const auto log = playerLog();
    ASSERT_TRUE(log.has_value());
    // The player gets /R and the launcher's own path before the user's arguments.
    std::vector<std::string> expected = {"/R", launcher.string()};
    expected.insert(expected.end(), args.begin(), args.end());
    EXPECT_EQ(log->args, expected);
    // The launcher's folder, not the player's and not the current one.
    EXPECT_EQ(fs::path(log->cwd), appDir);
    // The fake player logs session=1 only when it leads its own session.
    EXPECT_TRUE(log->newSession);
}

TEST_F(LauncherTest, PlayerThatCannotBeStartedGetsTheExecuteMessage) {
    makePlayer(root / "pathdir", Version{5, 8, 4, 0}, /*executable=*/false);
    const RunResult r = run({"x"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stderrText, kCannotStart);
    EXPECT_FALSE(playerLog(std::chrono::milliseconds(300)).has_value());
}

TEST_F(LauncherTest, DisplayThatCannotBeOpenedStillEndsWithExitCodeZero) {
    // The message box is tried on a display that does not exist; Qt gives up,
    // the launcher has already written its line and still exits with 0.
    const RunResult r = run({}, {"DISPLAY=:987", "XDG_RUNTIME_DIR=" + (root / "home").string()});
    EXPECT_EQ(r.exitCode, 0);
    // Only the prefix is compared, since Qt may write its own lines after the launcher's.
    EXPECT_EQ(r.stderrText.substr(0, kNoPlayer.size()), kNoPlayer);
}

} // namespace
