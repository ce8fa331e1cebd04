#pragma once

#include <QSet>
#include <QString>

namespace tavo::TranscriptSimilarity {

// The lower-cased runs of letters and numbers of the text, each once.
QSet<QString> words(const QString& text);

// The share of words the two texts have in common (shared words over all distinct words):
// 1 for equal word sets, also when both have none. Case, punctuation, order and repetition
// do not count.
double score(const QString& a, const QString& b);

} // namespace tavo::TranscriptSimilarity
