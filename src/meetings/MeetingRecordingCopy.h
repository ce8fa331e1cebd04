#pragma once

#include <span>

namespace tavo {

// Where a meeting's tracks are copied while they are recorded, so that a crash, a kill or the end
// of the session costs at most its last seconds. Fed block by block from the audio threads; it
// never makes them wait for the disk.
class MeetingRecordingCopy {
public:
    virtual ~MeetingRecordingCopy() = default;
    virtual void appendMicrophone(std::span<const float> samples) = 0;
    virtual void appendSystemAudio(std::span<const float> samples) = 0;
};

} // namespace tavo
