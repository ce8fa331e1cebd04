/*
 * Gives each write a number from a shared counter and queues it; a job that finds a newer number
 * when it starts does nothing. The outcome of a write that was made goes back to the main thread,
 * where it settles the waiting callbacks up to its number.
 */
#include "processing/QueuedStoreWriter.h"

#include "core/MainThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <algorithm>

namespace tavo {

QueuedStoreWriter::QueuedStoreWriter(std::shared_ptr<JsonStoreFile> file, const QString& queueLabel)
    : file_(std::move(file)), queue_(queueLabel, SerialQueue::Priority::utility) {}

QueuedStoreWriter::~QueuedStoreWriter() { waitForPendingWrites(); }

void QueuedStoreWriter::write(QJsonDocument document, Written written) {
    write([document = std::move(document)] { return document; }, std::move(written));
}

void QueuedStoreWriter::write(std::function<QJsonDocument()> make, Written written) {
    const std::uint64_t generation = ++*latest_;
    waiting_.emplace_back(generation, std::move(written));
    queue_.async([this, file = file_, latest = latest_, generation, make = std::move(make)] {
        if (latest->load() != generation) return; // a newer state is waiting to be written
        const std::optional<QString> failure = file->write(make());
        postToMain(&replies_, [this, generation, failure] { answered(generation, failure); });
    });
}

void QueuedStoreWriter::answered(std::uint64_t generation, const std::optional<QString>& failure) {
    // A write holds every change made before it, the skipped ones too.
    std::vector<Written> settled;
    // With writes 1, 2 and 3 queued and only 3 made, its answer settles all three. The callbacks
    // are moved out before they are called, because one may ask for another write and so grow this
    // list.
    std::erase_if(waiting_, [&](auto& entry) {
        if (entry.first > generation) return false;
        if (entry.second) settled.push_back(std::move(entry.second));
        return true;
    });
    for (const Written& tell : settled)
        tell(failure);
}

void QueuedStoreWriter::waitForPendingWrites() {
    queue_.sync();
    // The drained queue has only posted its answers; the blocked main thread must deliver them
    // itself.
    if (replies_.thread() == QThread::currentThread()) QCoreApplication::sendPostedEvents(&replies_, QEvent::MetaCall);
}

} // namespace tavo
