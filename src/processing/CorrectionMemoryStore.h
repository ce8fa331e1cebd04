#pragma once

#include "processing/JsonStoreFile.h"
#include "processing/LearnedCorrection.h"
#include "processing/QueuedStoreEdits.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavo {

// Approved correction rules and pending suggestions ("learning.json"). The learning observer
// adds suggestions, the user approves, edits or rejects them, and the post-processing
// pipeline applies the approved rules. Lives on the main thread; every change is written on the
// store's own queue ("tavo.learning"), in order, and announced with
// "TavoCorrectionMemoryDidChange". Nothing waits for the disk: a suggestion learned while the
// user writes is kept at once; the user's own changes are kept once their write succeeded, and
// the page hears how it went when the write answers.
class CorrectionMemoryStore {
public:
    static constexpr std::size_t maximumSuggestions = 100;
    // Heard texts and replacements shorter than this (in characters) are never learned.
    static constexpr qsizetype minimumLength = 2;

    // Why a change could not be saved; nothing when it was.
    using Done = std::function<void(const std::optional<QString>& failure)>;

    static QString defaultFileURL();
    static CorrectionMemoryStore& shared();

    // Absent location: the default file.
    explicit CorrectionMemoryStore(const std::optional<QString>& fileURL = std::nullopt);
    CorrectionMemoryStore(const CorrectionMemoryStore&) = delete;
    CorrectionMemoryStore& operator=(const CorrectionMemoryStore&) = delete;

    // Approved rules, oldest approval first.
    const std::vector<LearnedCorrection>& corrections() const { return edits_.contents().corrections; }
    // Pending suggestions, newest first.
    const std::vector<CorrectionSuggestion>& suggestions() const { return edits_.contents().suggestions; }
    const QString& storageURL() const { return file_->path(); }

    // Adds a pending suggestion at the front (trimmed). Ignored when either text is shorter than
    // two characters, the two differ only in case, or the same pair is already pending
    // (ignoring case and application). Keeps the newest 100.
    void suggest(const QString& heard, const QString& replacement, const std::optional<QString>& bundleIdentifier);

    // The approved rules for everywhere and for this application (exact identifier), longest
    // heard text first, applied one after the other. Changes nothing.
    QString apply(const QString& text, const std::optional<QString>& bundleIdentifier) const;

    // The user's changes below are written on the queue and kept once written; `done` hears, on
    // the main thread, why a change could not be saved (everything then staying as it was), or
    // nothing once it was kept and announced. The forms without `done` wait for the write (tools
    // and tests; the page never waits).

    // Turns the suggestion (as given, its replacement perhaps edited) into a rule (for its
    // application only when `scopeToApp`), replacing a rule with the same heard text and scope,
    // and removes the pending suggestion with its id.
    void approveLater(const CorrectionSuggestion& suggestion, bool scopeToApp, Done done);
    std::optional<QString> approve(const CorrectionSuggestion& suggestion, bool scopeToApp);

    // A pending suggestion with a new replacement (trimmed), as it would be kept; nothing when the
    // id is unknown or the replacement is too short, equals the heard text, or is already pending.
    // Changes nothing.
    std::optional<CorrectionSuggestion> editedSuggestion(const QUuid& id, const QString& replacement) const;
    // Keeps an edited suggestion (from editedSuggestion) in its place; nothing happens for an
    // unknown id.
    void saveSuggestionLater(const CorrectionSuggestion& edited, Done done);
    std::optional<QString> saveSuggestion(const CorrectionSuggestion& edited);
    // Both at once, a failed save told once for the store: the edited suggestion, or nothing when refused.
    std::optional<CorrectionSuggestion> updateSuggestion(const QUuid& id, const QString& replacement);

    void removeSuggestionLater(const QUuid& id, Done done); // reject
    std::optional<QString> removeSuggestion(const QUuid& id);
    void removeCorrectionLater(const QUuid& id, Done done); // forget
    std::optional<QString> removeCorrection(const QUuid& id);

    // Blocks until every change made so far is written and answered.
    void waitForPendingWrites() { edits_.waitForPendingWrites(); }

private:
    struct Memory {
        std::vector<LearnedCorrection> corrections;
        std::vector<CorrectionSuggestion> suggestions;
    };
    static std::optional<Memory> decode(const QJsonDocument& document);
    static QJsonDocument encode(const Memory& memory);
    void changeWhenWritten(QueuedStoreEdits<Memory>::Edit edit, Done done);
    std::optional<QString> waitFor(const std::function<void(Done)>& change);

    std::shared_ptr<JsonStoreFile> file_;
    QueuedStoreEdits<Memory> edits_;
};

} // namespace tavo
