/*
 * Compares two texts as word sets, dividing the size of their intersection by that of their union.
 */
#include "processing/TranscriptSimilarity.h"

#include "processing/UnicodeText.h"

namespace tavo::TranscriptSimilarity {

QSet<QString> words(const QString& text) {
    const QString lower = text.toLower();
    QSet<QString> result;
    for (QStringView run : UnicodeText::letterOrNumberRuns(lower))
        result.insert(run.toString());
    return result;
}

double score(const QString& a, const QString& b) {
    const QSet<QString> first = words(a);
    const QSet<QString> second = words(b);
    // Two empty sets would otherwise divide zero by zero.
    if (first.isEmpty() && second.isEmpty()) return 1.0;
    qsizetype shared = 0;
    for (const QString& word : first)
        shared += second.contains(word) ? 1 : 0;
    // Shared words are counted in both sizes, so one count comes off: "a b c" and "b c d" give 3 +
    // 3 - 2 = 4, a score of 0.5.
    const qsizetype either = first.size() + second.size() - shared;
    return static_cast<double>(shared) / static_cast<double>(either);
}

} // namespace tavo::TranscriptSimilarity
