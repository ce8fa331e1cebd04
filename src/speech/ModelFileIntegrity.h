#pragma once

#include <QFuture>
#include <QPromise>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace tavo {

class SerialQueue;

// A model file that has just passed its size and SHA-256 check. The engines take only this,
// never a bare path: the engine's loader aborts the whole process on some corrupt files, so a
// file must not reach it unverified. Only ModelFileIntegrity makes one.
class VerifiedModelFile {
public:
    const QString& path() const { return path_; }

private:
    friend class ModelFileIntegrity;
    explicit VerifiedModelFile(QString path) : path_(std::move(path)) {}
    QString path_;
};

// Whether a model file is exactly the published one: its byte size and its SHA-256 digest.
// A successful check leaves a stamp beside the file, so an unchanged file is not hashed again.
class ModelFileIntegrity {
public:
    // Slow the first time (it hashes the file); holds the process-wide verification lock for
    // its whole run, so two checks never hash at once. A rejected file loses its stamp; a file
    // replaced while it was hashed is judged by the stamp of the one found after the hash. Once
    // `stop` is requested the hash ends within one read, false, and the file keeps its stamp.
    static bool isValid(const QString& path, std::int64_t expectedSize, const QString& expectedSHA256,
                        std::stop_token stop = {});
    // The same check, handing back the proof the engines ask for.
    static std::optional<VerifiedModelFile> verified(const QString& path, std::int64_t expectedSize,
                                                     const QString& expectedSHA256);

    // Records a digest computed while the file was written: when it and the size match the
    // published ones, the file gets its stamp, so the next check passes without hashing it again.
    // Never waits for a check that is hashing: only the stamps are guarded against each other.
    static bool recordDigest(const QString& path, std::int64_t expectedSize, const QString& expectedSHA256,
                             const QString& computedSHA256);
    // The file's size alone; cheap, takes no lock and reads no stamp.
    static bool matchesExpectedSize(const QString& path, std::int64_t expectedSize);
    // Deletes the file's stamp; a missing stamp or a failed deletion is ignored.
    static void removeMetadata(const QString& path);
    // The file's SHA-256 in 64 lowercase hexadecimal characters; nothing when it cannot be read
    // or `stop` was requested.
    static std::optional<QString> sha256(const QString& path, std::stop_token stop = {});
};

// Checks of model files (ModelFileIntegrity::isValid) on a worker of the owner's, at utility
// priority, one after the other. Whoever starts a check owns one: when it goes, a hash under way
// stops within one read and is waited for, so no check outlives its owner or holds the
// verification lock past it; its answer is never given.
class ModelFileCheck {
public:
    ModelFileCheck();
    ~ModelFileCheck();
    ModelFileCheck(const ModelFileCheck&) = delete;
    ModelFileCheck& operator=(const ModelFileCheck&) = delete;

    QFuture<bool> validate(const QString& path, std::int64_t expectedSize, const QString& expectedSHA256);
    // Runs `work` on the same worker after the checks asked for before it: the moves, syncs and
    // stamps around a check, which must not wait on the GUI thread. Dropped, with its future
    // cancelled, when the owner goes before it started.
    template <typename T> QFuture<T> perform(std::function<T()> work) {
        auto promise = std::make_shared<QPromise<T>>();
        QFuture<T> future = promise->future();
        promise->start();
        enqueue([promise, work = std::move(work)] {
            promise->addResult(work());
            promise->finish();
        });
        return future;
    }

private:
    void enqueue(std::function<void()> task);

    std::stop_source stop_;
    std::unique_ptr<SerialQueue> queue_; // made on first use
};

} // namespace tavo
