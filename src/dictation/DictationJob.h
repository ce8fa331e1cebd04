#pragma once

#include "core/AppContextSnapshot.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace tavo {

// The application a recording is for. The window is known at once; whether the focused field
// is a password field arrives a moment later from the accessibility service, and nothing that
// depends on privacy may happen before it has (`whenSettled`). Shared by the running recording
// and its job. Main thread only.
class DictationTarget {
public:
    // A target whose details are still to come.
    explicit DictationTarget(AppContextSnapshot window) : snapshot_(std::move(window)) {}
    // A target known in full.
    static std::shared_ptr<DictationTarget> settled(AppContextSnapshot snapshot);

    const AppContextSnapshot& snapshot() const { return snapshot_; }
    bool isSettled() const { return settled_; }
    // The user turned a private session on while this target's recording ran.
    void markPrivate() { snapshot_.privateSessionActive = true; }
    // Takes the field's details from a full capture; runs what waited for them.
    void settle(const AppContextSnapshot& details);
    // Runs `work` now if settled, otherwise once it is.
    void whenSettled(std::function<void()> work);

private:
    AppContextSnapshot snapshot_;
    bool settled_ = false;
    std::vector<std::function<void()>> waiting_;
};

// One finished recording waiting for, or undergoing, transcription.
struct DictationJob {
    int sequence = 0;
    std::shared_ptr<const std::vector<float>> samples; // conditioned for transcription
    double duration = 0;                               // seconds of the raw take
    std::shared_ptr<DictationTarget> target;
    std::optional<QString> liveTranscript;
    QDateTime finishedAt;
    // Ready once the recording's live preview has stopped and let go of its recogniser.
    std::shared_future<void> livePreviewCleanup;
};

// The last dictation that reached its field: what undo removes and retry transcribes again.
struct LastInsertion {
    qint32 processIdentifier = 0;
    quint64 windowID = 0;
    QString text; // as pasted, with any continuation space
    QDateTime jobFinishedAt;
    std::shared_ptr<const std::vector<float>> samples;
    double duration = 0;
    AppContextSnapshot context;
};

} // namespace tavo
