#pragma once

#include "core/SerialQueue.h"
#include "platform/SystemOutputSilencer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace tavo {

// Whether the sound server offers a microphone, asked off the GUI thread: asking means reaching
// the server, which may not answer for seconds. A dictation starts on the last answer, and a
// start before any answer goes ahead (the recorder then says itself what is missing); every
// question also asks the server again, for the next start. A question the server left
// unanswered (it was stopped) forgets the answer before it: the server may be back by the next
// start, and the recorder tells the user if it is not. Copyable, to serve as the controller's
// check; the copies share one answer.
class MicrophoneAvailability {
public:
    // `ask` answers nothing when the server did not answer.
    explicit MicrophoneAvailability(std::function<std::optional<bool>()> ask);

    bool operator()() const;
    // The answer the server gave last; nothing before its first answer, or when it did not
    // answer the last question.
    std::optional<bool> lastAnswer() const;
    // Waits until the question asked so far has been answered (tests and benchmarks).
    void settle() const;

private:
    struct Shared {
        std::function<std::optional<bool>()> ask;
        std::atomic<int> answer{-1}; // -1 none (yet, or since the server last fell silent), else 0 or 1
        std::atomic<bool> asking{false};
    };
    std::shared_ptr<Shared> shared_;
    // Apart from what its tasks hold, so that it always ends on the thread that owns it.
    std::shared_ptr<SerialQueue> queue_;
};

// Silences and restores the system's output on a queue of its own, in the order asked: the
// sound server may take seconds to answer, and a dictation must start at once. What was silenced
// is restored at the latest when this goes away.
class QueuedOutputSilencer final : public SystemOutputSilencer {
public:
    explicit QueuedOutputSilencer(std::unique_ptr<SystemOutputSilencer> silencer);
    ~QueuedOutputSilencer() override;

    // Always true: whether the output was changed is known only on the queue.
    bool silence() override;
    void restore() override;
    // Waits until everything asked so far has run (tests and benchmarks).
    void settle() { queue_.sync(); }

private:
    std::unique_ptr<SystemOutputSilencer> silencer_;
    SerialQueue queue_{QStringLiteral("Output silencer"), SerialQueue::Priority::userInitiated};
};

} // namespace tavo
