/*
 * Runs the store checks, which are templates over the store type, on the concrete stores, and
 * times vocabulary correction. The benchmark fills a scratch store with terms first and returns
 * the mean seconds per corrected sentence.
 */
#include "diagnostics/StoreChecks.h"

#include "processing/ContextVocabularyStore.h"
#include "processing/CorrectionMemoryStore.h"
#include "processing/VoiceSnippetStore.h"

#include <chrono>

namespace tavo::FeatureDiagnostics {

void checkCorrectionMemory() { checkCorrectionMemoryOf<CorrectionMemoryStore>(); }
void checkVoiceSnippets() { checkVoiceSnippetsOf<VoiceSnippetStore>(); }
void checkContextVocabulary() { checkContextVocabularyOf<ContextVocabularyStore>(); }
void checkFootprints() { checkFootprintsOf<FootprintsStore>(); }

double benchmarkPostProcessing(int iterations) {
    // With the step switched off by the user the loop would time nothing and always pass.
    const ContextVocabularyForcedOn forced;
    ContextVocabularyStore store{std::optional<QString>(temporaryFile(QStringLiteral("benchmark-context.json")))};
    QStringList values;
    values.reserve(2002);
    for (int i = 0; i < 2000; ++i)
        values.append(QStringLiteral("ProjectTerm") + QString::number(i));
    // These two are the terms the sentence misspells; with the 2000 fillers they make the 2002
    // reserved.
    values << sampleCompany << QStringLiteral("Kubernetes");
    store.add(values, ContextTermSource::project, std::nullopt);

    const QString sentence = QStringLiteral("Nora ") + misheardCompany +
                             QStringLiteral(" will review Kubernetez with the team tomorrow morning.");
    // The clock starts after the store is filled, so only the apply calls are timed.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; ++i)
        (void)store.apply(sentence, std::nullopt);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // Iterations must be positive: 100 calls in 0.5 s give 0.005.
    return elapsed.count() / iterations;
}

} // namespace tavo::FeatureDiagnostics
