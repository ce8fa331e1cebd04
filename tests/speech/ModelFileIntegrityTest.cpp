#include "speech/ModelFileIntegrity.h"
#include "speech/VerificationStamp.h"
#include "support/HostileFiles.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <stop_token>
#include <thread>

namespace tavo {
namespace {

QString sha256Of(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Sets the modification time, to the second, keeping the file itself (and its inode).
void setModifiedTime(const QString& path, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

class ModelFileIntegrityTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = test::makeScratchDir(QStringLiteral("integrity")) + QStringLiteral("/ggml-test.bin");
        writeFile(path_, content_);
        setModifiedTime(path_, 1700000000);
    }
    bool stampExists() const { return QFile::exists(VerificationStamp::pathFor(path_)); }

    const QByteArray content_ = QByteArrayLiteral("ABCDEFGH");
    const QString digest_ = sha256Of(content_);
    QString path_;
};

TEST_F(ModelFileIntegrityTest, ValidFileIsStampedAndLaterTrustedByItsStamp) {
    EXPECT_TRUE(ModelFileIntegrity::isValid(path_, 8, digest_));
    ASSERT_TRUE(stampExists());
    const auto stamp = VerificationStamp::read(path_);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->size, 8);
    EXPECT_EQ(stamp->sha256, digest_);

    // Same inode, size and time but other bytes: only a check that trusts the stamp says yes,
    // which shows the second check did not read the file.
    writeFile(path_, QByteArrayLiteral("12345678"));
    setModifiedTime(path_, 1700000000);
    EXPECT_TRUE(ModelFileIntegrity::isValid(path_, 8, digest_));
}

TEST_F(ModelFileIntegrityTest, ChangedFileIsRejectedAndLosesItsStamp) {
    ASSERT_TRUE(ModelFileIntegrity::isValid(path_, 8, digest_));
    writeFile(path_, QByteArrayLiteral("12345678"));
    setModifiedTime(path_, 1700000002);
    EXPECT_FALSE(ModelFileIntegrity::isValid(path_, 8, digest_));
    EXPECT_FALSE(stampExists());
}

TEST_F(ModelFileIntegrityTest, UpperCaseDigestIsAccepted) {
    EXPECT_TRUE(ModelFileIntegrity::isValid(path_, 8, digest_.toUpper()));
    EXPECT_EQ(VerificationStamp::read(path_)->sha256, digest_);
}

TEST_F(ModelFileIntegrityTest, WrongSizeOrMissingFileIsRejected) {
    ASSERT_TRUE(ModelFileIntegrity::isValid(path_, 8, digest_));
    EXPECT_FALSE(ModelFileIntegrity::isValid(path_, 9, digest_));
    EXPECT_FALSE(stampExists());
    EXPECT_FALSE(ModelFileIntegrity::isValid(path_ + QStringLiteral(".absent"), 8, digest_));
    EXPECT_FALSE(ModelFileIntegrity::isValid(path_, 8, sha256Of("something else")));
}

TEST_F(ModelFileIntegrityTest, IncompleteOrForeignStampIsIgnoredAndReplaced) {
    const QByteArray stamps[] = {
        QByteArrayLiteral(R"({"size":8,"modifiedAt":1,"sha256":"00"})"),
        QByteArrayLiteral(R"(["not", "a", "stamp"])"),
        QByteArrayLiteral("\x01\x02garbage"),
        QByteArrayLiteral(R"({"size":"8","modifiedAt":1,"fileIdentifier":2,"sha256":"00"})"),
    };
    for (const QByteArray& stamp : stamps) {
        SCOPED_TRACE(stamp.toStdString());
        writeFile(VerificationStamp::pathFor(path_), stamp);
        EXPECT_TRUE(ModelFileIntegrity::isValid(path_, 8, digest_));
        QFile file(VerificationStamp::pathFor(path_));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonObject written = QJsonDocument::fromJson(file.readAll()).object();
        EXPECT_EQ(written.keys(), (QStringList{"fileIdentifier", "modifiedAt", "sha256", "size"}));
        EXPECT_EQ(written.value("sha256").toString(), digest_);
    }
}

// A stamp that is a pipe or a device is no stamp: the model is checked again at once (never
// waiting on the pipe or reading the device for ever) and a real stamp takes its place.
TEST_F(ModelFileIntegrityTest, AStampThatIsNoFileIsIgnoredAndReplaced) {
    for (const test::HostileFile kind : {test::HostileFile::fifo, test::HostileFile::linkToDevZero}) {
        SCOPED_TRACE(test::nameOf(kind));
        ASSERT_TRUE(test::putHostileFile(VerificationStamp::pathFor(path_), kind));
        bool valid = false;
        test::finishesWithin(QStringLiteral("Checking a model whose stamp is ") + QLatin1String(test::nameOf(kind)),
                             [&] { valid = ModelFileIntegrity::isValid(path_, 8, digest_); });
        EXPECT_TRUE(valid);
        const QFileInfo stamp(VerificationStamp::pathFor(path_));
        EXPECT_TRUE(stamp.isFile() && !stamp.isSymLink());
        ASSERT_TRUE(VerificationStamp::read(path_));
        EXPECT_EQ(VerificationStamp::read(path_)->sha256, digest_);
    }
}

TEST_F(ModelFileIntegrityTest, NewModificationTimeIsHashedAgainAndRestamped) {
    ASSERT_TRUE(ModelFileIntegrity::isValid(path_, 8, digest_));
    setModifiedTime(path_, 1700000100);
    EXPECT_TRUE(ModelFileIntegrity::isValid(path_, 8, digest_));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path_).constData(), &info), 0);
    EXPECT_DOUBLE_EQ(VerificationStamp::read(path_)->modifiedAt, 1700000100.0 - 978307200.0);
    EXPECT_EQ(VerificationStamp::read(path_)->fileIdentifier, static_cast<std::uint64_t>(info.st_ino));
}

