// A file seam that fails one named step of putting a file in place, for
// tests that check what a failed write leaves behind.
#pragma once

#include "platform/io/FileError.h"
#include "platform/io/FileSeam.h"

#include <QString>

#include <utility>

namespace kx::test {

class FailingStep : public kx::io::FileSeam {
public:
    explicit FailingStep(QString step = {}) : failAt(std::move(step)) {}

    // "syncFile" or "rename"; empty fails nothing. The error is "<step> refused".
    QString failAt;

    void syncFile(const QString& path) override {
        check(QStringLiteral("syncFile"));
        FileSeam::syncFile(path);
    }
    void rename(const QString& from, const QString& to) override {
        check(QStringLiteral("rename"));
        FileSeam::rename(from, to);
    }

private:
    void check(const QString& step) {
        if (step == failAt) {
            throw kx::io::FileError(QStringLiteral("%1 refused").arg(step));
        }
    }
};

} // namespace kx::test
