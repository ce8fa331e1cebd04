#pragma once

#include "core/AppContextSnapshot.h"

#include <QString>

#include <optional>

namespace tavo {

class ContextVocabularyStore;
class CorrectionMemoryStore;
class CustomDictionaryStore;
class VoiceSnippetStore;

// The one pass every recognised text takes before anything else sees it. The order is fixed:
// trim (an empty text ends there); the disfluency clean-up for the "Polished Speech" profile;
// a matching voice snippet replaces the whole utterance and ends the pass; the custom
// dictionary; the learned corrections (also for private targets); the context vocabulary,
// unless the target's policy forbids history; trim. The setting and the stores are read
// afresh at every call.
namespace TranscriptPostProcessor {

struct Stores {
    VoiceSnippetStore& snippets;
    CustomDictionaryStore& dictionary;
    CorrectionMemoryStore& corrections;
    ContextVocabularyStore& vocabulary;

    // The process-wide stores on their default files.
    static Stores shared();
};

// `context` is the dictation's target; absent for files and meeting chunks.
QString process(const QString& text, const std::optional<AppContextSnapshot>& context);
QString process(const QString& text, const std::optional<AppContextSnapshot>& context, const Stores& stores);

} // namespace TranscriptPostProcessor
} // namespace tavo
