#pragma once
// Stand-in microphone and system-audio sources for a meeting capture session: what each was
// asked, a failure on demand, and a way to make it deliver audio or end on its own.
#include "meetings/capture/MeetingCaptureSession.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace tavo::test {

struct StandInSource {
    std::mutex lock;
    bool running = false;
    int starts = 0;
    std::optional<TavoError> startFailure;
    AudioCapture::Handlers handlers;

    // What both kinds of source do when asked to start and to stop.
    void start(AudioCapture::Handlers given) {
        std::lock_guard guard(lock);
        ++starts;
        if (startFailure) throw *startFailure;
        handlers = std::move(given);
        running = true;
    }
    void stop() {
        waitWhileStopsAreHeld();
        std::lock_guard guard(lock);
        running = false;
        handlers = {};
    }
    // While held, a stop of a running source waits (on the thread that asked for it), so a test
    // can see what happens before the source has stopped.
    void holdStops(bool hold) {
        std::lock_guard guard(gateLock);
        stopsHeld = hold;
        gate.notify_all();
    }
    bool aStopIsHeld() {
        std::lock_guard guard(gateLock);
        return stopWaiting;
    }
    bool isRunning() {
        std::lock_guard guard(lock);
        return running;
    }
    void deliver(std::vector<float> block) {
        std::lock_guard guard(lock);
        if (running && handlers.block) handlers.block(block);
    }
    void interrupt(const QString& reason) {
        std::lock_guard guard(lock);
        if (running && handlers.interrupted) handlers.interrupted(TavoError(reason));
    }

private:
    void waitWhileStopsAreHeld() {
        if (!isRunning()) return;
        std::unique_lock guard(gateLock);
        stopWaiting = stopsHeld;
        gate.wait(guard, [&] { return !stopsHeld; });
        stopWaiting = false;
    }
    std::mutex gateLock;
    std::condition_variable gate;
    bool stopsHeld = false;
    bool stopWaiting = false;
};

class StandInMicrophone final : public AudioCapture {
public:
    explicit StandInMicrophone(StandInSource& state) : state_(state) {}
    void open(const std::optional<QString>&, std::stop_token) override {}
    void begin(Handlers handlers) override { state_.start(std::move(handlers)); }
    void stop() override { state_.stop(); }

private:
    StandInSource& state_;
};

class StandInSystemAudio final : public SystemAudioCapture {
public:
    explicit StandInSystemAudio(StandInSource& state) : state_(state) {}
    void start(Handlers handlers) override { state_.start(std::move(handlers)); }
    void stop() override { state_.stop(); }

private:
    StandInSource& state_;
};

inline std::unique_ptr<MeetingCaptureSession> standInSession(StandInSource& microphone, StandInSource& systemAudio) {
    return std::make_unique<MeetingCaptureSession>(
        std::make_unique<AudioRecorder>(std::make_unique<StandInMicrophone>(microphone)),
        std::make_unique<SystemAudioRecorder>(std::make_unique<StandInSystemAudio>(systemAudio)));
}

} // namespace tavo::test
