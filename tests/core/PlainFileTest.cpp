// What is read of a file that a user, a crash or another program may have left, and what Qt's
// QString makes of a file name that is not valid UTF-8.
#include "core/PlainFile.h"
#include "core/NativePath.h"
#include "support/HostileFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavo;

namespace {

void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Every kind of thing that can stand where a file is expected: only a regular file, or a link to
// one, within the size is read, and nothing blocks or reads without end.
TEST(PlainFileTest, OnlyARegularFileOfItsSizeIsRead) {
    struct Case {
        const char* what;
        std::function<void(const QString& path)> make;
        std::optional<FileRefusal::Kind> refused; // nothing: read
    };
    const QString folder = test::makeScratchDir(QStringLiteral("plain-file"));
    const QString target = folder + QStringLiteral("/target");
    put(target, "{}");
    const Case cases[] = {
        {"a file", [](const QString& path) { put(path, "{}"); }, std::nullopt},
        {"a link to a file",
         [&](const QString& path) { ASSERT_EQ(::symlink(QFile::encodeName(target), QFile::encodeName(path)), 0); },
         std::nullopt},
        {"nothing", [](const QString&) {}, FileRefusal::Kind::missing},
        {"a pipe", [](const QString& path) { ASSERT_TRUE(test::putHostileFile(path, test::HostileFile::fifo)); },
         FileRefusal::Kind::notPlain},
        {"a link to /dev/zero",
         [](const QString& path) { ASSERT_TRUE(test::putHostileFile(path, test::HostileFile::linkToDevZero)); },
         FileRefusal::Kind::notPlain},
        {"a folder", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }, FileRefusal::Kind::notPlain},
        {"a link that leads nowhere",
         [](const QString& path) { ASSERT_EQ(::symlink("/nowhere/at/all", QFile::encodeName(path)), 0); },
         FileRefusal::Kind::danglingLink},
        {"a file too large", [](const QString& path) { put(path, QByteArray(17, 'x')); }, FileRefusal::Kind::tooLarge},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder + QStringLiteral("/case-%1").arg(++n);
        c.make(path);
        std::variant<QByteArray, FileRefusal> read;
        std::optional<FileRefusal> looked;
        test::finishesWithin(QStringLiteral("Reading ") + QLatin1String(c.what), [&] {
            read = PlainFile::read(path, 16);
            looked = PlainFile::look(path, 16);
        });
        if (!c.refused) {
            ASSERT_TRUE(std::holds_alternative<QByteArray>(read)) << std::get<FileRefusal>(read).reason.toStdString();
            EXPECT_EQ(std::get<QByteArray>(read), QByteArray("{}"));
            EXPECT_FALSE(looked);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<FileRefusal>(read));
        EXPECT_EQ(std::get<FileRefusal>(read).kind, *c.refused);
        EXPECT_FALSE(std::get<FileRefusal>(read).reason.isEmpty());
        // A missing file is no refusal to look at: the caller makes it.
        EXPECT_EQ(looked.has_value(), *c.refused != FileRefusal::Kind::missing);
        if (*c.refused == FileRefusal::Kind::missing) continue;
        const std::optional<QString> aside = PlainFile::moveAside(path);
        ASSERT_TRUE(aside);
        EXPECT_TRUE(aside->startsWith(path + QStringLiteral(".corrupt-")));
        struct stat status {};
        EXPECT_NE(::lstat(QFile::encodeName(path).constData(), &status), 0);
        EXPECT_EQ(::lstat(QFile::encodeName(*aside).constData(), &status), 0);
    }
}

// A name that is not valid UTF-8 does not survive a QString; through NativePath it is reached
// all the same, from its bytes or from the name a QString made of it.
TEST(NativePathTest, ANameThatIsNotUtf8IsReachedThroughALink) {
    const QString folder = test::makeScratchDir(QStringLiteral("native-names"));
    const QByteArray native = QFile::encodeName(folder) + "/take\xff\xfe one.wav";
    {
        QFile file(QFile::decodeName(native));
        ASSERT_FALSE(file.exists()); // what plain Qt makes of it
    }
    ASSERT_EQ(::close(::open(native.constData(), O_CREAT | O_WRONLY, 0600)), 0);
    const test::RemovedAtEnd removeNative(native);
    ASSERT_EQ(::truncate(native.constData(), 5), 0);

    const NativePath path(native);
    EXPECT_TRUE(path.linked());
    EXPECT_EQ(QFileInfo(path.path()).fileName(), QFileInfo(QFile::decodeName(native)).fileName());
    EXPECT_EQ(QFileInfo(path.path()).size(), 5);
    QByteArray target(4096, '\0');
    target.truncate(::readlink(QFile::encodeName(path.path()).constData(), target.data(), target.size()));
    EXPECT_EQ(target, native);

    // From a dialog's answer (the decoded name) and from a drop's URL.
    EXPECT_EQ(NativePath::bytesOf(QFile::decodeName(native)), std::optional<QByteArray>(native));
    EXPECT_EQ(NativePath::bytesOf(QUrl(QStringLiteral("file://") + QString::fromLatin1(native.toPercentEncoding("/")))),
              native);

    // A name that survives is used as it is, with no link.
    const NativePath plain(QFile::encodeName(folder) + "/Ünïcode.wav");
    EXPECT_FALSE(plain.linked());
    EXPECT_EQ(plain.path(), folder + QStringLiteral("/Ünïcode.wav"));
    // Two names that decode alike cannot be told apart from what a QString keeps.
    const QByteArray twin = QFile::encodeName(folder) + "/take\xfe\xff one.wav";
    ASSERT_EQ(::close(::open(twin.constData(), O_CREAT | O_WRONLY, 0600)), 0);
    const test::RemovedAtEnd removeTwin(twin);
    EXPECT_EQ(NativePath::bytesOf(QFile::decodeName(native)), std::nullopt);
    // The link goes with the object; the file stays.
    QString link;
    {
        const NativePath passing(native);
        link = passing.path();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
    struct stat status {};
    EXPECT_NE(::lstat(QFile::encodeName(link).constData(), &status), 0);
    EXPECT_EQ(::lstat(native.constData(), &status), 0);
}

} // namespace
