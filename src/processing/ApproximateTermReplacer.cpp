#include "processing/ApproximateTermReplacer.h"

#include "processing/UnicodeText.h"

#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>

namespace tavo::ApproximateTermReplacer {
namespace {

constexpr qsizetype minimumWordLength = 5;

// Everyday words that would otherwise pull ordinary prose towards the vocabulary. All have
// four to six letters.
bool isCommonWord(const QString& lowercase) {
    static constexpr std::array<QStringView, 27> words{
        u"about", u"after",  u"again", u"could", u"first", u"from",  u"have",  u"just",  u"more",
        u"other", u"should", u"some",  u"than",  u"that",  u"their", u"there", u"these", u"they",
        u"this",  u"very",   u"what",  u"when",  u"where", u"which", u"with",  u"would", u"your"};
    if (lowercase.size() > 6) return false;
    return std::find(words.begin(), words.end(), QStringView(lowercase)) != words.end();
}

bool isWordCharacter(char32_t c) {
    if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
    return QChar::isLetter(c) || QChar::isNumber(c);
}

// Letters, combining marks, apostrophes (’ and ') and hyphens.
bool isTokenCharacter(char32_t c) {
    return c == U'\u2019' || c == U'\'' || c == U'-' || QChar::isLetter(c) || UnicodeText::isMark(c);
}

// Calls `visit` with every maximal run of letters and numbers (with the marks that belong to them).
template <class Visit> void forEachWord(const QString& term, Visit visit) {
    qsizetype start = -1;
    for (qsizetype i = 0; i < term.size();) {
        qsizetype length = 0;
        const char32_t c = UnicodeText::codePointAt(term, i, &length);
        const bool inWord = isWordCharacter(c) || (start >= 0 && UnicodeText::isMark(c));
        if (inWord && start < 0) start = i;
        if (!inWord && start >= 0) {
            visit(QStringView(term).mid(start, i - start));
            start = -1;
        }
        i += length;
    }
    if (start >= 0) visit(QStringView(term).mid(start));
}

struct Token {
    qsizetype start;
    qsizetype length;
};

std::vector<Token> tokens(const QString& text) {
    std::vector<Token> result;
    qsizetype start = -1;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype length = 0;
        const bool inToken = isTokenCharacter(UnicodeText::codePointAt(text, i, &length));
        if (inToken && start < 0) start = i;
        if (!inToken && start >= 0) {
            result.push_back({start, i - start});
            start = -1;
        }
        i += length;
    }
    if (start >= 0) result.push_back({start, text.size() - start});
    return result;
}

bool isAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80 && c != u'\r'; });
}

// One bit for each character of a folded ASCII word (lower-case letters and digits get bits of
// their own). A character of one word that the other lacks costs at least one edit, so the
// larger count of such bits either way is a lower bound of the edit distance.
quint64 characterBits(QStringView folded) {
    quint64 bits = 0;
    for (QChar c : folded) {
        const char16_t u = c.unicode();
        bits |= quint64(1) << (u >= 96 ? u - 64 : u % 32);
    }
    return bits;
}

int distanceLowerBound(quint64 a, quint64 b) { return std::max(std::popcount(a & ~b), std::popcount(b & ~a)); }

template <class Sequence> int distance(const Sequence& a, const Sequence& b) {
    const qsizetype n = static_cast<qsizetype>(b.size());
    QVarLengthArray<int, 96> previous(n + 1);
    QVarLengthArray<int, 96> current(n + 1);
    for (qsizetype j = 0; j <= n; ++j)
        previous[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= static_cast<qsizetype>(a.size()); ++i) {
        current[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= n; ++j) {
            const int substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        std::swap(previous, current);
    }
    return previous[n];
}

// Distance between two folded (already canonical) texts.
int foldedDistance(const QString& a, const QString& b) {
    if (isAscii(a) && isAscii(b)) return distance(QStringView(a), QStringView(b));
    return distance(UnicodeText::graphemes(a), UnicodeText::graphemes(b));
}

} // namespace

