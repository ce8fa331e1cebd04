/*
 * Stands in for the Parakeet engine, so that tests can script what each pass answers and inspect
 * what was asked. FakeModels hands one shared RecognizerScript to each recogniser it makes, and
 * these forward their passes and releases to it, so its records cover the whole set. A test sets
 * the script's answer and layer count before passes start, as neither is locked. An answer that
 * waits on a Gate holds its pass open until the test opens the gate or requests a stop.
 */
#pragma once

#include "speech/ParakeetEngine.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace tavo::test {

// What the fake recognisers of one fake model set were asked, and how they answer.
class RecognizerScript {
public:
    // Called with the buffer size of each pass; may throw. Runs on the session's thread.
    std::function<QString(std::size_t samples, std::stop_token stop)> answer = [](std::size_t, std::stop_token) {
        return QStringLiteral("words");
    };
    int layerCount = 2;

    // Returns a copy made under the lock, so a test can read it while a session's thread adds
    // passes.
    std::vector<std::size_t> passes() const {
        std::lock_guard lock(mutex_);
        return passes_;
    }
    std::vector<int> stateLayers() const {
        std::lock_guard lock(mutex_);
        return stateLayers_;
    }
    int releases() const { return releases_; }
    bool releasedDuringPass() const { return releasedDuringPass_; }

    QString run(std::span<const float> samples, const DecoderState& state, std::stop_token stop) {
        {
            // The lock ends with this block, before answer runs: a pass blocked in its answer must
            // not also block a test calling passes().
            std::lock_guard lock(mutex_);
            passes_.push_back(samples.size());
            stateLayers_.push_back(state.layerCount);
        }
        inPass_ = true;
        // Clears the flag when run() is left, also when answer throws; otherwise a later release
        // would count as one during a pass.
        struct Leave {
            std::atomic<bool>& flag;
            ~Leave() { flag = false; }
        } leave{inPass_};
        return answer(samples.size(), stop);
    }
    void release() {
        // Nothing resets this, so one release inside a pass still shows after later, orderly ones.
        if (inPass_) releasedDuringPass_ = true;
        ++releases_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::size_t> passes_;
    std::vector<int> stateLayers_;
    std::atomic<bool> inPass_ = false;
    std::atomic<bool> releasedDuringPass_ = false;
    std::atomic<int> releases_ = 0;
};

class FakeRecognizer : public ParakeetRecognizer {
public:
    explicit FakeRecognizer(std::shared_ptr<RecognizerScript> script) : script_(std::move(script)) {}
    QString transcribe(std::span<const float> samples, const DecoderState& state, std::stop_token stop) override {
        return script_->run(samples, state, stop);
    }
    int decoderLayerCount() const override { return script_->layerCount; }
    void release() override { script_->release(); }

private:
    std::shared_ptr<RecognizerScript> script_;
};

class FakeModels : public ParakeetModels {
public:
    explicit FakeModels(std::shared_ptr<RecognizerScript> script = std::make_shared<RecognizerScript>())
        : script(std::move(script)) {}
    std::unique_ptr<ParakeetRecognizer> makeRecognizer(RecognizerUse use = RecognizerUse::finalPass) const override {
        uses.push_back(use);
        return std::make_unique<FakeRecognizer>(script);
    }
    mutable std::vector<RecognizerUse> uses; // of every recogniser made, in order
    std::shared_ptr<RecognizerScript> script;
};

// Blocks a fake pass until the test opens the gate or the pass is cancelled.
class Gate {
public:
    // True when opened, false when `stop` came first.
    bool wait(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        waiting_ = true;
        changed_.notify_all();
        // Returns the value of open_ when the wait ends, so a gate already open gives true even if
        // a stop was requested too. The gate never closes again, and later passes go straight
        // through.
        return changed_.wait(lock, stop, [this] { return open_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool someoneWaiting() {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    bool open_ = false;
    bool waiting_ = false;
};

} // namespace tavo::test
