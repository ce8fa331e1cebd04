/*
 * Each check builds a store on a scratch file, drives it through its operations and calls fail
 * with a message when an expectation breaks. Persistence is tested by opening a second store on
 * the same file. The code after a guard uses front() without testing again, so it relies on fail
 * not returning.
 */
#pragma once

// The personal-store checks, written over the store type so that a store which breaks a promise
// (loses a record, ignores a scope) can be shown to fail them. FeatureDiagnostics runs them on
// the real stores, each on a scratch file of its own, never on the user's.

#include "core/Settings.h"
#include "diagnostics/FeatureDiagnostics.h"
#include "processing/ContextTerm.h"
#include "processing/FootprintsStore.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <cmath>
#include <optional>

namespace tavo::FeatureDiagnostics {

// Sample words: a nine-letter company name, and the same name with its eighth letter misheard.
inline const QString sampleCompany = QStringLiteral("Corvantle");
inline const QString misheardCompany = QStringLiteral("Corvantie");

// Takes one suggestion to an approved correction, then a second through editing and removal. The
// file is reopened after the edit and after the removal.
template <typename Store> void checkCorrectionMemoryOf() {
    const QString file = temporaryFile(QStringLiteral("learning.json"));
    const QString mail = QStringLiteral("thunderbird"), editor = QStringLiteral("org.gnome.texteditor");
    Store a{std::optional<QString>(file)};
    a.suggest(misheardCompany, sampleCompany, mail);
    if (a.suggestions().empty()) fail(QStringLiteral("correction suggestion"));
    a.approve(a.suggestions().front(), true);

    // The same sentence must be corrected in the mail application, where the suggestion arose, and
    // come back untouched in the editor.
    const QString heard = QStringLiteral("Nora ") + misheardCompany;
    if (a.apply(heard, mail) != QStringLiteral("Nora ") + sampleCompany || a.apply(heard, editor) != heard)
        fail(QStringLiteral("correction scoping"));

    const QString edited = QStringLiteral("Hansen");
    a.suggest(QStringLiteral("Jensen"), QStringLiteral("Jen"), QStringLiteral("signal"));
    bool editingHolds = false;
    if (!a.suggestions().empty()) {
        // The edit must show both in the returned suggestion and in a store freshly read from the
        // file, or an edit kept only in memory would pass.
        const auto updated = a.updateSuggestion(a.suggestions().front().id, edited);
        const Store b{std::optional<QString>(file)};
        editingHolds = updated && updated->replacement == edited && !b.suggestions().empty() &&
                       b.suggestions().front().replacement == edited;
    }
    if (!editingHolds) fail(QStringLiteral("correction suggestion editing persistence"));

    a.removeSuggestion(a.suggestions().front().id);
    const Store c{std::optional<QString>(file)};
    // One removal must leave the list empty, so this also needs approve to have taken the first
    // suggestion off it.
    if (!c.suggestions().empty()) fail(QStringLiteral("correction suggestion removal persistence"));
}

template <typename Store> void checkVoiceSnippetsOf() {
    Store store{std::optional<QString>(temporaryFile(QStringLiteral("snippets.json")))};
    store.add(QStringLiteral("insert status"), QStringLiteral("Status: complete"));
    if (store.snippets().empty()) fail(QStringLiteral("voice snippet creation"));
    // A copy, not a reference: the id has to be compared with the one from before the update.
    const auto kept = store.snippets().front();
    store.update(kept.id, QStringLiteral("insert project status"), QStringLiteral("Project status: shipped"));
    // The old trigger must stop working and the new one must match despite the capital letter and
    // full stop. The id must survive the edit, and a longer sentence containing the old trigger
    // must expand to nothing.
    const bool holds =
        !store.expansion(QStringLiteral("Insert status.")) &&
        store.expansion(QStringLiteral("Insert project status.")) == QStringLiteral("Project status: shipped") &&
        !store.snippets().empty() && store.snippets().front().id == kept.id &&
        !store.expansion(QStringLiteral("Please insert status here"));
    if (!holds) fail(QStringLiteral("voice snippet matching and editing"));
}

// Switches the vocabulary step on for as long as it lives, then writes the user's value back.
class ContextVocabularyForcedOn {
public:
    // The initializer reads the user's value before the body overwrites it; the other order would
    // save the forced value.
    ContextVocabularyForcedOn() : previous_(Settings::useContextVocabulary()) {
        Settings::setBool(SettingsKey::useContextVocabulary, true);
    }
    ~ContextVocabularyForcedOn() { Settings::setBool(SettingsKey::useContextVocabulary, previous_); }
    // A copy would write the old value back a second time, perhaps over a later change.
    ContextVocabularyForcedOn(const ContextVocabularyForcedOn&) = delete;
    ContextVocabularyForcedOn& operator=(const ContextVocabularyForcedOn&) = delete;

private:
    bool previous_;
};

template <typename Store> void checkContextVocabularyOf() {
    const ContextVocabularyForcedOn forced;
    Store store{std::optional<QString>(temporaryFile(QStringLiteral("context.json")))};
    store.add({sampleCompany, QStringLiteral("Kubernetes")}, ContextTermSource::manual, std::nullopt);
    const QString prose = QStringLiteral("This is ordinary prose");
    // Each misspelling is one letter away from its term, and both must be corrected in one call.
    // Prose with no such word must come back unchanged.
    if (store.apply(misheardCompany + QStringLiteral(" uses Kubernetez"), std::nullopt) !=
            sampleCompany + QStringLiteral(" uses Kubernetes") ||
        store.apply(prose, std::nullopt) != prose)
        fail(QStringLiteral("context vocabulary"));
}

template <typename Store> void checkFootprintsOf() {
    const QString file = temporaryFile(QStringLiteral("footprints.json"));
    // A leftover file would spoil the empty summaries and the counts expected below.
    QFile::remove(file);
    bool enabled = false;
    // The callback refers to the local flag, so changing the flag later switches this same store
    // on.
    Store store(file, [&enabled] { return enabled; });
    const auto empty = [&store] { return store.summary() == FootprintsSummary{}; };

    if (store.record(QStringLiteral("This must never be stored"), 4, false, QDateTime::currentDateTime()) || !empty())
        fail(QStringLiteral("Footprints opt-in"));
    enabled = true;
    // Recording is enabled now, so only the private session argument can keep this entry out.
    store.record(QStringLiteral("This must never be stored"), 4, true, QDateTime::currentDateTime());
    if (!empty()) fail(QStringLiteral("Footprints Private Session exclusion"));

    const QDateTime day = QDateTime::fromSecsSinceEpoch(1722470400, Qt::UTC);
    // Both entries carry the same instant, so they must count as one active day.
    const bool first = store.record(QStringLiteral("Five useful aggregate words"), 6, false, day);
    const bool second = store.record(QStringLiteral("Three more words"), 4, false, day);
    if (!first || !second) fail(QStringLiteral("Footprints aggregate persistence"));

    const FootprintsSummary summary = store.summary();
    QFile stored(file);
    const QString text = stored.open(QIODevice::ReadOnly) ? QString::fromUtf8(stored.readAll()) : QString();
    // The phrases have 4 and 3 words, which gives 7, and last 6 and 4 seconds, which gives 10. The
    // raw file must hold the totals without the phrases' own words.
    if (summary.dictations != 2 || summary.words != 7 || std::abs(summary.speakingSeconds - 10.0) > 1e-9 ||
        summary.activeDays != 1 || text.contains(QStringLiteral("useful")) ||
        text.contains(QStringLiteral("aggregate")))
        fail(QStringLiteral("Footprints aggregate-only storage"));

    if (!store.reset() || !empty() || QFile::exists(file)) fail(QStringLiteral("Footprints complete reset"));
}

} // namespace tavo::FeatureDiagnostics
