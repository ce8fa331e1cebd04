/*
 * Compares successive values of the pasted-into field until an edit yields a correction pair or
 * the watch ends. observe() stores an entry under a fresh id, and the timers and the replies to
 * reads carry that id, not a reference, so each step looks the entry up again and does nothing
 * once stop() has erased it. Reads run on the desktop queue and their replies come back to the
 * main thread, where compare() sets the baseline, moves it forward or ends the watch.
 */
#include "desktop/CorrectionLearningObserver.h"

#include "core/PrivateSessionController.h"
#include "desktop/CorrectionPair.h"
#include "processing/CorrectionMemoryStore.h"

namespace tavo {

CorrectionLearningObserver::CorrectionLearningObserver(DesktopServices& services, CorrectionMemoryStore& memory,
                                                       QObject* parent)
    : QObject(parent), services_(services), memory_(memory) {}

CorrectionLearningObserver::~CorrectionLearningObserver() = default;

std::optional<CorrectionLearningObserver::Anchor>
CorrectionLearningObserver::captureAnchor(FocusedTextAccess& access, const AppContextSnapshot& context) {
    // Zero stands for no known process, so there is no application to ask for a field.
    if (context.processIdentifier == 0) return std::nullopt;
    auto element = access.focusedElement(context.processIdentifier);
    if (!element) return std::nullopt;
    const auto selection = element->selectedRange();
    if (!selection) return std::nullopt;
    return Anchor{std::move(element), *selection};
}

void CorrectionLearningObserver::observe(const QString& insertedText, const Anchor& anchor,
                                         const std::optional<AppContextSnapshot>& context) {
    const QUuid id = QUuid::createUuid();
    Observation observation;
    observation.element = anchor.element;
    observation.processIdentifier = context ? context->processIdentifier : 0;
    observation.bundleIdentifier = context ? context->bundleIdentifier : std::nullopt;
    observation.insertedText = insertedText;
    // A paste replaces the selection, so the text starts where the selection started, whatever its
    // length. With the selection at 10 and five units pasted, the expected range is 10 to 15.
    observation.expectedRange = TextRange{anchor.selectedRange.location, insertedText.size()};
    observation.expiresAt = std::chrono::steady_clock::now() + watchDuration;
    observation.timer = std::make_unique<QTimer>();
    observation.timer->setInterval(pollInterval);
    connect(observation.timer.get(), &QTimer::timeout, this, [this, id] { poll(id); });
    observation.timer->start();
    observations_.emplace(id, std::move(observation));
    // The delay is shorter than the poll interval, 450 ms against 800 ms, so the baseline read is
    // normally queued before the first poll. A value taken before the target has applied the paste
    // would make the paste itself look like an edit.
    QTimer::singleShot(baselineDelay, this, [this, id] { readBaseline(id); });
}

void CorrectionLearningObserver::readBaseline(const QUuid& id) {
    const auto it = observations_.find(id);
    if (it == observations_.end()) return;
    // The work holds its own shared pointer to the element, so a read still in progress stays
    // valid if the watch is stopped meanwhile.
    services_.perform(
        this, [element = it->second.element] { return element->value(); },
        [this, id](std::optional<QString> value) {
            if (const auto found = observations_.find(id); found != observations_.end()) {
                found->second.baseline = std::move(value);
            }
        });
}

void CorrectionLearningObserver::poll(const QUuid& id) {
    const auto it = observations_.find(id);
    if (it == observations_.end()) return;
    Observation& observation = it->second;
    // Expiry is noticed at a tick, not at the exact moment: with ticks every 800 ms, a 15 s watch
    // passes the one at 14.4 s and ends at about 15.2 s.
    if (std::chrono::steady_clock::now() >= observation.expiresAt) return stop(id);
    const auto front = services_.frontmost ? services_.frontmost->current() : std::nullopt;
    // Switching to another application ends the watch for good; coming back does not resume it.
    if (!front || front->processIdentifier != observation.processIdentifier) return stop(id);
    // A slow application may still be answering the previous tick.
    if (observation.reading) return;
    observation.reading = true;
    services_.perform(
        this, [element = observation.element] { return element->value(); },
        [this, id](std::optional<QString> value) { compare(id, value); });
}

void CorrectionLearningObserver::compare(const QUuid& id, const std::optional<QString>& current) {
    const auto it = observations_.find(id);
    if (it == observations_.end()) return;
    Observation& observation = it->second;
    observation.reading = false;
    if (!current) return stop(id);
    // Without a baseline, because its read failed or has not been answered, the first polled value
    // becomes the baseline and edits count from there.
    if (!observation.baseline) {
        observation.baseline = current;
        return;
    }
    if (*current == *observation.baseline) return;

    const TextChange change = TextChange::between(*observation.baseline, *current);
    if (touchesPastedText(observation, change.oldRange)) {
        if (const auto pair =
                CorrectionPair::extract(observation.insertedText, *observation.baseline, *current, change)) {
            // The memory may still refuse the pair (only a case change, too short): the watch ends
            // all the same.
            if (!PrivateSessionController::shared().isActive()) {
                memory_.suggest(pair->heard, pair->replacement, observation.bundleIdentifier);
            }
            return stop(id);
        }
    }
    // Edits elsewhere do not move the pasted text's expected place: compare from here on.
    observation.baseline = current;
}

bool CorrectionLearningObserver::touchesPastedText(const Observation& observation, const TextRange& oldRange) const {
    const TextRange& expected = observation.expectedRange;
    // Text typed in has an empty old range, and both edges count, so that a letter added directly
    // before or after a pasted word is seen. For a paste at 10 to 15, insertions at 10 and at 15
    // both touch it.
    if (oldRange.length == 0) {
        return expected.location <= oldRange.location && oldRange.location <= expected.end();
    }
    // Replaced or deleted text must overlap the paste by at least one unit. For a paste at 10 to
    // 15, a change of 14 to 16 touches it and one of 15 to 17 does not.
    return oldRange.location < expected.end() && expected.location < oldRange.end();
}

// Erasing the entry destroys the Observation, so callers must not use a reference to it
// afterwards; they return straight after this call.
void CorrectionLearningObserver::stop(const QUuid& id) {
    const auto it = observations_.find(id);
    if (it == observations_.end()) return;
    it->second.timer->stop();
    it->second.timer.release()->deleteLater(); // this may run inside its own tick
    observations_.erase(it);
}

} // namespace tavo
