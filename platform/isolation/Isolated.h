// Work done in a child process of its own, for libraries that read outside
// input and that we cannot make safe by checking it first: a crash or an
// endless loop there ends the child, not the program.
#pragma once

#include <QByteArray>

#include <functional>
#include <optional>

namespace kx::isolation {

// The bytes `work` returns when run in a forked child that finishes within
// timeoutMs and returns no more than maxBytes; nothing when the child
// crashes, runs out of time or says too much (it is killed then). The child
// must not touch Qt's GUI or threads: it only calls plain C libraries.
std::optional<QByteArray> runIsolated(const std::function<QByteArray()>& work, int timeoutMs,
                                      qsizetype maxBytes);

} // namespace kx::isolation
