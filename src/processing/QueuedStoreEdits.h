#pragma once

#include "processing/JsonStoreFile.h"
#include "processing/QueuedStoreWriter.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QString>
#include <QThread>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tavo {

// The contents of one personal store and its writes, for a store whose user changes it from a
// page: the page never waits for the disk, and learns how a change went when its write answers.
// Two kinds of change:
// - made at once (what Tavo learns in the background): served at once, written in order, and a
//   write that fails is told to the user once; it lives on in memory;
// - the user's own: served once its write succeeded, so that what the page shows is what the
//   file holds; a write that fails leaves the contents as they were and hands back its reason.
// Every write holds the contents with the user's changes still waiting for their answer, so the
// order of the changes is the order on disk. Lives on the main thread; waits for its writes when
// it goes.
template <class T> class QueuedStoreEdits {
public:
    using Edit = std::function<void(T&)>;
    using Done = std::function<void(const std::optional<QString>& failure)>;
    // Called on the store's queue, on a copy of the contents: it must touch nothing else.
    using Encode = std::function<QJsonDocument(const T&)>;

    QueuedStoreEdits(std::shared_ptr<JsonStoreFile> file, const QString& queueLabel, Encode encode, T contents)
        : file_(std::move(file)), encode_(std::move(encode)), contents_(std::move(contents)),
          writer_(std::make_unique<QueuedStoreWriter>(file_, queueLabel)) {}
    ~QueuedStoreEdits() {
        waitForPendingWrites();
        writer_.reset(); // before the rest: its last answers still reach this object
    }
    QueuedStoreEdits(const QueuedStoreEdits&) = delete;
    QueuedStoreEdits& operator=(const QueuedStoreEdits&) = delete;

    // What the store serves.
    const T& contents() const { return contents_; }

    // Applies `edit` at once and writes it; a failed write is told once for the store.
    void changeNow(const Edit& edit) {
        edit(contents_);
        write([file = file_](const std::optional<QString>& failure) {
            if (failure) file->reportFailedSave(*failure);
        });
    }

    // Writes the contents with `edit` applied, and applies it once that write succeeded; `done`
    // then hears how it went, on the main thread, after the contents changed. `edit` may run more
    // than once, over the contents as they are then: it must give the same change each time.
    void changeWhenWritten(Edit edit, Done done) {
        const std::uint64_t id = ++lastEdit_;
        waiting_.push_back({id, std::move(edit)});
        write([this, id, done = std::move(done)](const std::optional<QString>& failure) {
            settle(id, failure);
            if (done) done(failure);
        });
    }

    // Blocks until every change made so far is written and answered.
    void waitForPendingWrites() {
        if (QThread::currentThread() != home_) {
            writer_->waitForPendingWrites();
            return;
        }
        // An answer may ask for another write (see settle). Once the application object is gone
        // (the process is ending) no answer is delivered any more: the writes are all there is
        // to wait for, and they are made.
        while (unanswered_ > 0) {
            writer_->waitForPendingWrites();
            if (!QCoreApplication::instance()) return;
        }
    }

private:
    struct Waiting {
        std::uint64_t id;
        Edit edit;
    };

    void write(QueuedStoreWriter::Written answer) {
        T next = contents_;
        for (const Waiting& waiting : waiting_)
            waiting.edit(next);
        ++unanswered_;
        writer_->write([encode = encode_, next = std::move(next)] { return encode(next); },
                       [this, answer = std::move(answer)](const std::optional<QString>& failure) {
                           --unanswered_;
                           answer(failure);
                       });
    }

    void settle(std::uint64_t id, const std::optional<QString>& failure) {
        const auto found = std::find_if(waiting_.begin(), waiting_.end(), [&](const Waiting& w) { return w.id == id; });
        if (found == waiting_.end()) return;
        Edit edit = std::move(found->edit);
        waiting_.erase(found);
        if (!failure) {
            edit(contents_);
            return;
        }
        // The writes queued after this one carry the change that failed: should one of them
        // succeed, the file would hold what the store does not. The newest state follows them.
        if (unanswered_ > 0)
            write([file = file_](const std::optional<QString>& again) {
                if (again) file->reportFailedSave(*again);
            });
    }

    std::shared_ptr<JsonStoreFile> file_;
    Encode encode_;
    T contents_;
    std::vector<Waiting> waiting_;
    std::uint64_t lastEdit_ = 0;
    int unanswered_ = 0;
    QThread* home_ = QThread::currentThread();
    std::unique_ptr<QueuedStoreWriter> writer_;
};

} // namespace tavo
