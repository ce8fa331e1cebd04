#include "dictation/DictationSoundPlayer.h"

#include "core/Settings.h"
#include "dictation/DictationSounds.h"
#include "platform/SoundPlayer.h"

namespace tavo {

DictationSoundPlayer::DictationSoundPlayer(std::shared_ptr<SoundPlayer> player) : player_(std::move(player)) {}

DictationSoundPlayer::~DictationSoundPlayer() = default;

void DictationSoundPlayer::playStart() {
    if (const auto sounds = dictationSounds(Settings::soundStyle()); sounds && player_)
        player_->play(sounds->start.name, sounds->start.volume);
}

void DictationSoundPlayer::playSuccess() {
    if (const auto sounds = dictationSounds(Settings::soundStyle()); sounds && player_)
        player_->play(sounds->success.name, sounds->success.volume);
}

} // namespace tavo
