// What a finished model download leaves on the disk survives a power loss: the file's bytes are
// synced before it is renamed into place, the rename is synced in its folder, and only then does
// a verification stamp vouch for the file. None of it waits on the disk on the main thread. This
// binary puts its own fsync(), rename() and writes in front of the C library's, so it sees the
// order of those calls and their threads, and can make one of them fail.
#include "core/MainThread.h"
#include "speech/ModelDownload.h"
#include "speech/VerificationStamp.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"
#include "voice/VoiceModelDownload.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>

namespace {

std::mutex journalLock;
QStringList journal;               // "sync <path>" and "rename <from> <to>", in order
QStringList onMainThread;          // the same and "write <path>", made on the main thread
std::optional<QString> failedSync; // a path whose sync reports an I/O error

QString pathOfDescriptor(int fd) {
    char target[4096];
    const ssize_t length =
        ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), target, sizeof target);
    return length > 0 ? QFile::decodeName(QByteArray(target, static_cast<qsizetype>(length))) : QString();
}

void noteWrite(int fd) {
    if (!tavo::isMainThread()) return;
    const QString path = pathOfDescriptor(fd);
    const std::lock_guard guard(journalLock);
    onMainThread << QStringLiteral("write ") + path;
}

} // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    using Real = ssize_t (*)(int, const void*, size_t);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "write"));
    noteWrite(fd);
    return real(fd, data, size);
}

extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
    using Real = ssize_t (*)(int, const void*, size_t, off_t);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "pwrite"));
    noteWrite(fd);
    return real(fd, data, size, at);
}

extern "C" ssize_t pwrite64(int fd, const void* data, size_t size, off64_t at) {
    using Real = ssize_t (*)(int, const void*, size_t, off64_t);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "pwrite64"));
    noteWrite(fd);
    return real(fd, data, size, at);
}

extern "C" int fsync(int fd) {
    using Real = int (*)(int);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
    const QString path = pathOfDescriptor(fd);
    {
        const std::lock_guard guard(journalLock);
        journal << QStringLiteral("sync ") + path;
        if (tavo::isMainThread()) onMainThread << journal.last();
        if (failedSync == path) {
            errno = EIO;
            return -1;
        }
    }
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    using Real = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "rename"));
    {
        const std::lock_guard guard(journalLock);
        journal << QStringLiteral("rename %1 %2").arg(QFile::decodeName(from), QFile::decodeName(to));
        if (tavo::isMainThread()) onMainThread << journal.last();
    }
    return real(from, to);
}

namespace tavo {
namespace {

using test::LoopbackHttpServer;
using Response = LoopbackHttpServer::Response;

class ModelDurability : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.listening());
        folder_ = QFileInfo(test::makeScratchDir(QStringLiteral("durable-models"))).canonicalFilePath();
        server_.serve(QStringLiteral("/files/ggml-test.bin"), Response{200, body_, true, {}, false});
        const std::lock_guard guard(journalLock);
        journal.clear();
        onMainThread.clear();
        failedSync.reset();
    }
    void TearDown() override {
        const std::lock_guard guard(journalLock);
        failedSync.reset();
    }
    QString sha256() const {
        return QString::fromLatin1(QCryptographicHash::hash(body_, QCryptographicHash::Sha256).toHex());
    }
    QStringList calls() const {
        const std::lock_guard guard(journalLock);
        return journal.filter(folder_);
    }
    QStringList callsOnMainThread() const {
        const std::lock_guard guard(journalLock);
        return onMainThread.filter(folder_);
    }
    static void failSyncOf(const QString& path) {
        const std::lock_guard guard(journalLock);
        failedSync = path;
    }
    // Where `call` first happened, or -1.
    static qsizetype at(const QStringList& calls, const QString& call) { return calls.indexOf(call); }
    static qsizetype stampWritten(const QStringList& calls, const QString& model) {
        for (qsizetype i = 0; i < calls.size(); ++i) {
            if (calls[i].startsWith(QStringLiteral("rename ")) &&
                calls[i].endsWith(QLatin1Char(' ') + VerificationStamp::pathFor(model)))
                return i;
        }
        return -1;
    }
    // The order every finished download keeps for the file at `model`.
    void expectDurableOrder(const QString& model) {
        const QStringList seen = calls();
        SCOPED_TRACE(seen.join(QLatin1Char('\n')).toStdString());
        const QString part = model + QStringLiteral(".part");
        const qsizetype synced = at(seen, QStringLiteral("sync ") + part);
        const qsizetype placed = at(seen, QStringLiteral("rename %1 %2").arg(part, model));
        const qsizetype folderSynced = seen.indexOf(QStringLiteral("sync ") + QFileInfo(model).absolutePath(), placed);
        const qsizetype stamped = stampWritten(seen, model);
        EXPECT_GE(synced, 0) << "the file's bytes are synced";
        EXPECT_GT(placed, synced) << "then it is renamed into place";
        EXPECT_GT(folderSynced, placed) << "then the rename is synced";
        EXPECT_GT(stamped, folderSynced) << "and only then is it stamped";
        EXPECT_EQ(seen.filter(QStringLiteral(".part.tavo-verified")), QStringList()) << "no stamp rides on the part";
        // A disk that is slow to take a gigabyte, or to sync it, would freeze the window.
        EXPECT_EQ(callsOnMainThread(), QStringList()) << "the file is written, synced, placed and stamped elsewhere";
    }

    LoopbackHttpServer server_;
    const QByteArray body_ = test::randomBytes(200 * 1024, 31);
    QString folder_;
};

