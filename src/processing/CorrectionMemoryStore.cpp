#include "processing/CorrectionMemoryStore.h"

#include "core/AppPaths.h"
#include "core/NotificationCenter.h"
#include "processing/StoreJson.h"
#include "processing/UnicodeText.h"
#include "processing/WholePhraseReplacer.h"

#include <algorithm>

namespace tavo {
namespace {

struct Payload {
    std::vector<LearnedCorrection> corrections;
    std::vector<CorrectionSuggestion> suggestions;
};

std::optional<Payload> decodePayload(const QJsonDocument& document) {
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    auto corrections = StoreJson::decodeArray<LearnedCorrection>(object.value(QStringLiteral("corrections")),
                                                                 LearnedCorrection::fromJson);
    auto suggestions = StoreJson::decodeArray<CorrectionSuggestion>(object.value(QStringLiteral("suggestions")),
                                                                    CorrectionSuggestion::fromJson);
    if (!corrections || !suggestions) return std::nullopt;
    return Payload{std::move(*corrections), std::move(*suggestions)};
}

bool samePair(const CorrectionSuggestion& suggestion, const QString& heard, const QString& replacement) {
    return UnicodeText::equalsIgnoringCase(suggestion.heard, heard) &&
           UnicodeText::equalsIgnoringCase(suggestion.replacement, replacement);
}

} // namespace

QString CorrectionMemoryStore::defaultFileURL() {
    return AppPaths::applicationSupportFile(QStringLiteral("learning.json"));
}

CorrectionMemoryStore& CorrectionMemoryStore::shared() {
    static CorrectionMemoryStore store;
    return store;
}

CorrectionMemoryStore::CorrectionMemoryStore(const std::optional<QString>& fileURL)
    : file_(std::make_shared<JsonStoreFile>(fileURL.value_or(defaultFileURL()))),
      writer_(std::make_unique<QueuedStoreWriter>(file_, QStringLiteral("tavo.learning"))) {
    if (auto payload = file_->load<Payload>(decodePayload)) {
        corrections_ = std::move(payload->corrections);
        suggestions_ = std::move(payload->suggestions);
    }
}

void CorrectionMemoryStore::suggest(const QString& heard, const QString& replacement,
                                    const std::optional<QString>& bundleIdentifier) {
    const QString cleanHeard = UnicodeText::trimmed(heard);
    const QString cleanReplacement = UnicodeText::trimmed(replacement);
    if (UnicodeText::graphemeCount(cleanHeard) < minimumLength ||
        UnicodeText::graphemeCount(cleanReplacement) < minimumLength)
        return;
    if (UnicodeText::equalsIgnoringCase(cleanHeard, cleanReplacement)) return;
    if (std::any_of(suggestions_.begin(), suggestions_.end(),
                    [&](const auto& pending) { return samePair(pending, cleanHeard, cleanReplacement); }))
        return;
    suggestions_.insert(suggestions_.begin(), {QUuid::createUuid(), cleanHeard, cleanReplacement, bundleIdentifier,
                                               QDateTime::currentDateTimeUtc()});
    if (suggestions_.size() > maximumSuggestions) suggestions_.resize(maximumSuggestions);
    save();
}

QString CorrectionMemoryStore::apply(const QString& text, const std::optional<QString>& bundleIdentifier) const {
    struct Applicable {
        const LearnedCorrection* rule;
        qsizetype length;
    };
    std::vector<Applicable> applicable;
    for (const LearnedCorrection& rule : corrections_) {
        if (!rule.bundleIdentifier || rule.bundleIdentifier == bundleIdentifier)
            applicable.push_back({&rule, UnicodeText::graphemeCount(rule.heard)});
    }
    std::stable_sort(applicable.begin(), applicable.end(),
                     [](const Applicable& a, const Applicable& b) { return a.length > b.length; });
    QString result = text;
    for (const Applicable& item : applicable)
        result = WholePhraseReplacer::replace(item.rule->heard, item.rule->replacement, result);
    return result;
}

std::optional<QString> CorrectionMemoryStore::approve(const CorrectionSuggestion& suggestion, bool scopeToApp) {
    std::vector<LearnedCorrection> rulesBefore = corrections_;
    std::vector<CorrectionSuggestion> suggestionsBefore = suggestions_;
    const std::optional<QString> scope = scopeToApp ? suggestion.bundleIdentifier : std::nullopt;
    std::erase_if(corrections_, [&](const LearnedCorrection& rule) {
        return UnicodeText::equalsIgnoringCase(rule.heard, suggestion.heard) && rule.bundleIdentifier == scope;
    });
    corrections_.push_back(
        {QUuid::createUuid(), suggestion.heard, suggestion.replacement, scope, QDateTime::currentDateTimeUtc(), 0});
    std::erase_if(suggestions_, [&](const CorrectionSuggestion& pending) { return pending.id == suggestion.id; });
    // A rule the file does not hold would be applied until Tavo quits, then be gone.
    if (std::optional<QString> failure = write()) {
        corrections_ = std::move(rulesBefore);
        suggestions_ = std::move(suggestionsBefore);
        return failure;
    }
    NotificationCenter::shared().post(Notification::correctionMemoryDidChange);
    return std::nullopt;
}

std::optional<CorrectionSuggestion> CorrectionMemoryStore::editedSuggestion(const QUuid& id,
                                                                            const QString& replacement) const {
    const QString cleanReplacement = UnicodeText::trimmed(replacement);
    const auto found = std::find_if(suggestions_.begin(), suggestions_.end(),
                                    [&](const CorrectionSuggestion& pending) { return pending.id == id; });
    if (found == suggestions_.end()) return std::nullopt;
    if (UnicodeText::graphemeCount(cleanReplacement) < minimumLength) return std::nullopt;
    if (UnicodeText::equalsIgnoringCase(cleanReplacement, found->heard)) return std::nullopt;
    const bool taken = std::any_of(suggestions_.begin(), suggestions_.end(), [&](const CorrectionSuggestion& other) {
        return other.id != id && samePair(other, found->heard, cleanReplacement);
    });
    if (taken) return std::nullopt;
    CorrectionSuggestion edited = *found;
    edited.replacement = cleanReplacement;
    return edited;
}

std::optional<QString> CorrectionMemoryStore::saveSuggestion(const CorrectionSuggestion& edited) {
    const auto found = std::find_if(suggestions_.begin(), suggestions_.end(),
                                    [&](const CorrectionSuggestion& pending) { return pending.id == edited.id; });
    if (found == suggestions_.end()) return std::nullopt;
    const QString before = found->replacement;
    found->replacement = edited.replacement;
    if (std::optional<QString> failure = write()) {
        found->replacement = before;
        return failure;
    }
    NotificationCenter::shared().post(Notification::correctionMemoryDidChange);
    return std::nullopt;
}

std::optional<CorrectionSuggestion> CorrectionMemoryStore::updateSuggestion(const QUuid& id,
                                                                            const QString& replacement) {
    std::optional<CorrectionSuggestion> edited = editedSuggestion(id, replacement);
    if (!edited) return std::nullopt;
    if (const std::optional<QString> failure = saveSuggestion(*edited)) file_->reportFailedSave(*failure);
    return edited;
}

std::optional<QString> CorrectionMemoryStore::removeSuggestion(const QUuid& id) {
    std::vector<CorrectionSuggestion> before = suggestions_;
    std::erase_if(suggestions_, [&](const CorrectionSuggestion& pending) { return pending.id == id; });
    std::optional<QString> failure = write();
    if (failure)
        suggestions_ = std::move(before);
    else
        NotificationCenter::shared().post(Notification::correctionMemoryDidChange);
    return failure;
}

std::optional<QString> CorrectionMemoryStore::removeCorrection(const QUuid& id) {
    std::vector<LearnedCorrection> before = corrections_;
    std::erase_if(corrections_, [&](const LearnedCorrection& rule) { return rule.id == id; });
    std::optional<QString> failure = write();
    if (failure)
        corrections_ = std::move(before);
    else
        NotificationCenter::shared().post(Notification::correctionMemoryDidChange);
    return failure;
}

void CorrectionMemoryStore::save() {
    // Announced at once, also when the write fails later: it lives on in memory, and the user
    // hears once that it is not being saved.
    writer_->write(document(), [file = file_](const std::optional<QString>& failure) {
        if (failure) file->reportFailedSave(*failure);
    });
    NotificationCenter::shared().post(Notification::correctionMemoryDidChange);
}

std::optional<QString> CorrectionMemoryStore::write() {
    // The user's own change: its answer is awaited, after the learned suggestions queued before it.
    std::optional<QString> result;
    writer_->write(document(), [&result](const std::optional<QString>& failure) { result = failure; });
    writer_->waitForPendingWrites();
    return result;
}

QJsonDocument CorrectionMemoryStore::document() const {
    return QJsonDocument(QJsonObject{{QStringLiteral("corrections"), StoreJson::encodeArray(corrections_)},
                                     {QStringLiteral("suggestions"), StoreJson::encodeArray(suggestions_)}});
}

} // namespace tavo
