// The staged file under failing file steps, for a writer that creates the
// file itself, and with the permissions it is given: the old file stays
// whole until the new one is complete, and nothing is left beside it.
#include "platform/io/StagedFile.h"
#include "platform/io/FileError.h"
#include "platform/io/FileSeam.h"
#include "tests/support/FailingStep.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace kx::io {
namespace {

// The target starts as "old". Each refused step must make Commit throw FileError, keep the
// target's bytes and leave only out.csv in the folder. Once every step is allowed, the append-mode
// staged file sees the old tail and commits "old" followed by "+new".
TEST(StagedFile, FailedStepKeepsTheOldFileAndLeavesNoPart) {
    QTemporaryDir dir;
    const QString target = dir.filePath("out.csv");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // The seam is a local, so it is installed only for this test and is set back to null below
    // before it goes out of scope. failAt names the one step that refuses.
    kx::test::FailingStep seam;
    FileSeam::set(&seam);
    for (const char* step : {"syncFile", "rename"}) {
        seam.failAt = step;
        {
            // The StagedFile is destroyed at the end of this block, so the folder check after it
            // sees what the failed Commit and the destructor leave behind.
            StagedFile out(target, true);
            out.Write("new");
            EXPECT_THROW(out.Commit(), FileError) << step;
        }
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "old") << step;
        // QDir::Hidden makes a dot-named staged file show up, so a listing of only out.csv means
        // nothing was left beside the target.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.csv"});
    }
    // An empty failAt lets every step through.
    seam.failAt.clear();
    {
        StagedFile out(target, true);
        // In append mode the staged file starts from the target's bytes. Here Tail gives "ld", the
        // last two bytes of "old".
        EXPECT_EQ(out.Tail(), "ld");
        out.Write("+new");
        out.Commit();
    }
    FileSeam::set(nullptr);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old+new");
    // Abandoned without Commit: nothing changes, nothing is left.
    { StagedFile out(target, false); }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.csv"});
}

// A file that cannot be opened reads as "<missing>", so a missing target is told apart from an
// empty one.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// WriteOnly truncates an existing file, so afterwards the path holds exactly these bytes.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(StagedFile, AWriterThatCreatesTheFileGetsAFreePathAndNothingIsLeft) {
    QTemporaryDir dir;
    const QString target = dir.filePath("db");
    writeBytes(target, "old");
    // A journal left over from a crash must not meet a new staged file.
    writeBytes(dir.filePath(".db.part0-journal"), "stale");
    {
        // WriterCreates hands out a path that the caller writes itself. The suffix list names the
        // companion files the writer may add, here a "-journal" beside the staged file.
        StagedFile staged(target, StagedFile::WriterCreates{{QStringLiteral("-journal")}});
        EXPECT_FALSE(QFileInfo::exists(staged.Path())) << "nothing is created";
        EXPECT_EQ(QFileInfo(staged.Path()).absolutePath(), QFileInfo(target).absolutePath());
        // A stale ".db.part0-journal" already exists, so the staged path must not be ".db.part0",
        // or its journal would meet the leftover.
        EXPECT_NE(QFileInfo(staged.Path()).fileName(), ".db.part0");
        writeBytes(staged.Path(), "new");
        writeBytes(staged.Path() + "-journal", "journal");
    }
    EXPECT_EQ(bytesOf(target), "old");
    // Without Commit, the staged file and its journal are removed, while the stale journal from
    // before is left as it was.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{".db.part0-journal", "db"}));

    QString written;
    {
        StagedFile staged(target, StagedFile::WriterCreates{{QStringLiteral("-journal")}});
        written = staged.Path();
        writeBytes(staged.Path(), "new");
        staged.Commit();
    }
    EXPECT_EQ(bytesOf(target), "new");
    // written keeps the staged path after the StagedFile is gone. After Commit nothing exists at
    // that path.
    EXPECT_FALSE(QFileInfo::exists(written));
}

TEST(StagedFile, PermissionsGivenReachTheTarget) {
    QTemporaryDir dir;
    const QString target = dir.filePath("tool");
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::ExeOther;
    {
        StagedFile out(target, false);
        out.Write("#!/bin/sh\n");
        out.SetPermissions(mode);
        out.Commit();
    }
    // Qt also reports ReadUser, WriteUser and ExeUser for the current user. Masking with the nine
    // owner, group and other bits keeps those flags out of the comparison.
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                     QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                     QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(target) & owner, mode);
}

// Each way of staging, over a target with a mode of its own and over a
// symbolic link: the mode stays and the link stays a link to the new bytes.
TEST(StagedFile, ReplacedFilesKeepTheirModeAndLinksStayLinks) {
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                   QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                   QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Replace and Append go through the bool constructor, where Append passes true. WriterCreates
    // goes through the path-handing constructor.
    enum Way { Replace, Append, WriterCreates };
    for (Way way : {Replace, Append, WriterCreates}) {
        SCOPED_TRACE(int(way));
        QTemporaryDir dir;
        const QString real = dir.filePath("real.csv");
        const QString link = dir.filePath("link.csv");
        writeBytes(real, "old");
        ASSERT_TRUE(QFile::setPermissions(real, ownerOnly));
        ASSERT_TRUE(QFile::link(real, link));
        {
            if (way == WriterCreates) {
                StagedFile out(link, StagedFile::WriterCreates{});
                writeBytes(out.Path(), "new");
                out.Commit();
            } else {
                StagedFile out(link, way == Append);
                out.Write("new");
                out.Commit();
            }
        }
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(bytesOf(link), way == Append ? "oldnew" : "new");
        // The file behind the link keeps its owner-only mode in every way of staging, including
        // append.
        EXPECT_EQ(QFile::permissions(real) & all, ownerOnly);
        // QDir::System also lists broken symbolic links, so a link left dangling would still show
        // up here.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  (QStringList{"link.csv", "real.csv"}));
    }
}

} // namespace
} // namespace kx::io
