#pragma once

#include "core/SettingTypes.h"

#include <QString>

#include <optional>

namespace tavo {

// One event sound of the desktop's sound theme and the volume it plays at (0...1).
struct DictationSound {
    QString name;
    float volume = 0;

    friend bool operator==(const DictationSound&, const DictationSound&) = default;
};

struct DictationSoundSet {
    DictationSound start;   // a recording starts
    DictationSound success; // text has been inserted
};

// The sounds of each style; none for `off`.
std::optional<DictationSoundSet> dictationSounds(DictationSoundStyle style);

} // namespace tavo
