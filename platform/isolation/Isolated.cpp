/*
 * Runs a function in a forked child and passes its bytes back through a pipe. The child first
 * writes an 8-byte size in native order, then the bytes, and exits with 0 only when both writes
 * succeeded. The parent polls the pipe against one overall deadline and reads the size from the
 * first eight bytes. It stops early when that size exceeds maxBytes or when more bytes arrive than
 * announced. On failure it kills the child, always reaps it, and accepts the result only after a
 * normal exit with status 0 and exactly the announced count.
 */
#include "platform/isolation/Isolated.h"

#include <QElapsedTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kx::isolation {

namespace {

// Writes every byte, through interruptions; false when the pipe fails.
bool writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

std::optional<QByteArray> runIsolated(const std::function<QByteArray()>& work, int timeoutMs,
                                      qsizetype maxBytes) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        const QByteArray result = work();
        const quint64 size = quint64(result.size());
        const bool ok = writeAll(pipeFds[1], reinterpret_cast<const char*>(&size), sizeof size) &&
                        writeAll(pipeFds[1], result.constData(), result.size());
        // No destructors or exit handlers of the parent's objects run here.
        ::_exit(ok ? 0 : 1);
    }
    ::close(pipeFds[1]);

    QByteArray received;
    quint64 expected = 0;
    bool sizeKnown = false;
    bool failed = false;
    QElapsedTimer clock;
    clock.start();
    char buffer[65536];
    for (;;) {
        // The deadline covers the whole exchange rather than each poll, so a child sending a
        // trickle of bytes still runs out of time.
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) {
            failed = true;
            break;
        }
        pollfd p{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            failed = true;
            break;
        }
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // End of file means the child closed its end of the pipe, usually by exiting.
        if (n <= 0) {
            break; // the child is done, or gone
        }
        received.append(buffer, qsizetype(n));
        if (!sizeKnown && received.size() >= qsizetype(sizeof expected)) {
            std::memcpy(&expected, received.constData(), sizeof expected);
            // If one read brings the 8 size bytes and 3 payload bytes, the size is taken off and 3
            // bytes remain in received.
            received.remove(0, sizeof expected);
            sizeKnown = true;
            if (expected > quint64(maxBytes)) {
                failed = true;
                break;
            }
        }
        if (sizeKnown && quint64(received.size()) > expected) {
            failed = true;
            break;
        }
    }
    ::close(pipeFds[0]);
    // On success the child has closed its end and is exiting, so it is left to exit.
    if (failed) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    // Waiting for the child reaps it, so no zombie process is left, and the wait is retried when a
    // signal interrupts it.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (failed || !sizeKnown || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        quint64(received.size()) != expected) {
        return std::nullopt;
    }
    return received;
}

} // namespace kx::isolation
