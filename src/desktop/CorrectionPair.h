#pragma once

#include "platform/FocusedTextAccess.h"

#include <QString>

#include <optional>

namespace tavo {

// The difference between two values of a text field: one changed stretch, found by the common
// prefix and suffix of user-perceived characters (canonically equivalent ones are equal).
// Ranges in UTF-16 units; both start at the same place.
struct TextChange {
    TextRange oldRange;
    TextRange newRange;
    QString oldText;
    QString newText;

    static TextChange between(const QString& oldValue, const QString& newValue);
    friend bool operator==(const TextChange&, const TextChange&) = default;
};

// A correction the user made to a dictated word: the word as heard and as corrected.
struct CorrectionPair {
    QString heard;
    QString replacement;

    // The word (letters, marks, apostrophes, hyphens) of `text` that contains or ends at `location`.
    static std::optional<QString> word(std::int64_t location, const QString& text);
    // The pair behind an edit of pasted text; nothing when either word is empty, longer than 80
    // characters or without a letter, or when the heard word is not part of the pasted text.
    static std::optional<CorrectionPair> extract(const QString& insertedText, const QString& oldValue,
                                                 const QString& newValue, const TextChange& change);

    static constexpr qsizetype maximumWordLength = 80;
    friend bool operator==(const CorrectionPair&, const CorrectionPair&) = default;
};

} // namespace tavo