Vocabulary::Vocabulary(const QStringList& terms) {
    // Views into `terms`, which outlive the loop.
    QSet<QStringView> seen;
    seen.reserve(terms.size());
    for (const QString& term : terms) {
        forEachWord(term, [&](QStringView word) {
            if (word.size() < minimumWordLength || UnicodeText::graphemeCount(word) < minimumWordLength) return;
            if (seen.contains(word)) return;
            seen.insert(word);
            // A one-word term shares its text instead of copying it.
            QString value = word.size() == term.size() ? term : word.toString();
            const bool ascii = isAscii(word);
            QString normalized = UnicodeText::folded(value);
            // For ASCII the folded form is the lower-case form; every common word is ASCII.
            if (isCommonWord(ascii ? normalized : value.toLower())) return;
            if (normalized.isEmpty()) return;
            const qsizetype count = ascii ? normalized.size() : UnicodeText::graphemeCount(normalized);
            const quint64 bits = ascii ? characterBits(normalized) : 0;
            std::vector<Candidate>& bucket = bucketFor(UnicodeText::firstGrapheme(normalized));
            bucket.push_back({std::move(value), std::move(normalized), count, ascii, bits});
        });
    }
}

std::vector<Candidate>& Vocabulary::bucketFor(QStringView firstCharacter) {
    qsizetype length = 0;
    const char32_t c = UnicodeText::codePointAt(firstCharacter, 0, &length);
    if (length == firstCharacter.size()) return buckets_[c];
    return longBuckets_[firstCharacter.toString()];
}

const std::vector<Candidate>* Vocabulary::bucket(QStringView firstCharacter) const {
    if (firstCharacter.isEmpty()) return nullptr;
    qsizetype length = 0;
    const char32_t c = UnicodeText::codePointAt(firstCharacter, 0, &length);
    if (length == firstCharacter.size()) {
        const auto found = buckets_.constFind(c);
        return found == buckets_.constEnd() ? nullptr : &found.value();
    }
    const auto found = longBuckets_.constFind(firstCharacter.toString());
    return found == longBuckets_.constEnd() ? nullptr : &found.value();
}

QString apply(const QStringList& terms, const QString& text) {
    if (terms.isEmpty()) return text;
    return apply(Vocabulary(terms), text);
}

QString apply(const Vocabulary& vocabulary, const QString& text) {
    if (vocabulary.isEmpty()) return text;
    struct Replacement {
        Token token;
        const QString* value;
    };
    std::vector<Replacement> replacements;
    for (const Token& token : tokens(text)) {
        const QStringView written = QStringView(text).mid(token.start, token.length);
        const QString folded = UnicodeText::folded(written.toString());
        if (folded.isEmpty()) continue;
        const std::vector<Candidate>* bucket = vocabulary.bucket(UnicodeText::firstGrapheme(folded));
        if (!bucket) continue;
        const bool ascii = isAscii(folded);
        const qsizetype count = ascii ? folded.size() : UnicodeText::graphemeCount(folded);
        const quint64 bits = ascii ? characterBits(folded) : 0;
        const bool capitalised = written[0].unicode() < 0x80
                                     ? written[0].isUpper()
                                     : UnicodeText::isUppercase(UnicodeText::firstGrapheme(written));
        const Candidate* best = nullptr;
        int bestDistance = INT_MAX;
        bool ambiguous = false;
        bool isVocabularyWord = false;
        for (const Candidate& candidate : *bucket) {
            // A word that already is a vocabulary word stays as it is, even when another
            // vocabulary word lies within reach (two surnames one letter apart).
            if (candidate.normalized == folded) {
                isVocabularyWord = true;
                break;
            }
            if (std::abs(count - candidate.count) > 2) continue;
            if (candidate.count <= 6 && !capitalised) continue;
            const int limit = candidate.count <= 8 ? 1 : 2;
            if (ascii && candidate.isAscii && distanceLowerBound(bits, candidate.characters) > limit) continue;
            const int d = foldedDistance(folded, candidate.normalized);
            if (d > limit) continue;
            if (d < bestDistance) {
                best = &candidate;
                bestDistance = d;
                ambiguous = false;
            } else if (d == bestDistance && candidate.normalized != best->normalized) {
                ambiguous = true;
            }
        }
        if (best && !ambiguous && !isVocabularyWord) replacements.push_back({token, &best->value});
    }
    if (replacements.empty()) return text;
    QString result;
    result.reserve(text.size() + 16);
    qsizetype copied = 0;
    for (const Replacement& replacement : replacements) {
        result.append(QStringView(text).mid(copied, replacement.token.start - copied));
        result.append(*replacement.value);
        copied = replacement.token.start + replacement.token.length;
    }
    result.append(QStringView(text).mid(copied));
    return result;
}

int levenshtein(const QString& a, const QString& b) {
    if (isAscii(a) && isAscii(b)) return distance(QStringView(a), QStringView(b));
    const QString left = a.normalized(QString::NormalizationForm_C);
    const QString right = b.normalized(QString::NormalizationForm_C);
    return distance(UnicodeText::graphemes(left), UnicodeText::graphemes(right));
}

} // namespace tavo::ApproximateTermReplacer
