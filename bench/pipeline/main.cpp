/*
 * Times text post-processing on made-up data. Random names fill the stores in a temporary folder,
 * and a 200-word dictation mixes everyday words with slightly misspelt names from the same
 * vocabulary, so the replacement steps have work to do. The order of the measurements matters: the
 * first call to process() is timed alone, straight after the stores were filled, and the calls
 * after it are averaged as the warm case. The single steps are then timed on the same dictation
 * through one shared timer.
 */
#include "core/Settings.h"
#include "processing/ApproximateTermReplacer.h"
#include "processing/ContextVocabularyStore.h"
#include "processing/CorrectionMemoryStore.h"
#include "processing/CustomDictionaryStore.h"
#include "processing/TranscriptPostProcessor.h"
#include "processing/VoiceSnippetStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>

#include "BenchTool.h"
#include <cstdio>
#include <random>

namespace {

// What the benchmark measures and how to call it; printed by --help.
constexpr const char* usage = R"(The whole post-processing pipeline on a 200-word dictation with 5,000 vocabulary terms,
200 dictionary entries and 100 approved correction rules, on scratch stores. Prints the
mean time per call once the stores are warm, the first call after a vocabulary change,
and the vocabulary step with its candidates rebuilt.
Usage: bench_pipeline
)";

} // namespace

using namespace tavo;

namespace {

constexpr int runs = 200;

const QStringList syllables{"ka",  "lor", "vin", "sen", "dra", "mel", "tor", "bis", "quen", "har", "lo", "ven",
                            "mir", "tal", "dor", "rik", "sa",  "ber", "gun", "nel", "fa",   "ros", "ti", "wen"};

const QStringList everyday{"the",     "a",       "we",      "should", "send",    "report", "to",       "before",
                           "meeting", "and",     "then",    "review", "numbers", "with",   "team",     "on",
                           "Friday",  "please",  "also",    "check",  "whether", "budget", "was",      "approved",
                           "last",    "week",    "because", "client", "asked",   "about",  "timeline", "for",
                           "next",    "quarter", "I",       "think",  "it",      "makes",  "sense",    "schedule"};

// Joins two to four syllables picked with repetition, so "ka", "lor" and "vin" give "Kalorvin". A
// name can come up twice; callers that need distinct ones see to it themselves.
QString name(std::mt19937& random) {
    std::uniform_int_distribution<int> parts(2, 4);
    std::uniform_int_distribution<qsizetype> pick(0, syllables.size() - 1);
    QString word;
    for (int i = parts(random); i > 0; --i)
        word += syllables[pick(random)];
    word[0] = word[0].toUpper();
    return word;
}

// One letter changed, as a recogniser mishears a name.
QString misheard(QString word, std::mt19937& random) {
    // Index 0 is left out so that the capital survives. The range needs a word of at least two
    // letters; two of the shortest syllables already give four.
    std::uniform_int_distribution<qsizetype> at(1, word.size() - 1);
    const qsizetype i = at(random);
    // An e becomes an a and another letter an e, so the result differs from the input: "Kalor"
    // changed at index 1 gives "Kelor".
    word[i] = word[i] == u'e' ? u'a' : u'e';
    return word;
}

} // namespace

