#pragma once

#include "platform/AudioRecorder.h"
#include "support/TestSupport.h"

#include <optional>

namespace tavo::test {

// Starts a take and turns the event loop until the recorder answers: nothing when blocks are
// arriving, else why not. A recorder that never answers fails the calling test.
inline std::optional<TavoError> startRecorder(AudioRecorder& recorder,
                                              std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    std::optional<std::optional<TavoError>> answer;
    recorder.start([&answer](std::optional<TavoError> failure) { answer = std::move(failure); });
    if (!waitUntil([&answer] { return answer.has_value(); }, timeout)) {
        recorder.stop();
        return TavoError(QStringLiteral("the recorder did not answer"));
    }
    return *answer;
}

} // namespace tavo::test