TEST_F(ModelDurability, ASpeechModelIsSyncedRenamedAndOnlyThenStamped) {
    const QString model = folder_ + QStringLiteral("/ggml-test.bin");
    ModelDownload download(
        PublishedModelFile{server_.url(QStringLiteral("/files/ggml-test.bin")), model, body_.size(), sha256()});
    std::optional<std::optional<TavoError>> result;
    download.start({}, [&](std::optional<TavoError> error) { result = std::move(error); });
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    ASSERT_FALSE(result->has_value()) << (*result)->message().toStdString();
    expectDurableOrder(model);
}

TEST_F(ModelDurability, AVoiceModelFileIsSyncedRenamedAndOnlyThenStamped) {
    qputenv("TAVO_VOICE_MODEL_ROOT", folder_.toUtf8());
    const std::vector<VoiceModelFile> manifest{{QStringLiteral("voice.onnx"), body_.size(), sha256()}};
    server_.serve(QStringLiteral("/%1/resolve/main/voice.onnx?download=true").arg(VoiceModelStore::repository()),
                  Response{200, body_, true, {}, false});
    VoiceModelDownload download(server_.base(), manifest);
    std::optional<std::optional<TavoError>> result;
    download.start({}, [&](std::optional<TavoError> error) { result = std::move(error); });
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    qunsetenv("TAVO_VOICE_MODEL_ROOT");
    ASSERT_FALSE(result->has_value()) << (*result)->message().toStdString();
    expectDurableOrder(folder_ + QStringLiteral("/voice.onnx"));
}

// A sync that fails is a download that failed: nothing vouches for bytes the disk may not hold.
TEST_F(ModelDurability, AFailedSyncIsNamedAndNothingIsStamped) {
    const QString model = folder_ + QStringLiteral("/ggml-test.bin");
    struct Case {
        const char* name;
        QString failing;
        bool placed; // whether the file reached its place before the failure
    };
    const Case cases[] = {
        {"the file", model + QStringLiteral(".part"), false},
        {"the folder", folder_, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder_).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder_));
        failSyncOf(c.failing);
        ModelDownload download(
            PublishedModelFile{server_.url(QStringLiteral("/files/ggml-test.bin")), model, body_.size(), sha256()});
        std::optional<std::optional<TavoError>> result;
        download.start({}, [&](std::optional<TavoError> error) { result = std::move(error); });
        ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
        ASSERT_TRUE(result->has_value());
        EXPECT_EQ((*result)->message(), QStringLiteral("Could not save the downloaded model: Input/output error."));
        EXPECT_EQ(QFileInfo::exists(model), c.placed);
        EXPECT_FALSE(QFileInfo::exists(VerificationStamp::pathFor(model)));
    }
}

} // namespace
} // namespace tavo
