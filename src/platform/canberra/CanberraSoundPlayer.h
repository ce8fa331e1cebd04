#pragma once

#include "platform/SoundPlayer.h"

#include <memory>

struct ca_context;

namespace tavo {

// Event sounds through libcanberra, which finds them in the freedesktop sound theme and plays
// them on the desktop's sound server (PulseAudio or PipeWire). The library and the connection are
// opened on the first sound and kept; while there is no server, or no library, every sound is
// silent, and the log says why once.
class CanberraSoundPlayer : public SoundPlayer {
public:
    CanberraSoundPlayer();
    ~CanberraSoundPlayer() override;

    bool play(const QString& name, float volume) override;

    // Canberra takes volumes in decibels; silence has none, so it maps to a very low level.
    static QString decibels(float volume);

private:
    struct ContextDeleter {
        void operator()(ca_context* context) const;
    };
    std::unique_ptr<ca_context, ContextDeleter> context_;
    bool reportedFailure_ = false;
};

} // namespace tavo
