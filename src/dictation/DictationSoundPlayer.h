#pragma once

#include <memory>

namespace tavo {

class SoundPlayer;

// The sounds at the start of a recording and after a successful insertion, in the style the
// user chose (read at each sound, so a change in the settings is heard at once). Main thread.
class DictationSoundPlayer {
public:
    // Plays through `player` (the desktop's event sounds in the application).
    explicit DictationSoundPlayer(std::shared_ptr<SoundPlayer> player);
    ~DictationSoundPlayer();

    void playStart();
    void playSuccess();

private:
    std::shared_ptr<SoundPlayer> player_;
};

} // namespace tavo
