/*
 * Passes one text through the settings-dependent clean-up and the stores, each step working on the
 * result of the one before. Reordering the steps therefore changes what later ones get to match:
 * the corrections see the dictionary's output, not the recognised words.
 */
#include "processing/TranscriptPostProcessor.h"

#include "core/Settings.h"
#include "processing/ContextVocabularyStore.h"
#include "processing/CorrectionMemoryStore.h"
#include "processing/CustomDictionaryStore.h"
#include "processing/DisfluencyProcessor.h"
#include "processing/UnicodeText.h"
#include "processing/VoiceSnippetStore.h"

namespace tavo::TranscriptPostProcessor {

Stores Stores::shared() {
    return {VoiceSnippetStore::shared(), CustomDictionaryStore::shared(), CorrectionMemoryStore::shared(),
            ContextVocabularyStore::shared()};
}

QString process(const QString& text, const std::optional<AppContextSnapshot>& context) {
    return process(text, context, Stores::shared());
}

QString process(const QString& text, const std::optional<AppContextSnapshot>& context, const Stores& stores) {
    QString result = UnicodeText::trimmed(text);
    // Text of nothing but white space ends here, before any setting or store is consulted.
    if (result.isEmpty()) return result;

    if (Settings::speechProfile() == SpeechProfile::disfluencyAssist) result = DisfluencyProcessor::clean(result);

    // A snippet stands for the whole utterance and is inserted exactly as rendered.
    if (std::optional<QString> expansion = stores.snippets.expansion(result)) return *expansion;

    result = stores.dictionary.apply(result);
    // Without a context the corrections and the vocabulary still run, just with no application
    // named.
    const std::optional<QString> bundleIdentifier = context ? context->bundleIdentifier : std::nullopt;
    result = stores.corrections.apply(result, bundleIdentifier);
    // Only the vocabulary is skipped; a missing context does not count as private.
    if (context && !context->privacyPolicy().allowsHistory) return UnicodeText::trimmed(result);
    result = stores.vocabulary.apply(result, bundleIdentifier);
    return UnicodeText::trimmed(result);
}

} // namespace tavo::TranscriptPostProcessor
