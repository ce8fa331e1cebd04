#pragma once

#include "platform/AudioCapture.h"

namespace tavo {

// A capture stream of what the computer plays (the default output, as the sound server mixes
// it for the speakers), in Tavo's internal format: mono 32-bit float at 16 kHz. The other side
// of a call reaches the user this way.
class SystemAudioCapture {
public:
    using Handlers = AudioCapture::Handlers;

    virtual ~SystemAudioCapture() = default;

    // Connects and starts the stream; on return blocks are arriving. May wait for the server
    // (bounded), so it is called off the GUI thread. Throws TavoError whose message says why in
    // the desktop's terms: no sound server, no output to record, or the server's refusal.
    virtual void start(Handlers handlers) = 0;
    // Ends the stream and lets go of the server; no handler runs once it returns. Safe at any
    // time, also twice or after a failure. Never called from a handler.
    virtual void stop() = 0;
};

} // namespace tavo
