// The approximate term replacer with 2,002 vocabulary terms (2,000 one-word terms of one
// prefix and a running number, and two ordinary names) on a ten-word sentence of 69
// characters, two of whose words are one letter off a name. Prints the mean time per call
// over 100 runs, with everything rebuilt on every call, and through the vocabulary store.
#include "core/Settings.h"
#include "processing/ApproximateTermReplacer.h"
#include "processing/ContextVocabularyStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace tavo;

namespace {

constexpr int runs = 100;

template <class Call> double meanMilliseconds(Call call) {
    call(); // warm the allocator and the code, as every dictation after the first does
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        call();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6 / runs;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    UserDefaults::useFile(dir.filePath(QStringLiteral("Tavo.conf")));

    QStringList terms;
    for (int i = 1; i <= 2000; ++i)
        terms.append(QStringLiteral("Term%1").arg(i));
    terms.append(QStringLiteral("Halvorsen"));
    terms.append(QStringLiteral("Kettleby"));
    const QString sentence = QStringLiteral("Halvorsem told the team that Kettlebi will present the plan tomorrow.");
    const QString expected = QStringLiteral("Halvorsen told the team that Kettleby will present the plan tomorrow.");

    QString result;
    const double rebuilt = meanMilliseconds([&] { result = ApproximateTermReplacer::apply(terms, sentence); });
    if (result != expected) {
        std::fprintf(stderr, "unexpected result: %s\n", qPrintable(result));
        return 1;
    }

    ContextVocabularyStore store(dir.filePath(QStringLiteral("context-vocabulary.json")));
    store.add(terms, ContextTermSource::manual, std::nullopt);
    const double throughStore = meanMilliseconds([&] { result = store.apply(sentence, std::nullopt); });
    if (result != expected) return 1;

    std::printf("term replacer: %lld terms, sentence of %lld characters and %d words, %d runs\n",
                static_cast<long long>(terms.size()), static_cast<long long>(sentence.size()), 10, runs);
    std::printf("  ApproximateTermReplacer::apply, candidates rebuilt per call: %.3f ms per call (goal < 1 ms)\n",
                rebuilt);
    std::printf("  ContextVocabularyStore::apply, prepared candidates:          %.3f ms per call\n", throughStore);
    return 0;
}
