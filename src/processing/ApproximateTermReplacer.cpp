#include "processing/ApproximateTermReplacer.h"

#include "processing/UnicodeText.h"

#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <climits>
#include <limits>
#include <optional>
#include <span>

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

// The bit of one character: lower-case letters and digits have their own, others share by a hash.
quint64 bitOf(char32_t c) {
    if (c < 0x80) return quint64(1) << (c >= 96 ? c - 64 : c % 32);
    return quint64(1) << ((c * 0x9E3779B9u) >> 26);
}

char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; }

using AsciiFold = QVarLengthArray<char16_t, 32>;

// The folded form of a word made of ASCII and accented Latin letters (a letter with canonical
// marks, as in "Björklund"), found without normalising: exactly what UnicodeText::folded gives
// such a word. False for any other word, which takes the full road.
bool foldsToAscii(QStringView word, AsciiFold& folded) {
    // For U+00C0 to U+017F: the lower-case ASCII letter that remains once the marks are gone.
    static const std::array<char16_t, 0x180 - 0xC0> latin = [] {
        std::array<char16_t, 0x180 - 0xC0> table{};
        for (char16_t c = 0xC0; c < 0x180; ++c) {
            const QString parts = QChar::decomposition(c);
            if (QChar::decompositionTag(c) != QChar::Canonical || parts.isEmpty()) continue;
            if (parts[0].unicode() >= 0x80 || !parts[0].isLetter()) continue;
            if (!std::all_of(parts.begin() + 1, parts.end(), [](QChar m) { return UnicodeText::isMark(m.unicode()); }))
                continue;
            table[c - 0xC0] = lowerAscii(parts[0].unicode());
        }
        return table;
    }();
    folded.clear();
    for (QChar c : word) {
        const char16_t u = c.unicode();
        if (u < 0x80 && u != u'\r') {
            folded.append(lowerAscii(u));
        } else if (u >= 0xC0 && u < 0x180 && latin[u - 0xC0] != 0) {
            folded.append(latin[u - 0xC0]);
        } else {
            return false;
        }
    }
    return true;
}

// Which characters, and which pairs of neighbouring characters, occur in a folded word, one bit
// each (pairs share bits by a hash). One edit removes at most one character and at most two
// pairs of a word, so a word with more than `limit` characters, or more than twice `limit`
// pairs, that the other lacks is farther than `limit`: a cheap test before the distance.
struct Fingerprint {
    quint64 characters = 0;
    quint64 pairs = 0;

    friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
};

// `characters` yields the characters of a word, one char32_t each, then 0.
template <class Characters> Fingerprint fingerprintFrom(Characters characters) {
    Fingerprint fingerprint;
    char32_t previous = 0;
    bool first = true;
    while (const char32_t character = characters()) {
        fingerprint.characters |= bitOf(character);
        if (!first) fingerprint.pairs |= quint64(1) << (((previous * 31u + character) * 0x9E3779B9u) >> 26);
        previous = character;
        first = false;
    }
    return fingerprint;
}

Fingerprint fingerprintOf(const AsciiFold& folded) {
    qsizetype i = 0;
    return fingerprintFrom([&]() -> char32_t { return i < folded.size() ? folded[i++] : 0; });
}

Fingerprint fingerprintOf(const QString& folded, bool ascii) {
    if (ascii) {
        qsizetype i = 0;
        return fingerprintFrom([&]() -> char32_t { return i < folded.size() ? folded[i++].unicode() : 0; });
    }
    // A character of several code points stands as the hash of its text (never 0).
    const std::vector<QStringView> characters = UnicodeText::graphemes(folded);
    std::size_t i = 0;
    return fingerprintFrom([&]() -> char32_t {
        if (i == characters.size()) return 0;
        const QStringView character = characters[i++];
        qsizetype length = 0;
        const char32_t first = UnicodeText::codePointAt(character, 0, &length);
        return length == character.size() ? first : char32_t(qHash(character)) | 0x80000000u;
    });
}

Fingerprint fingerprintOf(const Candidate& candidate) { return {candidate.characters, candidate.pairs}; }

// Whether more than `limit` (at most 4) bits are set, without counting them all.
[[gnu::always_inline]] inline bool hasMoreBitsThan(quint64 bits, int limit) {
    for (int i = 0; i < limit && bits; ++i)
        bits &= bits - 1;
    return bits != 0;
}

