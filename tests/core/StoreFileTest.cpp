/*
 * Exercises file storage against real directories: private atomic writes, rescue of content that
 * can't be used, the data folders, and the error text on a full disk. The store tests share one
 * pattern: put bytes on disk, read them through a StoreFile, write again, then inspect the folder
 * independently of that object. What the object learned from its read decides whether the next
 * write replaces the old file or first moves it aside. The last test sends three ways of writing
 * through one function signature, so that each meets the same disk conditions.
 */
#include "core/StoreFile.h"
#include "core/AppPaths.h"
#include "core/SaveFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <functional>

#include <unistd.h>

using namespace tavo;

namespace {

// Gives an empty array for a file that can't be opened as well as for an empty one, so comparisons
// here use non-empty expected bytes.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(StoreFileTest, WritesWholePrivateFilesAndReadsThemBack) {
    const QString path = test::makeScratchDir() + QStringLiteral("/nested/history.json");
    StoreFile file(path);
    // A missing file reads as no value rather than as empty bytes, and the write must then create
    // the nested folder itself.
    EXPECT_FALSE(file.read().has_value());
    ASSERT_TRUE(file.write("[1,2,3]"));
    EXPECT_EQ(file.read().value_or(QByteArray()), QByteArray("[1,2,3]"));
    EXPECT_EQ(QFileInfo(path).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    // No temporary files are left beside it.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{QStringLiteral("history.json")});
}

TEST(StoreFileTest, UndecodableFileIsKeptAsideBeforeTheFirstWrite) {
    const QString dir = test::makeScratchDir();
    const QString path = dir + QStringLiteral("/learning.json");
    ASSERT_TRUE(StoreFile::writeAtomically(path, "{ not json"));
    StoreFile file(path);
    ASSERT_EQ(file.read().value_or(QByteArray()), QByteArray("{ not json"));
    // The read succeeded, so only the caller can tell that the bytes don't parse. The mark has to
    // come before the write, which would otherwise replace them.
    file.markUndecodable();
    ASSERT_TRUE(file.write("[]"));
    EXPECT_EQ(contents(path), QByteArray("[]"));
    ASSERT_FALSE(file.movedAsidePath().isEmpty());
    EXPECT_TRUE(QFileInfo(file.movedAsidePath()).fileName().startsWith(QStringLiteral("learning.json.corrupt-")));
    EXPECT_EQ(contents(file.movedAsidePath()), QByteArray("{ not json"));
    // Only once: later writes replace the new file.
    ASSERT_TRUE(file.write("[1]"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 2);
}

TEST(StoreFileTest, UnreadableFileIsKeptAside) {
    // A process that may override file modes, such as one run by root, could still read the
    // write-only file below, and the read would not fail.
    const test::WithoutFileModeOverride asAnOrdinaryUser;
    ASSERT_TRUE(asAnOrdinaryUser.active());
    const QString path = test::makeScratchDir() + QStringLiteral("/snippets.json");
    ASSERT_TRUE(StoreFile::writeAtomically(path, "[\"keep me\"]"));
    QFile::setPermissions(path, QFile::WriteOwner);
    StoreFile file(path);
    EXPECT_FALSE(file.read().has_value());
    // No mark is needed here: the failed read of an existing file is enough to have it moved
    // aside.
    ASSERT_TRUE(file.write("[]"));
    ASSERT_FALSE(file.movedAsidePath().isEmpty());
    // The moved file is still write-only, so contents() would return an empty array without this.
    QFile::setPermissions(file.movedAsidePath(), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(contents(file.movedAsidePath()), QByteArray("[\"keep me\"]"));
}

TEST(AppPathsTest, FoldersLiveUnderTheDataHome) {
    const QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    EXPECT_EQ(AppPaths::applicationSupportDirectory(), data + QStringLiteral("/Tavo"));
    EXPECT_EQ(AppPaths::modelsDirectory(), data + QStringLiteral("/Tavo/models"));
    EXPECT_TRUE(QFileInfo(AppPaths::modelsDirectory()).isDir());
}

} // namespace

namespace tavo {
namespace {

// A write that fails on a full disk gives the system's reason, whichever step found it: the write
// itself, the flush or the commit after it; on a disk that is already full, or that fills up
// during the write (the system then takes part of the bytes and gives no reason).
TEST(StoreFileTest, AFullDiskIsNamedAsSuch) {
    struct Writer {
        const char* name;
        // Returns no value on success, otherwise the error text.
        std::function<std::optional<QString>(const QString&, const QByteArray&)> write;
    };
    const Writer writers[] = {
        {"store file",
         [](const QString& path, const QByteArray& bytes) -> std::optional<QString> {
             QString error;
             if (StoreFile::writeAtomically(path, bytes, &error)) return std::nullopt;
             return error;
         }},
        {"saved document", SaveFiles::writeWhole},
        {"document written piece by piece",
         [](const QString& path, const QByteArray& bytes) -> std::optional<QString> {
             QSaveFile file(path);
             if (!file.open(QIODevice::WriteOnly)) return file.errorString();
             // The results of the single writes are ignored, so a failure in any of the 300 pieces
             // of a 300000-byte document must still surface in the commit.
             for (qsizetype at = 0; at < bytes.size(); at += 1000)
                 file.write(bytes.mid(at, 1000));
             QString reason;
             if (SaveFiles::commit(file, &reason)) return std::nullopt;
             return reason;
         }},
    };
    struct Case {
        bool fillsDuringTheWrite;
        qsizetype size;
    };
    for (const Case c : {Case{false, 10}, Case{false, 300000}, Case{true, 300000}}) {
        for (const Writer& writer : writers) {
            const std::string what = std::string(writer.name) + ", " + std::to_string(c.size) + " bytes on a disk " +
                                     (c.fillsDuringTheWrite ? "that fills up" : "that is full");
            // A new disk for each combination keeps ballast and leftovers from affecting the next
            // writer.
            test::SmallDisk disk;
            if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
            if (c.fillsDuringTheWrite) {
                QFile ballast(disk.path() + QStringLiteral("/ballast"));
                ASSERT_TRUE(ballast.open(QIODevice::WriteOnly));
                // The ballast takes 204800 bytes. It must fit, yet leave less than 300000 bytes
                // free, so that the write starts well and runs out midway. The file closes at the
                // end of this block, before the writer starts.
                ASSERT_EQ(ballast.write(QByteArray(200 * 1024, 'b')), 200 * 1024);
            } else {
                disk.fill();
            }
            const std::optional<QString> error =
                writer.write(disk.path() + QStringLiteral("/notes.txt"), QByteArray(c.size, 'x'));
            ASSERT_TRUE(error.has_value()) << what;
            EXPECT_EQ(*error, QStringLiteral("No space left on device")) << what;
            // A failed write must not leave a partial file under the final name.
            EXPECT_FALSE(QFileInfo::exists(disk.path() + QStringLiteral("/notes.txt"))) << what;
        }
    }
}

} // namespace
} // namespace tavo
