#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace tavo::ApproximateTermReplacer {

// A usable vocabulary word: as spelled in its term, folded, and the folded length in characters.
struct Candidate {
    QString value;
    QString normalized;
    qsizetype count = 0;
    // Whether the folded form is ASCII, and which characters and pairs of neighbouring
    // characters occur in it (see the source), to rule out distant words cheaply.
    bool isAscii = false;
    quint64 characters = 0;
    quint64 pairs = 0;
};

// The candidates of a list of terms, bucketed by the first character of their folded form and
// ordered by length within a bucket: every word of five or more characters that is not an
// everyday English word.
class Vocabulary {
public:
    explicit Vocabulary(const QStringList& terms);

    bool isEmpty() const { return buckets_.isEmpty() && longBuckets_.isEmpty(); }
    // The candidates that begin with this folded character, shortest first; nothing when there
    // are none.
    const std::vector<Candidate>* bucket(QStringView firstCharacter) const;

private:
    std::vector<Candidate>& bucketFor(QStringView firstCharacter);

    // Characters of one code point, and the rare ones of several (emoji sequences).
    QHash<char32_t, std::vector<Candidate>> buckets_;
    QHash<QString, std::vector<Candidate>> longBuckets_;
};

// Words of the text that are one or two letters off a vocabulary word, replaced by its spelling.
// A word is only replaced when the first letter matches, the length is close, the distance is
// within the limit (1 up to 8 characters, 2 from 9), short vocabulary words (up to 6 characters)
// only replace capitalised words, no two different vocabulary words are equally close, and the
// word is not itself a vocabulary word. The input itself when nothing is replaced.
QString apply(const QStringList& terms, const QString& text);
QString apply(const Vocabulary& vocabulary, const QString& text);

// Edit distance in user-perceived characters; canonically equivalent characters are equal.
int levenshtein(const QString& a, const QString& b);

} // namespace tavo::ApproximateTermReplacer
