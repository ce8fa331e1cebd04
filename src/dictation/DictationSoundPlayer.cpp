#include "dictation/DictationSoundPlayer.h"

#include "core/Settings.h"
#include "dictation/DictationSounds.h"
#include "platform/SoundPlayer.h"

namespace tavo {

DictationSoundPlayer::DictationSoundPlayer(std::shared_ptr<SoundPlayer> player) : player_(std::move(player)) {}

DictationSoundPlayer::~DictationSoundPlayer() = default;

void DictationSoundPlayer::playStart() {
    if (const auto sounds = dictationSounds(Settings::soundStyle())) play(sounds->start);
}

void DictationSoundPlayer::playSuccess() {
    if (const auto sounds = dictationSounds(Settings::soundStyle())) play(sounds->success);
}

void DictationSoundPlayer::play(const DictationSound& sound) {
    if (!player_) return;
    {
        // Sounds asked in a quick row while the player keeps up all play; only a player that is
        // held up makes them pile up.
        std::lock_guard lock(mutex_);
        if (playing_ && waiting_ >= maximumWaiting) return;
        ++waiting_;
    }
    queue_.async([this, sound] {
        {
            std::lock_guard lock(mutex_);
            --waiting_;
            playing_ = true;
        }
        player_->play(sound.name, sound.volume);
        std::lock_guard lock(mutex_);
        playing_ = false;
    });
}

void DictationSoundPlayer::settle() { queue_.sync(); }

} // namespace tavo
