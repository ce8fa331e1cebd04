/*
 * Keeps the user's snippets sorted by trigger, saves them through a queue of edits and expands an
 * utterance that matches a trigger. The Later methods check their input and pass an edit of the
 * list to change, which announces a successful write and then reports to the caller. The plain
 * add, update and remove run the same methods and block until the writes are settled. Expansion
 * reads the current list, compares normalized texts and fills in the template's placeholders.
 */
#include "processing/VoiceSnippetStore.h"

#include "core/AppPaths.h"
#include "core/NotificationCenter.h"
#include "core/ProcessEnd.h"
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

// Both statics are initialised once, on the first call and in this order. The comma expression
// turns the registration into an initialiser, so later calls do not register the handler again.
VoiceSnippetStore& VoiceSnippetStore::shared() {
    static VoiceSnippetStore store;
    // The application ends without destructors: the last writes are made then.
    static const bool finishedAtEnd = (ProcessEnd::finishAtProcessEnd([] { store.waitForPendingWrites(); }), true);
    (void)finishedAtEnd;
    return store;
}

// The initialiser of edits_ passes file_ on and loads through it, so file_ must be declared before
// edits_ in the class. When the load yields nothing, the store starts with an empty list.
VoiceSnippetStore::VoiceSnippetStore(const std::optional<QString>& fileURL)
    : file_(std::make_shared<JsonStoreFile>(fileURL.value_or(defaultFileURL()))),
      edits_(
          file_, QStringLiteral("tavo.snippets"),
          [](const Snippets& snippets) { return QJsonDocument(StoreJson::encodeArray(snippets)); },
          file_
              ->load<Snippets>([](const QJsonDocument& document) {
                  return StoreJson::decodeArray<VoiceSnippet>(StoreJson::root(document), VoiceSnippet::fromJson);
              })
              .value_or(Snippets{})) {}

namespace {

// Triggers that collate as equal keep the order they had, since the sort is stable.
void sortByTrigger(std::vector<VoiceSnippet>& snippets) {
    const UnicodeText::LocalizedCaseInsensitiveOrder order;
    std::stable_sort(snippets.begin(), snippets.end(),
                     [&](const VoiceSnippet& a, const VoiceSnippet& b) { return order(a.trigger, b.trigger); });
}

} // namespace

void VoiceSnippetStore::addLater(const QString& trigger, const QString& templateText, Done done) {
    const QString cleanTrigger = UnicodeText::trimmed(trigger);
    const QString cleanTemplate = UnicodeText::trimmed(templateText);
    if (cleanTrigger.isEmpty() || cleanTemplate.isEmpty()) {
        // Blank input changes nothing and is not reported as a failure; done runs before this
        // function returns.
        if (done) done(std::nullopt);
        return;
    }
    // Made here, once: the change may be applied more than once before it is kept.
    const VoiceSnippet added{QUuid::createUuid(), cleanTrigger, cleanTemplate};
    change(
        [added](Snippets& snippets) {
            // A new snippet replaces one whose trigger differs only in case: adding "Sign" drops
            // "sign" along with its id.
            std::erase_if(snippets, [&](const VoiceSnippet& snippet) {
                return UnicodeText::equalsIgnoringCase(snippet.trigger, added.trigger);
            });
            snippets.push_back(added);
            sortByTrigger(snippets);
        },
        std::move(done));
}

void VoiceSnippetStore::updateLater(const QUuid& id, const QString& trigger, const QString& templateText, Done done) {
    const QString cleanTrigger = UnicodeText::trimmed(trigger);
    const QString cleanTemplate = UnicodeText::trimmed(templateText);
    const auto isThis = [id](const VoiceSnippet& snippet) { return snippet.id == id; };
    // An id that is not in the current list ends here, without queuing a write.
    if (cleanTrigger.isEmpty() || cleanTemplate.isEmpty() ||
        std::none_of(snippets().begin(), snippets().end(), isThis)) {
        if (done) done(std::nullopt);
        return;
    }
    change(
        [id, cleanTrigger, cleanTemplate, isThis](Snippets& snippets) {
            // Checked again on the list being edited, because an earlier edit may have removed the
            // snippet since. Without this, the erase below could drop another snippet with the
            // same trigger while nothing took its place.
            if (std::none_of(snippets.begin(), snippets.end(), isThis)) return;
            // The snippet's own id is exempt, so an update that changes only the template or the
            // case of the trigger does not erase it.
            std::erase_if(snippets, [&](const VoiceSnippet& snippet) {
                return snippet.id != id && UnicodeText::equalsIgnoringCase(snippet.trigger, cleanTrigger);
            });
            for (VoiceSnippet& snippet : snippets) {
                if (!isThis(snippet)) continue;
                snippet.trigger = cleanTrigger;
                snippet.templateText = cleanTemplate;
            }
            sortByTrigger(snippets);
        },
        std::move(done));
}

