// The player tests' publication: testpub/RUNTIME.src (UTF-8, "¶" between the
// lines of a value) written out as RUNTIME.PUB with its pictures and the test
// plug-in, as a folder or as a launcher with a package appended.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace kx::player::test {

class TestPublication {
public:
    TestPublication();
    bool isValid() const { return dir_.isValid(); }
    QString path(const QString& relative = {}) const;

    // RUNTIME.PUB bytes from a source text: Windows-1252, CR LF, 0xB6.
    static QByteArray encode(const QString& source);
    // The test publication's source text.
    static QString source();

    // Writes the folder form: RUNTIME.PUB, images/..., TestPlugin.kxr. A
    // different script text may be given.
    QString writeFolder(const QString& script = source());
    // Writes a launcher (a copy of an ELF program) with the package appended;
    // the plug-in item is left out when withPlugin is false.
    QString writePackage(bool withPlugin = true, const QString& script = source());
    // A picture outside the publication, for the file dialog.
    QString pictureOutside();

private:
    QTemporaryDir dir_;
};

} // namespace kx::player::test
