#include "dictation/DictationSounds.h"

namespace tavo {

std::optional<DictationSoundSet> dictationSounds(DictationSoundStyle style) {
    switch (style) {
    case DictationSoundStyle::off: return std::nullopt;
    // A tiny tick to start, a soft short note when the text is in.
    case DictationSoundStyle::subtle:
        return DictationSoundSet{{QStringLiteral("audio-volume-change"), 0.28f}, {QStringLiteral("message"), 0.28f}};
    // A bright glassy chime to start, a rising "done" flourish when the text is in.
    case DictationSoundStyle::classic:
        return DictationSoundSet{{QStringLiteral("message-new-instant"), 0.42f}, {QStringLiteral("complete"), 0.36f}};
    }
    return std::nullopt;
}

} // namespace tavo
