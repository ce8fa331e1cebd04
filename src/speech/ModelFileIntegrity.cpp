#include "speech/ModelFileIntegrity.h"

#include "speech/VerificationStamp.h"

#include "core/SerialQueue.h"

#include <QFile>
#include <QFileInfo>
#include <QPromise>

#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>

namespace tavo {
namespace {

std::mutex& verificationLock() {
    static std::mutex lock;
    return lock;
}

// Guards the stamps alone, held only while one is read, compared and written: a download that
// vouches for the file it just wrote does not wait for another file's hash.
std::mutex& stampLock() {
    static std::mutex lock;
    return lock;
}

// Reads of a megabyte keep the hash streaming at the disk's pace with bounded memory, and are
// short enough that an owner going away (a quit) waits for one read and its hash, no more.
constexpr std::size_t readSize = 1024 * 1024;

struct DigestFreer {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool reject(const QString& path) {
    ModelFileIntegrity::removeMetadata(path);
    return false;
}

} // namespace

std::optional<QString> ModelFileIntegrity::sha256(const QString& path, std::stop_token stop) {
    const FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return std::nullopt;
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    const std::unique_ptr<EVP_MD_CTX, DigestFreer> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;

    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(readSize);
    for (;;) {
        if (stop.stop_requested()) return std::nullopt;
        const ssize_t count = ::read(file.get(), buffer.get(), readSize);
        if (count == 0) break;
        if (count < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (EVP_DigestUpdate(context.get(), buffer.get(), static_cast<std::size_t>(count)) != 1) return std::nullopt;
    }

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::nullopt;
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length)).toHex());
}

bool ModelFileIntegrity::isValid(const QString& path, std::int64_t expectedSize, const QString& expectedSHA256,
                                 std::stop_token stop) {
    const std::lock_guard guard(verificationLock());
    const QString expected = expectedSHA256.toLower();
    const auto stampOf = [&](const FileIdentity& identity) {
        return VerificationStamp{expectedSize, identity.modifiedAt, identity.fileIdentifier, expected};
    };

    std::optional<FileIdentity> identity;
    {
        const std::lock_guard stamps(stampLock());
        identity = FileIdentity::of(path);
        if (!identity || identity->size != expectedSize) return reject(path);
        if (VerificationStamp::read(path) == stampOf(*identity)) return true;
    }

    const std::optional<QString> digest = sha256(path, stop);
    if (stop.stop_requested()) return false; // no verdict: the file is neither passed nor rejected

    const std::lock_guard stamps(stampLock());
    // Another file took the place of the one hashed (a download moved its file in and vouched for
    // it meanwhile): the hash says nothing of it, its own stamp does.
    const std::optional<FileIdentity> now = FileIdentity::of(path);
    if (now != identity) return now && now->size == expectedSize && VerificationStamp::read(path) == stampOf(*now);
    if (!digest || *digest != expected) return reject(path);
    stampOf(*identity).write(path); // only a cache: a stamp that cannot be written costs the next check a hash
    return true;
}

bool ModelFileIntegrity::recordDigest(const QString& path, std::int64_t expectedSize, const QString& expectedSHA256,
                                      const QString& computedSHA256) {
    const std::lock_guard stamps(stampLock());
    const QString expected = expectedSHA256.toLower();
    const std::optional<FileIdentity> identity = FileIdentity::of(path);
    if (!identity || identity->size != expectedSize || computedSHA256.toLower() != expected) return reject(path);
    return VerificationStamp{expectedSize, identity->modifiedAt, identity->fileIdentifier, expected}.write(path);
}

std::optional<VerifiedModelFile> ModelFileIntegrity::verified(const QString& path, std::int64_t expectedSize,
                                                              const QString& expectedSHA256) {
    if (!isValid(path, expectedSize, expectedSHA256)) return std::nullopt;
    return VerifiedModelFile(path);
}

ModelFileCheck::ModelFileCheck() = default;

// The queue, destroyed next, waits for the check under way, which the stop ends within a read.
ModelFileCheck::~ModelFileCheck() { stop_.request_stop(); }

QFuture<bool> ModelFileCheck::validate(const QString& path, std::int64_t expectedSize, const QString& expectedSHA256) {
    // A stopped check answers false to an owner that is gone.
    return perform<bool>([path, expectedSize, expectedSHA256, stop = stop_.get_token()] {
        return ModelFileIntegrity::isValid(path, expectedSize, expectedSHA256, stop);
    });
}

void ModelFileCheck::enqueue(std::function<void()> task) {
    // Utility priority: verification must not compete with a dictation being transcribed.
    if (!queue_)
        queue_ = std::make_unique<SerialQueue>(QStringLiteral("tavo.model-check"), SerialQueue::Priority::utility);
    queue_->async(std::move(task));
}

bool ModelFileIntegrity::matchesExpectedSize(const QString& path, std::int64_t expectedSize) {
    const QFileInfo info(path);
    return info.isFile() && info.size() == expectedSize;
}

void ModelFileIntegrity::removeMetadata(const QString& path) { QFile::remove(VerificationStamp::pathFor(path)); }

} // namespace tavo
