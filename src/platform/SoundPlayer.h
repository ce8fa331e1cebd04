#pragma once

#include <QString>

namespace tavo {

// Plays short event sounds of the desktop's sound theme ("complete", "message", ...).
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // Starts the named sound at `volume` (0...1) and returns at once; the sound plays on by itself.
    // False when nothing plays (no sound server, no such sound): never an error for the user.
    virtual bool play(const QString& name, float volume) = 0;
};

} // namespace tavo