int main(int argc, char** argv) {
    if (tavo::bench::printedHelp(argc, argv, usage)) return 0;
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    UserDefaults::useFile(dir.filePath(QStringLiteral("Tavo.conf")));
    // The fixed seed gives the same terms and dictation on each run with the same standard
    // library, so timings can be compared.
    std::mt19937 random(2026);

    QStringList terms;
    QSet<QString> distinct;
    while (terms.size() < 5000) {
        const QString term = random() % 2 ? name(random) : name(random) + QLatin1Char(' ') + name(random);
        // Folding makes terms that differ only in case count as one. Two names of four four-letter
        // syllables and a space come to 33 characters, well within the limit of 80.
        if (term.size() <= 80 && !distinct.contains(term.toCaseFolded())) {
            distinct.insert(term.toCaseFolded());
            terms.append(term);
        }
    }
    VoiceSnippetStore snippets(dir.filePath(QStringLiteral("snippets.json")));
    snippets.add(QStringLiteral("insert status"), QStringLiteral("Status: complete"));
    CustomDictionaryStore dictionary(dir.filePath(QStringLiteral("dictionary.json")));
    // The index keeps the 199 phrases distinct even when name() repeats itself. Their word "co" is
    // not among the everyday words, so they add bulk without matching; "budget" below is the entry
    // that can match.
    for (int i = 0; i < 199; ++i)
        dictionary.add(name(random).toLower() + QStringLiteral(" co %1").arg(i), QStringLiteral("Entry %1").arg(i));
    dictionary.add(QStringLiteral("budget"), QStringLiteral("Budget"));
    CorrectionMemoryStore corrections(dir.filePath(QStringLiteral("learning.json")));
    for (int i = 0; i < 100; ++i) {
        corrections.suggest(QStringLiteral("heard %1 %2").arg(name(random)).arg(i), QStringLiteral("Rule %1").arg(i),
                            std::nullopt);
        corrections.approve(corrections.suggestions().front(), false);
    }
    ContextVocabularyStore vocabulary(dir.filePath(QStringLiteral("context-vocabulary.json")));
    vocabulary.add(terms, ContextTermSource::manual, std::nullopt);

    QStringList words;
    std::uniform_int_distribution<qsizetype> pickWord(0, everyday.size() - 1);
    std::uniform_int_distribution<qsizetype> pickTerm(0, terms.size() - 1);
    for (int i = 0; i < 200; ++i) {
        // Positions 7, 27 and so on up to 187 get a misheard name, ten of the 200 words. A
        // two-word term gives only its first word, so "Kalor Vinsen" may enter as "Kelor".
        words.append(i % 20 == 7 ? misheard(terms[pickTerm(random)].section(QLatin1Char(' '), 0, 0), random)
                                 : everyday[pickWord(random)]);
    }
    const QString dictation = words.join(QLatin1Char(' ')) + QLatin1Char('.');
    const TranscriptPostProcessor::Stores stores{snippets, dictionary, corrections, vocabulary};

    QElapsedTimer timer;
    timer.start();
    // Must stay the first call on these stores: an earlier one would leave them warm and spoil the
    // figure.
    QString result = TranscriptPostProcessor::process(dictation, std::nullopt, stores);
    const double first = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    for (int i = 0; i < runs; ++i)
        result = TranscriptPostProcessor::process(dictation, std::nullopt, stores);
    const double warm = static_cast<double>(timer.nsecsElapsed()) / 1e6 / runs;

    // Restarts the shared timer, so earlier readings must already be stored, as first and warm
    // are. The steps get the raw dictation, not each other's output, so their times need not add
    // up to the warm figure.
    const auto mean = [&](auto call) {
        timer.restart();
        for (int i = 0; i < runs; ++i)
            call();
        return static_cast<double>(timer.nsecsElapsed()) / 1e6 / runs;
    };
    const double dictionaryStep = mean([&] { dictionary.apply(dictation); });
    const double correctionStep = mean([&] { corrections.apply(dictation, std::nullopt); });
    const double vocabularyStep = mean([&] { vocabulary.apply(dictation, std::nullopt); });
    QStringList values;
    for (const ContextTerm& term : vocabulary.terms())
        values.append(term.value);
    const double rebuilt = mean([&] { ApproximateTermReplacer::apply(values, dictation); });

    // Compares words at the same position, up to the end of the shorter list, since a replacement
    // may change the number of words.
    int replaced = 0;
    const QStringList out = result.split(QLatin1Char(' '));
    for (qsizetype i = 0; i < std::min(out.size(), words.size()); ++i)
        replaced += out[i] != words[i] ? 1 : 0;

    std::printf("pipeline: %lld-word dictation (%lld characters), %zu vocabulary terms, %zu dictionary entries, "
                "%zu approved rules; %d words changed\n",
                static_cast<long long>(words.size()), static_cast<long long>(dictation.size()),
                vocabulary.terms().size(), dictionary.entries().size(), corrections.corrections().size(), replaced);
    std::printf("  TranscriptPostProcessor::process, warm stores: %.3f ms per call over %d runs (goal < 2 ms)\n", warm,
                runs);
    std::printf("    of which dictionary %.3f ms, corrections %.3f ms, vocabulary %.3f ms\n", dictionaryStep,
                correctionStep, vocabularyStep);
    std::printf("  first call after the stores changed:          %.3f ms\n", first);
    std::printf("  vocabulary step with candidates rebuilt:      %.3f ms per call\n", rebuilt);
    return 0;
}
