/*
 * Times ApproximateTermReplacer and ContextVocabularyStore in three situations, which main runs
 * one after another. Each builds its own terms and prints its own figures. The first two also
 * check the replaced text and return 1 on a mismatch, which ends the program before the later ones
 * run. The input comes from fixed lists, running numbers and a seeded generator, so it is the same
 * on every run. Settings and store files go into a temporary directory.
 */
#include "core/Settings.h"
#include "processing/ApproximateTermReplacer.h"
#include "processing/ContextVocabularyStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include "BenchTool.h"
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

// What the benchmark measures and how to call it; printed by --help.
constexpr const char* usage = R"(The approximate term replacer in three situations, each as the mean time per call:
 1. 2,002 vocabulary terms (2,000 one-word terms of one prefix and a running number, and two
    ordinary names) on a ten-word sentence of 69 characters, two of whose words are one letter
    off a name: with everything rebuilt on every call, and through the vocabulary store.
 2. 5,000 accented terms that all fold to the first letter of every one of 200 words of text.
 3. 50,000 terms in the store, half of them for one of three applications, while the user
    switches between the applications: the first call for each, then the switches back.
Usage: bench_term_replacer
)";

} // namespace

using namespace tavo;

namespace {

// Per call: the median, which a busy machine's preemptions hardly move, and the mean.
struct Timing {
    // Both in milliseconds.
    double median = 0;
    double mean = 0;
};

// Calls call once untimed and then runs times, so a callable that keeps state advances runs + 1
// times. runs must be above 0, as it is a divisor and the median needs an entry.
template <class Call> Timing timing(int runs, Call call) {
    call(); // warm the allocator and the code, as every dictation after the first does
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        call();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    Timing result;
    result.mean = std::accumulate(times.begin(), times.end(), 0.0) / runs;
    // Only the middle entry has to be in its place, so no full sort is needed. For an even number
    // of runs this is the upper of the two middle values: index 50 of 100.
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    result.median = times[runs / 2];
    return result;
}

void print(const char* what, const Timing& t, const char* goal = "") {
    std::printf("   %-32s median %.3f ms, mean %.3f ms per call%s\n", what, t.median, t.mean, goal);
}

// Has no warm-up call, unlike timing(), because here the first call is what counts.
template <class Call> double onceMilliseconds(Call call) {
    QElapsedTimer timer;
    timer.start();
    call();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// A made-up word from syllables, the same for the same seed.
QString word(QRandomGenerator& random, const QStringList& syllables, int count) {
    QString result;
    for (int i = 0; i < count; ++i)
        result += syllables[int(random.bounded(syllables.size()))];
    return result;
}

// Runs the same sentence through the replacer with the plain term list and through a store holding
// the same terms. Both must give the expected text; the check looks at the result of the last run,
// outside the timed part.
int namesAndNumbers(const QString& folder) {
    constexpr int runs = 100;
    QStringList terms;
    for (int i = 1; i <= 2000; ++i)
        terms.append(QStringLiteral("Term%1").arg(i));
    terms.append(QStringLiteral("Halvorsen"));
    terms.append(QStringLiteral("Kettleby"));
    const QString sentence = QStringLiteral("Halvorsem told the team that Kettlebi will present the plan tomorrow.");
    const QString expected = QStringLiteral("Halvorsen told the team that Kettleby will present the plan tomorrow.");

    QString result;
    const Timing rebuilt = timing(runs, [&] { result = ApproximateTermReplacer::apply(terms, sentence); });
    if (result != expected) {
        std::fprintf(stderr, "unexpected result: %s\n", qPrintable(result));
        return 1;
    }
    // This store and the one of the third situation use different files, so neither finds the
    // other's terms.
    ContextVocabularyStore store(folder + QStringLiteral("/names.json"));
    store.add(terms, ContextTermSource::manual, std::nullopt);
    const Timing throughStore = timing(runs, [&] { result = store.apply(sentence, std::nullopt); });
    if (result != expected) return 1;

    std::printf("1. %lld terms, sentence of %lld characters and 10 words, %d runs\n",
                static_cast<long long>(terms.size()), static_cast<long long>(sentence.size()), runs);
    print("rebuilt on every call:", rebuilt, " (goal < 1 ms)");
    print("through the store (prepared):", throughStore);
    return 0;
}

// Compares passing the plain term list on every call with passing a Vocabulary built once
// beforehand, whose construction is not timed. No expected text is written down, so the two
// results are checked against each other.
int accented() {
    constexpr int runs = 20;
    QRandomGenerator random(7);
    const QStringList accentedSyllables = {"la", "ré", "mi", "sö", "nu", "kä", "tï", "lo", "vé", "rà", "zü", "fò"};
    // Entry for entry the accented syllables without their accents, so the words of the text
    // resemble the terms once accents are folded.
    const QStringList plainSyllables = {"la", "re", "mi", "so", "nu", "ka", "ti", "lo", "ve", "ra", "zu", "fo"};
    QStringList terms;
    // Fills up to 5,000 entries, not 5,000 different ones: with two syllables after the first
    // letter there are only 144 possible words, so some terms repeat.
    while (terms.size() < 5000)
        terms.append(QStringLiteral("É") + word(random, accentedSyllables, 2 + int(random.bounded(3))));
    QStringList words;
    for (int i = 0; i < 200; ++i)
        words.append(QStringLiteral("e") + word(random, plainSyllables, 2 + int(random.bounded(3))));
    const QString text = words.join(QLatin1Char(' '));

    QString result;
    const Timing rebuilt = timing(runs, [&] { result = ApproximateTermReplacer::apply(terms, text); });
    const ApproximateTermReplacer::Vocabulary vocabulary(terms);
    QString prepared;
    const Timing once = timing(runs, [&] { prepared = ApproximateTermReplacer::apply(vocabulary, text); });
    if (result != prepared) {
        std::fprintf(stderr, "the prepared and the rebuilt vocabulary disagree\n");
        return 1;
    }
    std::printf("2. %lld accented terms, %lld words of text sharing their first letter, %d runs\n",
                static_cast<long long>(terms.size()), static_cast<long long>(words.size()), runs);
    print("rebuilt on every call:", rebuilt, " (goal < 10 ms)");
    print("prepared vocabulary:", once);
    return 0;
}

// Fills one store with 25,000 terms for no particular application and 25,000 divided among three,
// then times the first call for each application apart from the switches that follow.
int manyTermsAndApplications(const QString& folder) {
    constexpr int runs = 50;
    const QStringList syllables = {"ka", "le", "mo", "ri", "su", "tan", "ve", "bor", "gil", "den", "ar", "hul"};
    const QStringList apps = {"org.example.mail", "org.example.notes", "org.example.editor"};
    // Distinct names: the digits of a running number in base 12, one syllable each.
    int next = 0;
    // Number 0 gives "Kakakakaka" and 13 gives "Lelekakaka", lowest digit first. Five digits allow
    // 248,832 names before they repeat, well above the 50,000 used here.
    const auto name = [&] {
        QString value;
        for (int n = next++, i = 0; i < 5; ++i, n /= 12)
            value += syllables[n % 12];
        value[0] = value[0].toUpper();
        return value;
    };
    ContextVocabularyStore store(folder + QStringLiteral("/many.json"));
    // The round with -1 adds the terms that belong to no application. Qt's size() is signed, so
    // the comparison with -1 holds.
    for (int app = -1; app < apps.size(); ++app) {
        QStringList values;
        // 25,000 does not divide by three, so the first application gets the one left over: 8,334,
        // 8,333 and 8,333.
        const int count = app < 0 ? 25000 : 25000 / int(apps.size()) + (app == 0 ? 25000 % int(apps.size()) : 0);
        for (int i = 0; i < count; ++i)
            values.append(name());
        store.add(values, ContextTermSource::contacts, app < 0 ? std::nullopt : std::optional<QString>(apps[app]));
    }
    const QString sentence = QStringLiteral("Halvorsem told the team that Kettlebi will present the plan tomorrow.");
    double first = 0;
    // Must run before the switches are timed, as each application has only one first call.
    for (const QString& app : apps)
        first = std::max(first, onceMilliseconds([&] { store.apply(sentence, app); }));
    int turn = 0;
    // turn moves on with every call, the untimed one included, so each call is for a different
    // application than the one before.
    const Timing switching = timing(runs, [&] { store.apply(sentence, apps[turn++ % apps.size()]); });

    std::printf("3. %lld terms in the store, %lld applications, sentence of 10 words, %d switches\n",
                static_cast<long long>(store.terms().size()), static_cast<long long>(apps.size()), runs);
    std::printf("   first call for an application:   %.3f ms (the slowest of the three)\n", first);
    print("every switch after that:", switching);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (tavo::bench::printedHelp(argc, argv, usage)) return 0;
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Set before any store is built.
    UserDefaults::useFile(dir.filePath(QStringLiteral("Tavo.conf")));
    // How busy the machine was: the figures depend on it.
    QFile load(QStringLiteral("/proc/loadavg"));
    // The first field is the average over the last minute; "?" stands in when the file cannot be
    // read.
    const QByteArray average = load.open(QIODevice::ReadOnly) ? load.readLine().split(' ').value(0) : "?";
    std::printf("term replacer (load average %s on %d processors)\n", average.constData(), QThread::idealThreadCount());
    // Any status but 0 ends the program at once and becomes its exit code.
    if (const int status = namesAndNumbers(dir.path())) return status;
    if (const int status = accented()) return status;
    return manyTermsAndApplications(dir.path());
}