// An unknown id erases nothing but still goes through change, unlike in updateLater.
void VoiceSnippetStore::removeLater(const QUuid& id, Done done) {
    change(
        [id](Snippets& snippets) {
            std::erase_if(snippets, [&](const VoiceSnippet& snippet) { return snippet.id == id; });
        },
        std::move(done));
}

std::optional<QString> VoiceSnippetStore::add(const QString& trigger, const QString& templateText) {
    return waitFor([&](Done done) { addLater(trigger, templateText, std::move(done)); });
}

std::optional<QString> VoiceSnippetStore::update(const QUuid& id, const QString& trigger, const QString& templateText) {
    return waitFor([&](Done done) { updateLater(id, trigger, templateText, std::move(done)); });
}

std::optional<QString> VoiceSnippetStore::remove(const QUuid& id) {
    return waitFor([&](Done done) { removeLater(id, std::move(done)); });
}

void VoiceSnippetStore::change(QueuedStoreEdits<Snippets>::Edit edit, Done done) {
    // What the file holds is what dictation expands and the page lists.
    edits_.changeWhenWritten(std::move(edit), [done = std::move(done)](const std::optional<QString>& failure) {
        // The notification goes out before done is called, and not at all after a failure.
        if (!failure) NotificationCenter::shared().post(Notification::voiceSnippetsDidChange);
        if (done) done(failure);
    });
}

// The callback writes to a local by reference, so it must have run before waitForPendingWrites
// returns; for input refused at once it already has. An empty result therefore means written or
// nothing to do. Inside this function, change is the parameter, not the member function.
std::optional<QString> VoiceSnippetStore::waitFor(const std::function<void(Done)>& change) {
    std::optional<QString> result;
    change([&result](const std::optional<QString>& failure) { result = failure; });
    waitForPendingWrites();
    return result;
}

// Punctuation goes only from the ends, so "  Sign-off   Text! " becomes "sign-off text" with its
// hyphen kept.
QString VoiceSnippetStore::normalizedTrigger(const QString& text) {
    return UnicodeText::collapsedWhitespace(UnicodeText::trimmedWithPunctuation(text.toLower()));
}

std::optional<QString> VoiceSnippetStore::expansion(const QString& utterance) const {
    const QString spoken = normalizedTrigger(utterance);
    // The first match in list order wins. Triggers that differ only in outer punctuation, such as
    // "sign off" and "sign off!", can both be stored but are the same here.
    for (const VoiceSnippet& snippet : snippets()) {
        const QString trigger = normalizedTrigger(snippet.trigger);
        // A trigger of punctuation alone has no words to say; it must not expand silence.
        if (trigger.isEmpty()) continue;
        // The whole utterance must be the trigger, with or without the leading word: "Tavo sign
        // off." matches "sign off", "please sign off" does not.
        if (trigger == spoken || QStringLiteral("tavo ") + trigger == spoken) {
            // The clock and the clipboard are read only after a match, so other dictation does not
            // touch the clipboard.
            const QDateTime now = clock_ ? clock_() : QDateTime::currentDateTime();
            const QString clipboard = clipboardReader_ ? clipboardReader_() : QString();
            return render(snippet.templateText, now, clipboard);
        }
    }
    return std::nullopt;
}

QString VoiceSnippetStore::render(const QString& templateText, const QDateTime& now, const QString& clipboard,
                                  const QLocale& locale) {
    // An instant given in UTC may fall on another local day: 23:30 UTC is 01:30 the next day at
    // UTC+2.
    const QDateTime local = now.toLocalTime();
    QString result = templateText;
    result.replace(QStringLiteral("{{date}}"), LocalizedDates::mediumDate(local.date(), locale));
    result.replace(QStringLiteral("{{time}}"), LocalizedDates::shortTime(local.time(), locale));
    // The clipboard goes in last, so a "{{date}}" inside the copied text stays as it is instead of
    // being filled in.
    result.replace(QStringLiteral("{{clipboard}}"), clipboard);
    return result;
}

} // namespace tavo