// Called for most pairs of words: kept inline.
[[gnu::always_inline]] inline bool isFartherThan(const Fingerprint& a, const Fingerprint& b, int limit) {
    return hasMoreBitsThan(a.characters & ~b.characters, limit) ||
           hasMoreBitsThan(b.characters & ~a.characters, limit) || hasMoreBitsThan(a.pairs & ~b.pairs, 2 * limit) ||
           hasMoreBitsThan(b.pairs & ~a.pairs, 2 * limit);
}

template <class Sequence> int distance(const Sequence& a, const Sequence& b) {
    const qsizetype n = static_cast<qsizetype>(b.size());
    QVarLengthArray<int, 96> rows(2 * (n + 1));
    int* previous = rows.data();
    int* current = previous + n + 1;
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

// The edit distance when it is at most `limit`, else limit + 1: only the band of the table
// within `limit` of its diagonal is filled, and a row beyond the limit ends the work.
template <class Sequence> int boundedDistance(const Sequence& a, const Sequence& b, int limit) {
    const qsizetype n = static_cast<qsizetype>(a.size());
    const qsizetype m = static_cast<qsizetype>(b.size());
    const int beyond = limit + 1;
    if (std::abs(n - m) > limit) return beyond;
    QVarLengthArray<int, 96> rows(2 * (m + 1));
    int* previous = rows.data();
    int* current = previous + m + 1;
    for (qsizetype j = 0; j <= m; ++j)
        previous[j] = j <= limit ? static_cast<int>(j) : beyond;
    for (qsizetype i = 1; i <= n; ++i) {
        const qsizetype from = std::max<qsizetype>(1, i - limit);
        const qsizetype to = std::min<qsizetype>(m, i + limit);
        current[0] = i <= limit ? static_cast<int>(i) : beyond;
        current[from - 1] = from == 1 ? current[0] : beyond;
        int best = current[from - 1];
        for (qsizetype j = from; j <= to; ++j) {
            const int substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution, beyond});
            best = std::min(best, current[j]);
        }
        if (to < m) current[to + 1] = beyond;
        if (best > limit) return beyond;
        std::swap(previous, current);
    }
    return std::min(previous[m], beyond);
}

// Distance between two folded (already canonical) texts, when within `limit`; else limit + 1.
int foldedDistance(const QString& a, const QString& b, int limit) {
    if (isAscii(a) && isAscii(b)) return boundedDistance(QStringView(a), QStringView(b), limit);
    return boundedDistance(UnicodeText::graphemes(a), UnicodeText::graphemes(b), limit);
}

// The candidate of one word of `term`, unless the word is too short or too common.
std::optional<Candidate> candidateOf(QStringView word, const QString& term) {
    // Every character of a word that folds the quick way is one character.
    AsciiFold quick;
    const bool quickly = foldsToAscii(word, quick);
    if (word.size() < minimumWordLength || (!quickly && UnicodeText::graphemeCount(word) < minimumWordLength))
        return std::nullopt;
    // A one-word term shares its text instead of copying it.
    QString value = word.size() == term.size() ? term : word.toString();
    QString normalized =
        quickly ? QString(reinterpret_cast<const QChar*>(quick.constData()), quick.size()) : UnicodeText::folded(value);
    // Every common word is ASCII: for an ASCII word the folded form is the lower-case form, and
    // a word with any other character is no common word.
    if (isAscii(word) && isCommonWord(normalized)) return std::nullopt;
    if (normalized.isEmpty()) return std::nullopt;
    // Accented words mostly fold to ASCII: they take the quick road from here on.
    const bool ascii = isAscii(normalized);
    const qsizetype count = ascii ? normalized.size() : UnicodeText::graphemeCount(normalized);
    const Fingerprint fingerprint = fingerprintOf(normalized, ascii);
    return Candidate{std::move(value), std::move(normalized), count, ascii, fingerprint.characters, fingerprint.pairs};
}

// Whether a candidate could matter at all to a word of the text: be that very word, or pass
// every test before the distance.
[[gnu::always_inline]] inline bool mightMeet(qsizetype count, const Fingerprint& fingerprint, bool capitalised,
                                             qsizetype candidateCount, const Fingerprint& candidate) {
    if (candidateCount == count && candidate == fingerprint) return true;
    if (std::abs(count - candidateCount) > 2 || (candidateCount <= 6 && !capitalised)) return false;
    return !isFartherThan(fingerprint, candidate, candidateCount <= 8 ? 1 : 2);
}

// One word of the text and the search for its vocabulary word.
struct Probe {
    Token token;
    QString folded;
    QStringView first; // into `folded`
    qsizetype count = 0;
    Fingerprint fingerprint;
    bool capitalised = false;

