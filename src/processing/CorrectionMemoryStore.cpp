/*
 * Holds approved rules and pending suggestions as one Memory value, loaded from a JSON document
 * and changed through edits_. A change is a small function over Memory: suggest applies its
 * function at once, while approving, editing and removing go through changeWhenWritten, which
 * announces the change after a successful write. The forms that return a failure run their "Later"
 * twin inside waitFor. apply reads the approved rules alone, so a suggestion has no effect on text
 * until approveLater has turned it into a rule.
 */
#include "processing/CorrectionMemoryStore.h"

#include "core/AppPaths.h"
#include "core/NotificationCenter.h"
#include "core/ProcessEnd.h"
#include "processing/StoreJson.h"
#include "processing/UnicodeText.h"
#include "processing/WholePhraseReplacer.h"

#include <algorithm>

namespace tavo {
namespace {

// The application is not compared: "teh" to "the" pending from one application also matches "Teh"
// to "The" heard in another.
bool samePair(const CorrectionSuggestion& suggestion, const QString& heard, const QString& replacement) {
    return UnicodeText::equalsIgnoringCase(suggestion.heard, heard) &&
           UnicodeText::equalsIgnoringCase(suggestion.replacement, replacement);
}

} // namespace

QString CorrectionMemoryStore::defaultFileURL() {
    return AppPaths::applicationSupportFile(QStringLiteral("learning.json"));
}

CorrectionMemoryStore& CorrectionMemoryStore::shared() {
    // Built on the first call. The second static makes the registration run once, after the store
    // exists; the comma expression merely gives it a value to initialise from.
    static CorrectionMemoryStore store;
    // The application ends without destructors: the last writes are made then.
    static const bool finishedAtEnd = (ProcessEnd::finishAtProcessEnd([] { store.waitForPendingWrites(); }), true);
    (void)finishedAtEnd;
    return store;
}

// All or nothing: if either list cannot be decoded, neither is taken, and the constructor starts
// with an empty Memory.
std::optional<CorrectionMemoryStore::Memory> CorrectionMemoryStore::decode(const QJsonDocument& document) {
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    auto corrections = StoreJson::decodeArray<LearnedCorrection>(object.value(QStringLiteral("corrections")),
                                                                 LearnedCorrection::fromJson);
    auto suggestions = StoreJson::decodeArray<CorrectionSuggestion>(object.value(QStringLiteral("suggestions")),
                                                                    CorrectionSuggestion::fromJson);
    if (!corrections || !suggestions) return std::nullopt;
    return Memory{std::move(*corrections), std::move(*suggestions)};
}

// The two keys must stay the same as those read in decode, or saved lists would not be found on
// the next start.
QJsonDocument CorrectionMemoryStore::encode(const Memory& memory) {
    return QJsonDocument(QJsonObject{{QStringLiteral("corrections"), StoreJson::encodeArray(memory.corrections)},
                                     {QStringLiteral("suggestions"), StoreJson::encodeArray(memory.suggestions)}});
}

// edits_ is built from file_, which works because file_ is declared first in the class; swapping
// the two members would use file_ before it exists.
CorrectionMemoryStore::CorrectionMemoryStore(const std::optional<QString>& fileURL)
    : file_(std::make_shared<JsonStoreFile>(fileURL.value_or(defaultFileURL()))),
      edits_(file_, QStringLiteral("tavo.learning"), &CorrectionMemoryStore::encode,
             file_->load<Memory>(&CorrectionMemoryStore::decode).value_or(Memory{})) {}

void CorrectionMemoryStore::suggest(const QString& heard, const QString& replacement,
                                    const std::optional<QString>& bundleIdentifier) {
    const QString cleanHeard = UnicodeText::trimmed(heard);
    const QString cleanReplacement = UnicodeText::trimmed(replacement);
    // Counted after trimming and in graphemes, so " a " has length 1 and is dropped, and a letter
    // with a combining accent counts once.
    if (UnicodeText::graphemeCount(cleanHeard) < minimumLength ||
        UnicodeText::graphemeCount(cleanReplacement) < minimumLength)
        return;
    if (UnicodeText::equalsIgnoringCase(cleanHeard, cleanReplacement)) return;
    const auto& pending = suggestions();
    if (std::any_of(pending.begin(), pending.end(),
                    [&](const auto& suggestion) { return samePair(suggestion, cleanHeard, cleanReplacement); }))
        return;
    const CorrectionSuggestion learned{QUuid::createUuid(), cleanHeard, cleanReplacement, bundleIdentifier,
                                       QDateTime::currentDateTimeUtc()};
    // Announced at once, also when the write fails later: it lives on in memory, and the user
    // hears once that it is not being saved.
    edits_.changeNow([&learned](Memory& memory) {
        // Newest goes to the front, so cutting the tail drops the oldest: with 100 pending, a new
        // one makes 101 and the last is removed.
        memory.suggestions.insert(memory.suggestions.begin(), learned);
        if (memory.suggestions.size() > maximumSuggestions) memory.suggestions.resize(maximumSuggestions);
    });
    // Posted after the edit, so a listener that reads suggestions() already finds the new entry.
    NotificationCenter::shared().post(Notification::correctionMemoryDidChange);
}

QString CorrectionMemoryStore::apply(const QString& text, const std::optional<QString>& bundleIdentifier) const {
    // Points into corrections() instead of copying rules, which holds because nothing in apply
    // changes the store. The length is kept so that sorting need not count graphemes at each
    // comparison.
    struct Applicable {
        const LearnedCorrection* rule;
        qsizetype length;
    };
    std::vector<Applicable> applicable;
    for (const LearnedCorrection& rule : corrections()) {
        // A rule without an application fits everywhere. When the caller passes no application,
        // just those unscoped rules match.
        if (!rule.bundleIdentifier || rule.bundleIdentifier == bundleIdentifier)
            applicable.push_back({&rule, UnicodeText::graphemeCount(rule.heard)});
    }
    // Longer phrases go first so that a rule for "new york" cannot break up "new york city" before
    // the longer rule has seen it. The stable sort leaves rules of equal length in order of
    // approval.
    std::stable_sort(applicable.begin(), applicable.end(),
                     [](const Applicable& a, const Applicable& b) { return a.length > b.length; });
    QString result = text;
    // Each rule works on the previous rule's output: with "foo bar" to "baz" and "baz" to "qux",
    // the text "foo bar" ends as "qux".
    for (const Applicable& item : applicable)
        result = WholePhraseReplacer::replace(item.rule->heard, item.rule->replacement, result);
    return result;
}

void CorrectionMemoryStore::approveLater(const CorrectionSuggestion& suggestion, bool scopeToApp, Done done) {
    // A suggestion that carries no application yields a rule for everywhere even when scopeToApp
    // is set.
    const std::optional<QString> scope = scopeToApp ? suggestion.bundleIdentifier : std::nullopt;
    // Made here, once: the change may be applied more than once before it is kept.
    const LearnedCorrection rule{
        QUuid::createUuid(), suggestion.heard, suggestion.replacement, scope, QDateTime::currentDateTimeUtc(), 0};
    // A rule the file does not hold would be applied until Tavo quits, then be gone: it is kept
    // once written.
    changeWhenWritten(
        [rule, suggestionId = suggestion.id](Memory& memory) {
            // Keeps one rule per heard text and scope. A rule for everywhere and one for a single
            // application have different scopes, so both can exist for the same heard text.
            std::erase_if(memory.corrections, [&](const LearnedCorrection& kept) {
                return UnicodeText::equalsIgnoringCase(kept.heard, rule.heard) &&
                       kept.bundleIdentifier == rule.bundleIdentifier;
            });
            // Appending preserves the oldest-first order that corrections() promises; a replaced
            // rule therefore moves to the end.
            memory.corrections.push_back(rule);
            // Matched by id, not by text, because the replacement being approved may differ from
            // the pending one.
            std::erase_if(memory.suggestions,
                          [&](const CorrectionSuggestion& pending) { return pending.id == suggestionId; });
        },
        std::move(done));
}

std::optional<QString> CorrectionMemoryStore::approve(const CorrectionSuggestion& suggestion, bool scopeToApp) {
    return waitFor([&](Done done) { approveLater(suggestion, scopeToApp, std::move(done)); });
}

std::optional<CorrectionSuggestion> CorrectionMemoryStore::editedSuggestion(const QUuid& id,
                                                                            const QString& replacement) const {
    const QString cleanReplacement = UnicodeText::trimmed(replacement);
    const auto& pending = suggestions();
    const auto found =
        std::find_if(pending.begin(), pending.end(), [&](const CorrectionSuggestion& kept) { return kept.id == id; });
    if (found == pending.end()) return std::nullopt;
    if (UnicodeText::graphemeCount(cleanReplacement) < minimumLength) return std::nullopt;
    if (UnicodeText::equalsIgnoringCase(cleanReplacement, found->heard)) return std::nullopt;
    // The suggestion itself is skipped, so handing in its present replacement again is accepted; a
    // clash with another pending pair is refused.
    const bool taken = std::any_of(pending.begin(), pending.end(), [&](const CorrectionSuggestion& other) {
        return other.id != id && samePair(other, found->heard, cleanReplacement);
    });
    if (taken) return std::nullopt;
    // A copy with the same id, heard text and application. The store keeps the old replacement
    // until saveSuggestionLater has written the new one.
    CorrectionSuggestion edited = *found;
    edited.replacement = cleanReplacement;
    return edited;
}

void CorrectionMemoryStore::saveSuggestionLater(const CorrectionSuggestion& edited, Done done) {
    changeWhenWritten(
        [edited](Memory& memory) {
            // Looks the suggestion up again by id, as an earlier queued change may have removed
            // it. Only the replacement is taken over, so position and the other fields stay.
            for (CorrectionSuggestion& pending : memory.suggestions)
                if (pending.id == edited.id) pending.replacement = edited.replacement;
        },
        std::move(done));
}

std::optional<QString> CorrectionMemoryStore::saveSuggestion(const CorrectionSuggestion& edited) {
    return waitFor([&](Done done) { saveSuggestionLater(edited, std::move(done)); });
}

std::optional<CorrectionSuggestion> CorrectionMemoryStore::updateSuggestion(const QUuid& id,
                                                                            const QString& replacement) {
    std::optional<CorrectionSuggestion> edited = editedSuggestion(id, replacement);
    if (!edited) return std::nullopt;
    // A failed save does not turn the answer into nothing: the caller still gets the edited
    // suggestion, and the failure is told through the file instead.
    if (const std::optional<QString> failure = saveSuggestion(*edited)) file_->reportFailedSave(*failure);
    return edited;
}

void CorrectionMemoryStore::removeSuggestionLater(const QUuid& id, Done done) {
    changeWhenWritten(
        [id](Memory& memory) {
            std::erase_if(memory.suggestions, [&](const CorrectionSuggestion& pending) { return pending.id == id; });
        },
        std::move(done));
}

std::optional<QString> CorrectionMemoryStore::removeSuggestion(const QUuid& id) {
    return waitFor([&](Done done) { removeSuggestionLater(id, std::move(done)); });
}

// Forgetting a rule leaves the pending suggestions alone; an id that matches no rule leaves the
// list as it was.
void CorrectionMemoryStore::removeCorrectionLater(const QUuid& id, Done done) {
    changeWhenWritten(
        [id](Memory& memory) {
            std::erase_if(memory.corrections, [&](const LearnedCorrection& rule) { return rule.id == id; });
        },
        std::move(done));
}

std::optional<QString> CorrectionMemoryStore::removeCorrection(const QUuid& id) {
    return waitFor([&](Done done) { removeCorrectionLater(id, std::move(done)); });
}

// Shared route of the user's changes. On success the notification goes out before done is called,
// so listeners have been told by the time the caller hears; on failure nothing is announced. An
// empty done is allowed.
void CorrectionMemoryStore::changeWhenWritten(QueuedStoreEdits<Memory>::Edit edit, Done done) {
    edits_.changeWhenWritten(std::move(edit), [done = std::move(done)](const std::optional<QString>& failure) {
        if (!failure) NotificationCenter::shared().post(Notification::correctionMemoryDidChange);
        if (done) done(failure);
    });
}

// Turns a "Later" call into a waiting one. The callback writes into a local variable by reference,
// so the wait must come before the return: an answer arriving afterwards would write to a variable
// that is gone. Nothing in the result means no failure was reported.
std::optional<QString> CorrectionMemoryStore::waitFor(const std::function<void(Done)>& change) {
    std::optional<QString> result;
    change([&result](const std::optional<QString>& failure) { result = failure; });
    waitForPendingWrites();
    return result;
}

} // namespace tavo
