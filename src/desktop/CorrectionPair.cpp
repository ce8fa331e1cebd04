/*
 * Reduces two values of a text field to one changed stretch, then widens that stretch to the words
 * around it. The comparison goes by graphemes, so an accent is not split from its letter, while
 * the resulting offsets count UTF-16 units as QString does. extract() needs the TextChange
 * computed from the same two values, because it looks up words at that change's locations.
 */
#include "desktop/CorrectionPair.h"

#include "processing/UnicodeText.h"

#include <QRegularExpression>

#include <numeric>
#include <vector>

namespace tavo {
namespace {

// The plain comparison settles identical text without normalising. Otherwise a composed é equals
// an e followed by a combining accent.
bool sameCharacter(QStringView a, QStringView b) {
    return a == b || a.toString().normalized(QString::NormalizationForm_C) ==
                         b.toString().normalized(QString::NormalizationForm_C);
}

qsizetype unitsOf(const std::vector<QStringView>& characters, std::size_t from, std::size_t to) {
    return std::accumulate(characters.begin() + static_cast<std::ptrdiff_t>(from),
                           characters.begin() + static_cast<std::ptrdiff_t>(to), qsizetype{0},
                           [](qsizetype sum, QStringView c) { return sum + c.size(); });
}

bool hasLetter(const QString& text) {
    for (qsizetype i = 0; i < text.size();) {
        qsizetype length = 1;
        const char32_t c = UnicodeText::codePointAt(text, i, &length);
        if (QChar::isLetter(c) || UnicodeText::isMark(c)) return true;
        i += length;
    }
    return false;
}

} // namespace

TextChange TextChange::between(const QString& oldValue, const QString& newValue) {
    const auto oldCharacters = UnicodeText::graphemes(oldValue);
    const auto newCharacters = UnicodeText::graphemes(newValue);
    const std::size_t oldCount = oldCharacters.size();
    const std::size_t newCount = newCharacters.size();

    std::size_t prefix = 0;
    while (prefix < oldCount && prefix < newCount && sameCharacter(oldCharacters[prefix], newCharacters[prefix])) {
        ++prefix;
    }
    std::size_t suffix = 0;
    // The suffix may not reach into the prefix, or a repeated character would be counted twice.
    // From "aa" to "aaa" the prefix takes 2 and the suffix 0, which leaves one "a" inserted at 2.
    while (suffix < oldCount - prefix && suffix < newCount - prefix &&
           sameCharacter(oldCharacters[oldCount - 1 - suffix], newCharacters[newCount - 1 - suffix])) {
        ++suffix;
    }
    TextChange change;
    const qsizetype location = unitsOf(oldCharacters, 0, prefix);
    change.oldText = oldValue.mid(location, unitsOf(oldCharacters, prefix, oldCount - suffix));
    change.newText = newValue.mid(unitsOf(newCharacters, 0, prefix), unitsOf(newCharacters, prefix, newCount - suffix));
    change.oldRange = TextRange{location, change.oldText.size()};
    change.newRange = TextRange{location, change.newText.size()};
    return change;
}

std::optional<QString> CorrectionPair::word(std::int64_t location, const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("[\\p{L}\\p{M}\\x{2019}'-]+"));
    if (!pattern.isValid()) return std::nullopt;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        // Both ends are inclusive, so a location just after a word still finds it. In "cat dog", 3
        // gives "cat" and 4 gives "dog".
        if (match.capturedStart() <= location && location <= match.capturedEnd()) return match.captured();
    }
    return std::nullopt;
}

std::optional<CorrectionPair> CorrectionPair::extract(const QString& insertedText, const QString& oldValue,
                                                      const QString& newValue, const TextChange& change) {
    // The changed stretch is often just part of a word. From "teh cat" to "the cat" it is "eh"
    // against "he" at 1, and the lookup widens this to "teh" and "the". Where no word touches the
    // location, the changed text itself is used.
    const QString heard =
        UnicodeText::trimmedWithPunctuation(word(change.oldRange.location, oldValue).value_or(change.oldText));
    const QString replacement =
        UnicodeText::trimmedWithPunctuation(word(change.newRange.location, newValue).value_or(change.newText));
    for (const QString& side : {heard, replacement}) {
        if (side.isEmpty() || UnicodeText::graphemeCount(side) > maximumWordLength || !hasLetter(side)) {
            return std::nullopt;
        }
    }
    // This is a substring test, not a whole-word one: "Cat" passes when "concatenate" was pasted.
    if (!insertedText.contains(heard, Qt::CaseInsensitive)) return std::nullopt;
    return CorrectionPair{heard, replacement};
}

} // namespace tavo