TEST_F(ModelFileIntegrityTest, SizeTestIgnoresContent) {
    EXPECT_TRUE(ModelFileIntegrity::matchesExpectedSize(path_, 8));
    EXPECT_FALSE(ModelFileIntegrity::matchesExpectedSize(path_, 7));
    EXPECT_FALSE(ModelFileIntegrity::matchesExpectedSize(path_ + QStringLiteral(".absent"), 0));
    EXPECT_FALSE(stampExists());
}

TEST_F(ModelFileIntegrityTest, DigestStreamsAcrossReadBoundaries) {
    EXPECT_EQ(ModelFileIntegrity::sha256(path_), digest_);
    // Larger than two 4 MiB reads, ending mid-read.
    QByteArray big(9 * 1024 * 1024 + 13, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
    const QString bigPath = path_ + QStringLiteral(".big");
    writeFile(bigPath, big);
    EXPECT_EQ(ModelFileIntegrity::sha256(bigPath), sha256Of(big));
    writeFile(bigPath, {});
    EXPECT_EQ(ModelFileIntegrity::sha256(bigPath),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_FALSE(ModelFileIntegrity::sha256(path_ + QStringLiteral(".absent")));
}

TEST_F(ModelFileIntegrityTest, AsynchronousCheckAndProofForTheEngine) {
    ModelFileCheck check;
    QFuture<bool> valid = check.validate(path_, 8, digest_);
    QFuture<bool> invalid = check.validate(path_, 8, sha256Of("other"));
    ASSERT_TRUE(test::waitUntil([&] { return valid.isFinished() && invalid.isFinished(); }));
    EXPECT_TRUE(valid.result());
    EXPECT_FALSE(invalid.result());

    EXPECT_FALSE(ModelFileIntegrity::verified(path_, 8, sha256Of("other")));
    const auto proof = ModelFileIntegrity::verified(path_, 8, digest_);
    ASSERT_TRUE(proof);
    EXPECT_EQ(proof->path(), path_);
}

// A check whose owner goes stops hashing within one read, instead of reading on (holding the
// process-wide verification lock) to the end of a large file. The "file" here is a pipe that
// never ends, fed until the hash has stopped.
TEST_F(ModelFileIntegrityTest, AHashUnderWayEndsWithinAReadOnceStopped) {
    const QString pipe = path_ + QStringLiteral(".pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const int feed = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(feed, 0);
    std::atomic<bool> hashEnded = false;
    std::atomic<bool> fed = false;
    std::thread feeder([&] {
        const char bytes[512] = {};
        while (!hashEnded) {
            if (::write(feed, bytes, sizeof bytes) > 0)
                fed = true;
            else
                std::this_thread::yield(); // full: the reader is behind
        }
    });
    std::stop_source stop;
    std::optional<QString> digest = QStringLiteral("unset");
    std::thread hasher([&] {
        digest = ModelFileIntegrity::sha256(pipe, stop.get_token());
        hashEnded = true;
    });
    ASSERT_TRUE(test::waitUntil([&] { return fed.load(); }));
    stop.request_stop();
    hasher.join();
    feeder.join();
    ::close(feed);
    EXPECT_FALSE(digest);
}

// True once this process holds `path` open: the check reads a file only while it holds the
// verification lock.
bool isOpenHere(const QString& path) {
    const QString wanted = QFileInfo(path).canonicalFilePath();
    for (const QFileInfo& entry : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
        if (entry.symLinkTarget() == wanted) return true;
    return false;
}

// A download vouching for the file it just wrote never waits for a check that is hashing another
// file, which holds the verification lock for its whole pass. The check here hashes a sparse file
// of a terabyte, which takes far longer than the test waits; it is stopped at the end.
TEST_F(ModelFileIntegrityTest, RecordingADigestDoesNotWaitForACheckThatIsHashing) {
    const QString large = path_ + QStringLiteral(".large");
    constexpr std::int64_t largeSize = std::int64_t(1) << 40;
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        if (!file.resize(largeSize)) GTEST_SKIP() << "this file system holds no sparse file of a terabyte";
    }
    std::stop_source stop;
    std::atomic<bool> checkEnded = false;
    std::thread check([&] {
        ModelFileIntegrity::isValid(large, largeSize, digest_, stop.get_token());
        checkEnded = true;
    });
    ASSERT_TRUE(test::waitUntil([&] { return isOpenHere(large); }));

    std::atomic<bool> recorded = false;
    bool stamped = false;
    std::thread record([&] {
        stamped = ModelFileIntegrity::recordDigest(path_, 8, digest_, digest_);
        recorded = true;
    });
    const bool recordedWhileHashing = test::waitUntil([&] { return recorded.load(); }, std::chrono::seconds(30));
    const bool hashStillRunning = !checkEnded;
    stop.request_stop();
    record.join();
    check.join();
    QFile::remove(large);
    EXPECT_TRUE(recordedWhileHashing) << "the stamp waited for the other file's hash";
    EXPECT_TRUE(hashStillRunning);
    EXPECT_TRUE(stamped);
    EXPECT_TRUE(ModelFileIntegrity::isValid(path_, 8, digest_)) << "the stamp vouches for the file";
}

} // namespace
} // namespace tavo