    std::optional<Candidate> best;
    int bestDistance = INT_MAX;
    bool ambiguous = false;
    bool isVocabularyWord = false;

    // Weighs one candidate that begins with the same character; false once the search is over.
    bool consider(const Candidate& candidate) {
        // A word that already is a vocabulary word stays as it is, even when another
        // vocabulary word lies within reach (two surnames one letter apart).
        if (candidate.count == count && fingerprintOf(candidate) == fingerprint && candidate.normalized == folded) {
            isVocabularyWord = true;
            return false;
        }
        if (std::abs(count - candidate.count) > 2) return true;
        if (candidate.count <= 6 && !capitalised) return true;
        const int limit = candidate.count <= 8 ? 1 : 2;
        if (isFartherThan(fingerprint, fingerprintOf(candidate), limit)) return true;
        const int d = foldedDistance(folded, candidate.normalized, limit);
        if (d > limit) return true;
        if (d < bestDistance) {
            best = candidate;
            bestDistance = d;
            ambiguous = false;
        } else if (d == bestDistance && candidate.normalized != best->normalized) {
            ambiguous = true;
        }
        return true;
    }
    bool searching() const { return !isVocabularyWord; }
    const QString* replacement() const { return best && !ambiguous && !isVocabularyWord ? &best->value : nullptr; }
};

std::vector<Probe> probesOf(const QString& text) {
    std::vector<Probe> probes;
    for (const Token& token : tokens(text)) {
        const QStringView written = QStringView(text).mid(token.start, token.length);
        Probe probe;
        probe.token = token;
        probe.folded = UnicodeText::folded(written.toString());
        if (probe.folded.isEmpty()) continue;
        probe.first = UnicodeText::firstGrapheme(probe.folded);
        const bool ascii = isAscii(probe.folded);
        probe.count = ascii ? probe.folded.size() : UnicodeText::graphemeCount(probe.folded);
        probe.fingerprint = fingerprintOf(probe.folded, ascii);
        probe.capitalised = written[0].unicode() < 0x80 ? written[0].isUpper()
                                                        : UnicodeText::isUppercase(UnicodeText::firstGrapheme(written));
        probes.push_back(std::move(probe));
    }
    return probes;
}

QString withReplacements(const QString& text, const std::vector<Probe>& probes) {
    QString result;
    qsizetype copied = 0;
    for (const Probe& probe : probes) {
        const QString* value = probe.replacement();
        if (!value) continue;
        if (result.isNull()) result.reserve(text.size() + 16);
        result.append(QStringView(text).mid(copied, probe.token.start - copied));
        result.append(*value);
        copied = probe.token.start + probe.token.length;
    }
    if (result.isNull()) return text;
    result.append(QStringView(text).mid(copied));
    return result;
}

} // namespace

