#include "processing/VoiceSnippetStore.h"

#include "core/AppPaths.h"
#include "core/NotificationCenter.h"
#include "processing/LocalizedDates.h"
#include "processing/StoreJson.h"
#include "processing/UnicodeText.h"

#include <algorithm>

namespace tavo {

QJsonObject VoiceSnippet::toJson() const {
    return {{QStringLiteral("id"), StoreJson::uuidText(id)},
            {QStringLiteral("trigger"), trigger},
            {QStringLiteral("template"), templateText}};
}

std::optional<VoiceSnippet> VoiceSnippet::fromJson(const QJsonObject& object) {
    const auto id = StoreJson::uuid(object, QStringLiteral("id"));
    const auto trigger = StoreJson::string(object, QStringLiteral("trigger"));
    const auto templateText = StoreJson::string(object, QStringLiteral("template"));
    if (!id || !trigger || !templateText) return std::nullopt;
    return VoiceSnippet{*id, *trigger, *templateText};
}

QString VoiceSnippetStore::defaultFileURL() {
    return AppPaths::applicationSupportFile(QStringLiteral("snippets.json"));
}

VoiceSnippetStore& VoiceSnippetStore::shared() {
    static VoiceSnippetStore store;
    return store;
}

VoiceSnippetStore::VoiceSnippetStore(const std::optional<QString>& fileURL)
    : file_(fileURL.value_or(defaultFileURL())), snippets_(file_.load()) {}

std::optional<QString> VoiceSnippetStore::add(const QString& trigger, const QString& templateText) {
    const QString cleanTrigger = UnicodeText::trimmed(trigger);
    const QString cleanTemplate = UnicodeText::trimmed(templateText);
    if (cleanTrigger.isEmpty() || cleanTemplate.isEmpty()) return std::nullopt;
    std::vector<VoiceSnippet> before = snippets_;
    std::erase_if(snippets_, [&](const VoiceSnippet& snippet) {
        return UnicodeText::equalsIgnoringCase(snippet.trigger, cleanTrigger);
    });
    snippets_.push_back({QUuid::createUuid(), cleanTrigger, cleanTemplate});
    return sortAndSave(std::move(before));
}

std::optional<QString> VoiceSnippetStore::update(const QUuid& id, const QString& trigger, const QString& templateText) {
    const QString cleanTrigger = UnicodeText::trimmed(trigger);
    const QString cleanTemplate = UnicodeText::trimmed(templateText);
    if (cleanTrigger.isEmpty() || cleanTemplate.isEmpty()) return std::nullopt;
    const auto isThis = [&](const VoiceSnippet& snippet) { return snippet.id == id; };
    if (std::none_of(snippets_.begin(), snippets_.end(), isThis)) return std::nullopt;
    std::vector<VoiceSnippet> before = snippets_;
    std::erase_if(snippets_, [&](const VoiceSnippet& snippet) {
        return snippet.id != id && UnicodeText::equalsIgnoringCase(snippet.trigger, cleanTrigger);
    });
    for (VoiceSnippet& snippet : snippets_) {
        if (!isThis(snippet)) continue;
        snippet.trigger = cleanTrigger;
        snippet.templateText = cleanTemplate;
    }
    return sortAndSave(std::move(before));
}

std::optional<QString> VoiceSnippetStore::remove(const QUuid& id) {
    std::vector<VoiceSnippet> before = snippets_;
    std::erase_if(snippets_, [&](const VoiceSnippet& snippet) { return snippet.id == id; });
    return save(std::move(before));
}

std::optional<QString> VoiceSnippetStore::sortAndSave(std::vector<VoiceSnippet> before) {
    const UnicodeText::LocalizedCaseInsensitiveOrder order;
    std::stable_sort(snippets_.begin(), snippets_.end(),
                     [&](const VoiceSnippet& a, const VoiceSnippet& b) { return order(a.trigger, b.trigger); });
    return save(std::move(before));
}

std::optional<QString> VoiceSnippetStore::save(std::vector<VoiceSnippet> before) {
    // What the file holds is what dictation expands and the page lists.
    if (std::optional<QString> failure = file_.saveOrUndo(snippets_, std::move(before))) return failure;
    NotificationCenter::shared().post(Notification::voiceSnippetsDidChange);
    return std::nullopt;
}

QString VoiceSnippetStore::normalizedTrigger(const QString& text) {
    return UnicodeText::collapsedWhitespace(UnicodeText::trimmedWithPunctuation(text.toLower()));
}

std::optional<QString> VoiceSnippetStore::expansion(const QString& utterance) const {
    const QString spoken = normalizedTrigger(utterance);
    for (const VoiceSnippet& snippet : snippets_) {
        const QString trigger = normalizedTrigger(snippet.trigger);
        // A trigger of punctuation alone has no words to say; it must not expand silence.
        if (trigger.isEmpty()) continue;
        if (trigger == spoken || QStringLiteral("tavo ") + trigger == spoken) {
            const QDateTime now = clock_ ? clock_() : QDateTime::currentDateTime();
            const QString clipboard = clipboardReader_ ? clipboardReader_() : QString();
            return render(snippet.templateText, now, clipboard);
        }
    }
    return std::nullopt;
}

QString VoiceSnippetStore::render(const QString& templateText, const QDateTime& now, const QString& clipboard,
                                  const QLocale& locale) {
    const QDateTime local = now.toLocalTime();
    QString result = templateText;
    result.replace(QStringLiteral("{{date}}"), LocalizedDates::mediumDate(local.date(), locale));
    result.replace(QStringLiteral("{{time}}"), LocalizedDates::shortTime(local.time(), locale));
    result.replace(QStringLiteral("{{clipboard}}"), clipboard);
    return result;
}

} // namespace tavo
