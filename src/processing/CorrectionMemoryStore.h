#pragma once

#include "processing/JsonStoreFile.h"
#include "processing/LearnedCorrection.h"
#include "processing/QueuedStoreWriter.h"

#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace tavo {

// Approved correction rules and pending suggestions ("learning.json"). The learning observer
// adds suggestions, the user approves, edits or rejects them, and the post-processing
// pipeline applies the approved rules. Lives on the main thread; every change is saved at
// once, on the store's own queue ("tavo.learning"), and announced with
// "TavoCorrectionMemoryDidChange". A suggestion learned while the user writes never waits for the
// disk; the user's own changes wait for their write, which comes after every earlier one.
class CorrectionMemoryStore {
public:
    static constexpr std::size_t maximumSuggestions = 100;
    // Heard texts and replacements shorter than this (in characters) are never learned.
    static constexpr qsizetype minimumLength = 2;

    static QString defaultFileURL();
    static CorrectionMemoryStore& shared();

    // Absent location: the default file.
    explicit CorrectionMemoryStore(const std::optional<QString>& fileURL = std::nullopt);
    CorrectionMemoryStore(const CorrectionMemoryStore&) = delete;
    CorrectionMemoryStore& operator=(const CorrectionMemoryStore&) = delete;

    // Approved rules, oldest approval first.
    const std::vector<LearnedCorrection>& corrections() const { return corrections_; }
    // Pending suggestions, newest first.
    const std::vector<CorrectionSuggestion>& suggestions() const { return suggestions_; }
    const QString& storageURL() const { return file_->path(); }

    // Adds a pending suggestion at the front (trimmed). Ignored when either text is shorter than
    // two characters, the two differ only in case, or the same pair is already pending
    // (ignoring case and application). Keeps the newest 100.
    void suggest(const QString& heard, const QString& replacement, const std::optional<QString>& bundleIdentifier);

    // The approved rules for everywhere and for this application (exact identifier), longest
    // heard text first, applied one after the other. Changes nothing.
    QString apply(const QString& text, const std::optional<QString>& bundleIdentifier) const;

    // Turns the suggestion (as given, its replacement perhaps edited) into a rule (for its
    // application only when `scopeToApp`), replacing a rule with the same heard text and scope,
    // and removes the pending suggestion with its id. Answers why that could not be saved, rules
    // and suggestions then staying as they were.
    std::optional<QString> approve(const CorrectionSuggestion& suggestion, bool scopeToApp);

    // A pending suggestion with a new replacement (trimmed), as it would be kept; nothing when the
    // id is unknown or the replacement is too short, equals the heard text, or is already pending.
    // Changes nothing.
    std::optional<CorrectionSuggestion> editedSuggestion(const QUuid& id, const QString& replacement) const;
    // Keeps an edited suggestion (from editedSuggestion) in its place; why it could not be saved,
    // the suggestion then keeping its replacement.
    std::optional<QString> saveSuggestion(const CorrectionSuggestion& edited);
    // Both at once, a failed save told once for the store: the edited suggestion, or nothing when refused.
    std::optional<CorrectionSuggestion> updateSuggestion(const QUuid& id, const QString& replacement);

    // Both answer why the removal could not be saved, the entry then staying.
    std::optional<QString> removeSuggestion(const QUuid& id); // reject
    std::optional<QString> removeCorrection(const QUuid& id); // forget

    // Blocks until every change made so far is written (or its failure told).
    void waitForPendingWrites() { writer_->waitForPendingWrites(); }

private:
    void save();
    std::optional<QString> write();

    QJsonDocument document() const;

    std::shared_ptr<JsonStoreFile> file_;
    std::vector<LearnedCorrection> corrections_;
    std::vector<CorrectionSuggestion> suggestions_;
    std::unique_ptr<QueuedStoreWriter> writer_;
};

} // namespace tavo
