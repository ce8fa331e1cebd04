#pragma once

#include <QUuid>

#include <optional>

namespace tavo {

// Decides, for the file transcription page, whether a request may start, whether a
// cancellation applies and what an arriving result means. It only compares identities: at
// most one request is active, a cancellation names the active request, and a result for any
// other identity is stale. A plain value, used on the main thread.
class FileTranscriptionRequestGate {
public:
    enum class Completion { finished, cancelled, stale };

    // A request is active and the user asked to cancel it.
    bool isCancelling() const { return activeRequestID_.has_value() && cancellationRequested_; }

    // A new identity that becomes the active request; nothing while one is active.
    std::optional<QUuid> begin();
    // Marks the active request as cancelled; false (nothing changes) for any other identity.
    bool requestCancellation(const QUuid& id);
    // Ends the active request (finished or cancelled); stale, with nothing changed, for any
    // other identity.
    Completion complete(const QUuid& id);

    const std::optional<QUuid>& activeRequestID() const { return activeRequestID_; }
    bool cancellationRequested() const { return cancellationRequested_; }

private:
    std::optional<QUuid> activeRequestID_;
    bool cancellationRequested_ = false;
};

} // namespace tavo
