#include "dictation/SoundServerOffMainThread.h"

namespace tavo {

MicrophoneAvailability::MicrophoneAvailability(std::function<std::optional<bool>()> ask)
    : shared_(std::make_shared<Shared>()),
      queue_(std::make_shared<SerialQueue>(QStringLiteral("Microphone availability"), SerialQueue::Priority::utility)) {
    shared_->ask = std::move(ask);
}

bool MicrophoneAvailability::operator()() const {
    const std::optional<bool> known = lastAnswer();
    // One question at a time: a server that does not answer is not asked over and over.
    if (!shared_->asking.exchange(true)) {
        queue_->async([shared = shared_] {
            const std::optional<bool> answer = shared->ask ? shared->ask() : std::optional<bool>(false);
            shared->answer = !answer ? -1 : *answer ? 1 : 0;
            shared->asking = false;
        });
    }
    return known.value_or(true);
}

std::optional<bool> MicrophoneAvailability::lastAnswer() const {
    const int answer = shared_->answer.load();
    if (answer < 0) return std::nullopt;
    return answer == 1;
}

void MicrophoneAvailability::settle() const { queue_->sync(); }

QueuedOutputSilencer::QueuedOutputSilencer(std::unique_ptr<SystemOutputSilencer> silencer)
    : silencer_(std::move(silencer)) {}

QueuedOutputSilencer::~QueuedOutputSilencer() {
    // Whatever is still queued runs first, so the output ends as the user had it.
    queue_.sync();
    if (silencer_) silencer_->restore();
}

bool QueuedOutputSilencer::silence() {
    queue_.async([silencer = silencer_.get()] {
        if (silencer) silencer->silence();
    });
    return true;
}

void QueuedOutputSilencer::restore() {
    queue_.async([silencer = silencer_.get()] {
        if (silencer) silencer->restore();
    });
}

} // namespace tavo
