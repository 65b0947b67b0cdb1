// Stands in for KXPlay5 in the launcher tests: records how it was started
// (its file, working folder, session and arguments) in $KX_FAKE_PLAYER_LOG.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* log = std::getenv("KX_FAKE_PLAYER_LOG");
    if (!log)
        return 1;
    char exe[4096] = {}, cwd[4096] = {};
    if (readlink("/proc/self/exe", exe, sizeof exe - 1) < 0 || !getcwd(cwd, sizeof cwd))
        return 1;
    const std::string temp = std::string(log) + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "w");
    if (!f)
        return 1;
    std::fprintf(f, "exe=%s\ncwd=%s\nsession=%d\n", exe, cwd, getsid(0) == getpid() ? 1 : 0);
    for (int i = 1; i < argc; ++i)
        std::fprintf(f, "arg=%s\n", argv[i]);
    std::fclose(f);
    // Renamed into place so that a reader never sees half a log.
    return std::rename(temp.c_str(), log) == 0 ? 0 : 1;
}