Vocabulary::Vocabulary(const QStringList& terms) {
    // Views into `terms`, which outlive the loop.
    QSet<QStringView> seen;
    seen.reserve(terms.size());
    for (const QString& term : terms) {
        forEachWord(term, [&](QStringView word) {
            if (seen.contains(word)) return;
            seen.insert(word);
            std::optional<Candidate> candidate = candidateOf(word, term);
            if (!candidate) return;
            bucketFor(UnicodeText::firstGrapheme(candidate->normalized)).push_back(std::move(*candidate));
        });
    }
    // By length, so a word of the text only meets the candidates of about its own length. Stable:
    // of candidates with one folded form, the first in the terms still comes first.
    const auto byLength = [](std::vector<Candidate>& bucket) {
        std::stable_sort(bucket.begin(), bucket.end(),
                         [](const Candidate& a, const Candidate& b) { return a.count < b.count; });
    };
    for (auto& bucket : buckets_)
        byLength(bucket);
    for (auto& bucket : longBuckets_)
        byLength(bucket);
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
    std::vector<Probe> probes = probesOf(text);
    if (probes.empty()) return text;
    // Used once, the candidates are not worth buckets. Instead the words of the text are indexed
    // by first character and length, each word of the terms meets only those it could be near,
    // and a word that folds the quick way and meets none is passed over before it costs anything.
    // What the quick tests need of a word of the text, side by side in memory: every word of
    // the terms runs them against many.
    struct Entry {
        qsizetype count;
        Fingerprint fingerprint;
        bool capitalised;
        Probe* probe;
    };
    // Capitalised words apart: a short candidate only replaces those, so it meets the others
    // only to learn whether it is one of them.
    struct Words {
        std::vector<Entry> capitalised;
        std::vector<Entry> lowercase;
        bool empty() const { return capitalised.empty() && lowercase.empty(); }
    };
    std::array<Words, 128> asciiIndex;
    QHash<QStringView, Words> otherIndex;
    for (Probe& probe : probes) {
        const bool ascii = probe.first.size() == 1 && probe.first[0].unicode() < 0x80;
        Words& words = ascii ? asciiIndex[probe.first[0].unicode()] : otherIndex[probe.first];
        (probe.capitalised ? words.capitalised : words.lowercase)
            .push_back({probe.count, probe.fingerprint, probe.capitalised, &probe});
    }
    const auto byCount = [](const Entry& a, const Entry& b) { return a.count < b.count; };
    const auto sort = [&](Words& words) {
        std::stable_sort(words.capitalised.begin(), words.capitalised.end(), byCount);
        std::stable_sort(words.lowercase.begin(), words.lowercase.end(), byCount);
    };
    for (auto& words : asciiIndex)
        sort(words);
    for (auto& words : otherIndex)
        sort(words);
    // The words of the text of these lengths.
    const auto between = [](const std::vector<Entry>& index, qsizetype from, qsizetype to) {
        const auto begin =
            std::lower_bound(index.begin(), index.end(), from, [](const Entry& e, qsizetype c) { return e.count < c; });
        const auto end =
            std::upper_bound(begin, index.end(), to, [](qsizetype c, const Entry& e) { return c < e.count; });
        return std::span<const Entry>(begin, end);
    };
    // The words of the text that a candidate of this length could be near or be.
    const auto near = [&](const Words& words, qsizetype count) {
        const qsizetype reach = count <= 6 ? 0 : 2;
        return std::array{between(words.capitalised, count - 2, count + 2),
                          between(words.lowercase, count - reach, count + reach)};
    };

    AsciiFold quick;
    for (const QString& term : terms) {
        forEachWord(term, [&](QStringView word) {
            if (foldsToAscii(word, quick)) {
                // Most words end here, before anything is copied: the candidate is made for the
                // first word of the text that it might be near.
                const Words& words = asciiIndex[quick[0]];
                if (words.empty()) return;
                const Fingerprint fingerprint = fingerprintOf(quick);
                std::optional<Candidate> candidate;
                for (const std::span<const Entry> entries : near(words, word.size())) {
                    for (const Entry& entry : entries) {
                        if (!mightMeet(entry.count, entry.fingerprint, entry.capitalised, word.size(), fingerprint))
                            continue;
                        if (!entry.probe->searching()) continue;
                        if (!candidate && !(candidate = candidateOf(word, term))) return;
                        entry.probe->consider(*candidate);
                    }
                }
                return;
            }
            const std::optional<Candidate> candidate = candidateOf(word, term);
            if (!candidate) return;
            const QStringView first = UnicodeText::firstGrapheme(candidate->normalized);
            const Words* words = nullptr;
            if (first.size() == 1 && first[0].unicode() < 0x80) {
                words = &asciiIndex[first[0].unicode()];
            } else if (const auto found = otherIndex.constFind(first); found != otherIndex.constEnd()) {
                words = &found.value();
            }
            if (!words) return;
            for (const std::span<const Entry> entries : near(*words, candidate->count))
                for (const Entry& entry : entries)
                    if (entry.probe->searching()) entry.probe->consider(*candidate);
        });
    }
    return withReplacements(text, probes);
}

QString apply(const Vocabulary& vocabulary, const QString& text) {
    if (vocabulary.isEmpty()) return text;
    std::vector<Probe> probes = probesOf(text);
    for (Probe& probe : probes) {
        const std::vector<Candidate>* bucket = vocabulary.bucket(probe.first);
        if (!bucket) continue;
        // Candidates further than two characters in length never count.
        auto candidate = std::lower_bound(bucket->begin(), bucket->end(), probe.count - 2,
                                          [](const Candidate& c, qsizetype count) { return c.count < count; });
        for (; candidate != bucket->end() && candidate->count <= probe.count + 2; ++candidate)
            if (!probe.consider(*candidate)) break;
    }
    return withReplacements(text, probes);
}

int levenshtein(const QString& a, const QString& b) {
    if (isAscii(a) && isAscii(b)) return distance(QStringView(a), QStringView(b));
    const QString left = a.normalized(QString::NormalizationForm_C);
    const QString right = b.normalized(QString::NormalizationForm_C);
    return distance(UnicodeText::graphemes(left), UnicodeText::graphemes(right));
}

} // namespace tavo::ApproximateTermReplacer
