#pragma once

#include <vector>

namespace tavo {

// What the meeting page recorded, as it hands it over for transcription: both tracks at 16 kHz
// mono 32-bit float, the length in seconds, and whether the system's audio could be captured
// (the page's own concern; the transcription does not use it).
struct MeetingAudioCapture {
    std::vector<float> microphoneSamples;
    std::vector<float> systemSamples;
    double duration = 0;
    bool systemAudioAvailable = false;
};

} // namespace tavo
