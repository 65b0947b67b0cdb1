/*
 * Reads one password line from the controlling terminal rather than standard input, turning echo
 * off while it is typed (ECHONL still shows the newline) and restoring the earlier settings
 * afterwards.
 */
#include "tools/migrate/PasswordPrompt.h"

#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace kx::migrate {

std::optional<std::string> askPassword(const char* prompt) {
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    termios before{};
    const bool quiet = ::tcgetattr(fd, &before) == 0;
    if (quiet) {
        termios silent = before;
        silent.c_lflag &= ~tcflag_t(ECHO);
        silent.c_lflag |= ECHONL;
        ::tcsetattr(fd, TCSAFLUSH, &silent);
    }
    const std::string text = prompt;
    ssize_t ignored = ::write(fd, text.data(), text.size());
    (void)ignored;
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    if (quiet)
        ::tcsetattr(fd, TCSAFLUSH, &before);
    ::close(fd);
    // Drops a trailing carriage return, so a line ended by CR LF yields the same text.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace kx::migrate
