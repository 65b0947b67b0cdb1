/*
 * Builds the player tests' publication inside a temporary directory, either as a folder or as a
 * launcher with a package appended. encode turns the UTF-8 source into script bytes, and png
 * renders each entry of kPictures as a solid-colour image. writeFolder lays these out with the
 * test plug-in under "folder"; writePackage puts them in "pkg/Demo" or "nopl/Demo", so both forms
 * can exist side by side. All paths come from path(), so everything goes away with the
 * QTemporaryDir.
 */
#include "TestPublication.h"

#include "package/PackageWriter.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <algorithm>

namespace kx::player::test {

namespace {

struct Picture {
    const char* name;
    int w, h;
    QColor color;
};
const Picture kPictures[] = {{"images/background.png", 400, 300, QColor(0, 0, 160)},
                             {"images/start.png", 100, 50, QColor(0, 200, 0)},
                             {"images/alert.png", 32, 32, QColor(255, 0, 0)},
                             {"images/question.png", 32, 32, QColor(0, 0, 255)}};

QByteArray png(const Picture& p) {
    QImage img(p.w, p.h, QImage::Format_RGBA8888);
    img.fill(p.color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// Creates missing parent folders first. It succeeds only if the file opened and every byte was
// written.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

std::vector<std::uint8_t> toBytes(const QByteArray& b) {
    return {b.begin(), b.end()};
}

} // namespace

TestPublication::TestPublication() = default;

QString TestPublication::path(const QString& relative) const {
    return relative.isEmpty() ? dir_.path() : dir_.path() + '/' + relative;
}

QString TestPublication::source() {
    QFile f(QStringLiteral(KX_TEST_PUB_SOURCE));
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

QByteArray TestPublication::encode(const QString& source) {
    QByteArray out;
    QStringList lines = source.split('\n');
    // Without this, a trailing newline in the source would add an empty line and an extra CR LF at
    // the end.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    for (const QString& line : lines) {
        for (QChar c : line) {
            // ¶ is written as the single byte 0xB6, and each line ends with CR LF.
            out.append(c == QChar(0xB6) ? '\xB6' : c.toLatin1());
        }
        out.append("\r\n");
    }
    return out;
}

QString TestPublication::writeFolder(const QString& script) {
    const QString folder = path("folder");
    writeFile(folder + "/RUNTIME.PUB", encode(script));
    for (const Picture& p : kPictures) {
        writeFile(folder + '/' + p.name, png(p));
    }
    QFile::copy(QStringLiteral(KX_TEST_PLUGIN), folder + "/TestPlugin.kxr");
    return folder;
}

QString TestPublication::writePackage(bool withPlugin, const QString& script) {
    kx::package::PackageWriter w;
    // Items are named as authoring paths with backslashes: images/start.png becomes
    // C:\Proj\images\start.png.
    const std::string project = "C:\\Proj\\";
    w.setSplash(project + "images\\start.png", kx::package::ItemKind::Image);
    for (const Picture& p : kPictures) {
        std::string name = project + p.name;
        std::replace(name.begin(), name.end(), '/', '\\');
        w.addItem(name, kx::package::ItemKind::Image, toBytes(png(p)));
    }
    if (withPlugin) {
        QFile plugin(QStringLiteral(KX_TEST_PLUGIN));
        plugin.open(QIODevice::ReadOnly);
        w.addItem("C:\\Program Files\\Kestrom 5\\PlugIns\\Test\\TestPlugin.kxr",
                  kx::package::ItemKind::PlugIn, toBytes(plugin.readAll()));
        std::vector<std::uint8_t> record(51, 0);
        record[0] = 49;
        w.setHostRecord(record);
    }
    w.addItem("RUNTIME.PUB", kx::package::ItemKind::Script, toBytes(encode(script)));
    const QString out = path(withPlugin ? "pkg/Demo" : "nopl/Demo");
    QDir().mkpath(QFileInfo(out).absolutePath());
    QFile launcher("/bin/true"); // any ELF program serves as the launcher
    launcher.open(QIODevice::ReadOnly);
    QByteArray file = launcher.readAll();
    // The package is appended after the program's bytes, so the file starts as the ELF program and
    // ends with the package.
    const auto package = w.build();
    file.append(reinterpret_cast<const char*>(package.data()),
                static_cast<qsizetype>(package.size()));
    writeFile(out, file);
    return out;
}

QString TestPublication::pictureOutside() {
    const QString file = path("outside/logo.png");
    // Written outside both the folder and package trees, so no item lookup in the publication
    // reaches it.
    writeFile(file, png({"", 60, 40, QColor(200, 0, 0)}));
    return file;
}

} // namespace kx::player::test
