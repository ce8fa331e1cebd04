#pragma once

#include "core/SerialQueue.h"

#include <memory>
#include <mutex>

namespace tavo {

class SoundPlayer;
struct DictationSound;

// The sounds at the start of a recording and after a successful insertion, in the style the
// user chose (read at each sound, so a change in the settings is heard at once). Called on the
// main thread; the sounds are handed to the player on a queue of their own, since reaching a
// sound server that has stopped answering can take many seconds and the key must be answered at
// once. While the player is stuck that way, at most two more sounds wait behind it; later ones
// are dropped (a start sound heard seconds late would only mislead). Going away never waits for
// a stuck sound either: it is left to finish on its own, with the player it holds.
class DictationSoundPlayer {
public:
    // Plays through `player` (the desktop's event sounds in the application).
    explicit DictationSoundPlayer(std::shared_ptr<SoundPlayer> player);
    ~DictationSoundPlayer();
    DictationSoundPlayer(const DictationSoundPlayer&) = delete;
    DictationSoundPlayer& operator=(const DictationSoundPlayer&) = delete;

    void playStart();
    void playSuccess();
    // Waits until every sound asked so far has been handed to the player (tests and benchmarks).
    void settle();

private:
    void play(const DictationSound& sound);

    static constexpr int maximumWaiting = 2;
    // Shared with the sound in hand, which may outlive this object.
    struct State {
        std::shared_ptr<SoundPlayer> player;
        std::mutex mutex;
        bool playing = false; // the player has a sound in hand
        int waiting = 0;
    };
    std::shared_ptr<State> state_;
    SerialQueue queue_{QStringLiteral("tavo.sounds"), SerialQueue::Priority::utility};
};

} // namespace tavo
