#pragma once

#include "core/AppContextSnapshot.h"
#include "desktop/DesktopServices.h"

#include <QObject>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

namespace tavo {

class CorrectionMemoryStore;

// After a paste, watches the target's focused field for a while and turns the user's first
// edit of a pasted word into one pending correction suggestion. Each insertion is watched on
// its own; nothing is learned during a private session. Reading the field happens on the
// desktop queue; all state lives on the main thread.
class CorrectionLearningObserver : public QObject {
public:
    // Where the text went: the focused field and its selection before the paste.
    struct Anchor {
        std::shared_ptr<AccessibleTextElement> element;
        TextRange selectedRange;
    };
    // Recognised corrections go to `memory` as pending suggestions (the application passes the
    // shared correction memory).
    CorrectionLearningObserver(DesktopServices& services, CorrectionMemoryStore& memory, QObject* parent = nullptr);
    ~CorrectionLearningObserver() override;

    // The anchor for a paste into the context's application; nothing when its focused field or
    // selection cannot be read. Blocking: on the desktop queue only, before the clipboard changes.
    static std::optional<Anchor> captureAnchor(FocusedTextAccess& access, const AppContextSnapshot& context);
    // Starts watching one insertion, right after its paste was sent.
    void observe(const QString& insertedText, const Anchor& anchor, const std::optional<AppContextSnapshot>& context);

    std::size_t watchCount() const { return observations_.size(); }

    static constexpr std::chrono::milliseconds pollInterval{800};
    static constexpr std::chrono::milliseconds baselineDelay{450};
    static constexpr std::chrono::seconds watchDuration{15};

private:
    struct Observation {
        std::shared_ptr<AccessibleTextElement> element;
        std::int32_t processIdentifier = 0;
        std::optional<QString> bundleIdentifier;
        QString insertedText;
        TextRange expectedRange;
        std::optional<QString> baseline;
        std::chrono::steady_clock::time_point expiresAt;
        std::unique_ptr<QTimer> timer;
        bool reading = false;
    };

    void poll(const QUuid& id);
    void compare(const QUuid& id, const std::optional<QString>& current);
    void readBaseline(const QUuid& id);
    void stop(const QUuid& id);
    bool touchesPastedText(const Observation& observation, const TextRange& oldRange) const;

    DesktopServices& services_;
    CorrectionMemoryStore& memory_;
    std::map<QUuid, Observation> observations_;
};

} // namespace tavo
