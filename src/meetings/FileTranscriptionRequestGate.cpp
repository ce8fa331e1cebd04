/*
 * Tracks a single request by a fresh identity: begin opens it, requestCancellation marks it, and
 * complete closes it and makes room for the next.
 */
#include "meetings/FileTranscriptionRequestGate.h"

namespace tavo {

std::optional<QUuid> FileTranscriptionRequestGate::begin() {
    if (activeRequestID_) return std::nullopt;
    activeRequestID_ = QUuid::createUuid();
    cancellationRequested_ = false;
    return activeRequestID_;
}

bool FileTranscriptionRequestGate::requestCancellation(const QUuid& id) {
    // An empty optional equals no identity, so this also refuses when nothing is active.
    if (activeRequestID_ != id) return false;
    cancellationRequested_ = true;
    return true;
}

FileTranscriptionRequestGate::Completion FileTranscriptionRequestGate::complete(const QUuid& id) {
    if (activeRequestID_ != id) return Completion::stale;
    const Completion outcome = cancellationRequested_ ? Completion::cancelled : Completion::finished;
    activeRequestID_.reset();
    cancellationRequested_ = false;
    return outcome;
}

} // namespace tavo
