#include "core/StoreFile.h"
#include "core/AppPaths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using namespace tavo;

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(StoreFileTest, WritesWholePrivateFilesAndReadsThemBack) {
    const QString path = test::makeScratchDir() + QStringLiteral("/nested/history.json");
    StoreFile file(path);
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
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
    const QString path = test::makeScratchDir() + QStringLiteral("/snippets.json");
    ASSERT_TRUE(StoreFile::writeAtomically(path, "[\"keep me\"]"));
    QFile::setPermissions(path, QFile::WriteOwner);
    StoreFile file(path);
    EXPECT_FALSE(file.read().has_value());
    ASSERT_TRUE(file.write("[]"));
    ASSERT_FALSE(file.movedAsidePath().isEmpty());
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
