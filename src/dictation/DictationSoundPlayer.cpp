#include "dictation/DictationSoundPlayer.h"

#include "core/Settings.h"
#include "dictation/DictationSounds.h"
#include "platform/SoundPlayer.h"

namespace tavo {

DictationSoundPlayer::DictationSoundPlayer(std::shared_ptr<SoundPlayer> player) : state_(std::make_shared<State>()) {
    state_->player = std::move(player);
}

DictationSoundPlayer::~DictationSoundPlayer() {
    // A sound server that stopped answering holds the player for as long as its library's own
    // time limit; nothing here needs that sound any more, and a quit must not wait for it.
    queue_.letRunningTaskFinishAlone();
}

void DictationSoundPlayer::playStart() {
    if (const auto sounds = dictationSounds(Settings::soundStyle())) play(sounds->start);
}

void DictationSoundPlayer::playSuccess() {
    if (const auto sounds = dictationSounds(Settings::soundStyle())) play(sounds->success);
}

void DictationSoundPlayer::play(const DictationSound& sound) {
    if (!state_->player) return;
    {
        // Sounds asked in a quick row while the player keeps up all play; only a player that is
        // held up makes them pile up.
        std::lock_guard lock(state_->mutex);
        if (state_->playing && state_->waiting >= maximumWaiting) return;
        ++state_->waiting;
    }
    queue_.async([state = state_, sound] {
        {
            std::lock_guard lock(state->mutex);
            --state->waiting;
            state->playing = true;
        }
        state->player->play(sound.name, sound.volume);
        std::lock_guard lock(state->mutex);
        state->playing = false;
    });
}

void DictationSoundPlayer::settle() { queue_.sync(); }

} // namespace tavo
