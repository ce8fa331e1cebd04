#pragma once

namespace tavo {

// Plays one piece of mono audio held in memory on the desktop's default output, and can pause
// it, resume it where it stopped and start it at any position. Main thread only; the sound
// plays on by itself.
class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;

    // Seconds of audio.
    virtual double duration() const = 0;
    // The position being heard now, in seconds; the duration once playback reached the end.
    virtual double currentTime() const = 0;
    // Moves the position (clamped to the audio); playback continues from there if it runs.
    virtual void setCurrentTime(double seconds) = 0;
    // True from play() until pause() or the end of the audio.
    virtual bool isPlaying() const = 0;
    // Starts or resumes at the current position. Throws TavoError when the sound server
    // cannot play it.
    virtual void play() = 0;
    // Stops at the current position, which is kept.
    virtual void pause() = 0;
};

} // namespace tavo
