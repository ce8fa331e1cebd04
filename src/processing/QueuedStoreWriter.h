#pragma once

#include "core/SerialQueue.h"
#include "processing/JsonStoreFile.h"

#include <QJsonDocument>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavo {

// The writes of one personal store, on a queue of the store's own, so the main thread never
// waits for the disk (each write is synced before it replaces the file). Writes are whole and
// in order, and only the newest of several waiting ones is made: it holds every change before
// it. The writer waits for what is still queued when it goes, so nothing is lost at quit.
class QueuedStoreWriter {
public:
    // The failure of the write that carried a change (nothing when it was written), on the main thread.
    using Written = std::function<void(const std::optional<QString>& failure)>;

    QueuedStoreWriter(std::shared_ptr<JsonStoreFile> file, const QString& queueLabel);
    ~QueuedStoreWriter();
    QueuedStoreWriter(const QueuedStoreWriter&) = delete;
    QueuedStoreWriter& operator=(const QueuedStoreWriter&) = delete;

    // Writes `document`, encoded on the queue; `written` hears how it went.
    void write(QJsonDocument document, Written written = {});
    // The same for a document that `make` builds on the queue, from data it owns: a large store
    // is not turned into JSON on the main thread, nor at all when a newer state supersedes it.
    void write(std::function<QJsonDocument()> make, Written written = {});
    // Blocks until every write asked for so far is made and answered.
    void waitForPendingWrites();

private:
    void answered(std::uint64_t generation, const std::optional<QString>& failure);

    std::shared_ptr<JsonStoreFile> file_;
    std::shared_ptr<std::atomic<std::uint64_t>> latest_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::vector<std::pair<std::uint64_t, Written>> waiting_;
    QObject replies_; // the queue's answers come back through it while the writer lives
    SerialQueue queue_;
};

} // namespace tavo
