#pragma once

#include "core/TavoError.h"

#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <stop_token>

namespace tavo {

// One take's capture stream from the sound server, delivered in Tavo's one internal format:
// mono 32-bit float at 16 kHz. The server does the resampling and the down-mix.
class AudioCapture {
public:
    static constexpr int sampleRate = 16000;

    struct Handlers {
        // Each block as it arrives, on the audio thread.
        std::function<void(std::span<const float>)> block;
        // Called once, on the audio thread, when capture ends on its own (the server went away,
        // the stream was killed). Blocks delivered before it are the whole take.
        std::function<void(const TavoError&)> interrupted;
    };

    virtual ~AudioCapture() = default;

    // Connects to the server and checks the input: the named source (a source name), or the
    // server's default input when absent. Throws TavoError: the chosen microphone is gone
    // ("The selected microphone is no longer available."), no input at all ("No audio input
    // device available."), a server that takes the connection but never replies ("The sound
    // server is not answering."), or the stream cannot be made for the input's format.
    // Waits for the server (bounded), so it runs off the GUI thread. Once `cancel` is requested,
    // from any thread, this open() and the begin() after it give up at once with an error.
    virtual void open(const std::optional<QString>& sourceName, std::stop_token cancel) = 0;
    // Starts the stream opened by open(); on return blocks are arriving. Throws TavoError.
    virtual void begin(Handlers handlers) = 0;
    // Ends capture and lets go of the server; no handler runs once it returns. Safe to call
    // at any time, also twice or after a failure. Never called from a handler.
    virtual void stop() = 0;
};

} // namespace tavo
