#pragma once

#include "core/AppContextSnapshot.h"
#include "processing/TranscriptionRecord.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tavo {

// Where a finished dictation leaves its traces: the history, the second opinion and the usage
// statistics. Main thread only.
class DictationRecords {
public:
    virtual ~DictationRecords() = default;

    // One history entry of source "dictation", created now and processed locally.
    virtual void addToHistory(const QString& text, double duration, const QString& modelName,
                              const std::optional<QString>& context) = 0;
    // One history entry for a file or a meeting the user had transcribed, created now and
    // processed locally; `context` is the file name or the meeting title.
    virtual void addTranscriptionToHistory(TranscriptionSource source, const QString& text, double duration,
                                           const QString& modelName, const QString& context) = 0;
    // Hands the recording to the background second opinion, which decides by itself whether
    // it runs (its setting, the selected model, the target's privacy).
    virtual void verify(std::shared_ptr<const std::vector<float>> samples, const QString& text,
                        const AppContextSnapshot& context) = 0;
    // One successful insertion in the usage statistics.
    virtual void recordUsage(const QString& text, double duration, bool isPrivate, const QDateTime& now) = 0;
    // The process is ending: background work (the second opinion) stops without being awaited.
    virtual void stopBackgroundWork() {}
};

} // namespace tavo
