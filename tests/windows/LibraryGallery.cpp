// Renders the Dictionary, History and Footprints pages, empty and with sample data, into PNG
// files in TAVO_GALLERY_DIR, to be looked at for spacing, clipping, truncation and contrast.
#include "core/PrivateZoneStore.h"
#include "core/Settings.h"
#include "processing/ConfidenceReviewStore.h"
#include "processing/ContextVocabularyStore.h"
#include "processing/CorrectionMemoryStore.h"
#include "processing/CustomDictionaryStore.h"
#include "processing/FootprintsStore.h"
#include "processing/TranscriptionHistoryStore.h"
#include "processing/VoiceSnippetStore.h"
#include "support/LayoutCheck.h"
#include "support/TestSupport.h"
#include "ui/DarkAppearance.h"
#include "windows/CustomDictionaryWindowController.h"
#include "windows/FootprintsWindowController.h"
#include "windows/HistoryWindowController.h"
#include "windows/PersonalizationWindowController.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QTableView>

#include <optional>

namespace tavo {
namespace {

// Each call makes sure the folder exists, and mkpath also succeeds when it is already there, so
// saving several pictures into one folder is fine. The scratch folder is the default argument, so
// makeScratchDir runs on each call, even when the variable is set and its result goes unused.
QString galleryDir() {
    const QString dir = qEnvironmentVariable("TAVO_GALLERY_DIR", test::makeScratchDir(QStringLiteral("gallery")));
    QDir().mkpath(dir);
    return dir;
}

// Checks the window's layout at its minimum, a large and its default size, and writes each to a
// PNG file (the default one without a suffix).
void save(QWidget* window, const QString& name, std::optional<test::CheckedSizes> sizes = std::nullopt) {
    // Must be set before show(): the widget then goes through the normal show, polish and layout
    // without appearing on the desktop.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    // Lets posted layout and show events run first, so that the checks and pictures don't see a
    // half laid out window.
    QApplication::processEvents();
    test::LayoutCheckSteps steps;
    // Captures window and name by reference, so the callback must not outlive this call of save().
    // It is handed over in steps and writes one picture per checked size.
    steps.afterCheck = [&](const QString& size) {
        // For the name history-empty, the size "default" gives history-empty.png, while a size
        // called "large" would give history-empty-large.png.
        const QString file = size == QLatin1String("default") ? name : name + QLatin1Char('-') + size;
        const QImage image = window->grab().toImage();
        // A fatal assertion returns from the lambda alone, so a null picture skips its own file
        // and does not stop save().
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(galleryDir() + QLatin1Char('/') + file + QStringLiteral(".png"))) << file.toStdString();
    };
    // Sizes given by the caller win; without them they are worked out from the window itself.
    test::expectSoundLayoutAtSizes(*window, name, sizes ? *sizes : test::checkedSizesOf(*window), steps);
}

// googletest builds a new fixture object for each test, so the folder is asked for again each
// time, before SetUp() runs.
class LibraryGallery : public ::testing::Test {
protected:
    // Applied before the test body creates its page, so that the widgets are built under the dark
    // appearance from the start.
    void SetUp() override { Appearance::applyDark(*qApp); }
    QString folder = test::makeScratchDir(QStringLiteral("stores"));
};

// The test expects nothing of the entries themselves; its checks are the layout checks inside
// save(), run once on the empty page and once on the filled one.
TEST_F(LibraryGallery, Dictionary) {
    CustomDictionaryStore store(folder + QStringLiteral("/dictionary.json"));
    CustomDictionaryWindowController page(store);
    page.reload();
    save(page.window(), QStringLiteral("dictionary-empty"));

    // These entries go into the store behind the page's back, and the reload below brings the page
    // up to date with them. One replacement is far longer than the rest, to show how the table
    // copes with it.
    store.add(QStringLiteral("cube ernetes"), QStringLiteral("Kubernetes"));
    store.add(QStringLiteral("tavo"), QStringLiteral("Tavo"));
    store.add(QStringLiteral("post gres"), QStringLiteral("PostgreSQL"));
    store.add(QStringLiteral("anna lisa"), QStringLiteral("Annalise Okonkwo-Hargreaves, Head of Platform Reliability"));
    store.add(QStringLiteral("eye cal"), QStringLiteral("iCal"));
    page.reload();
    page.tableView()->selectRow(1);
    // addEntry() takes no arguments; the entry comes from these two fields, so both are filled
    // first.
    page.spokenField()->setText(QStringLiteral("jason"));
    page.replacementField()->setText(QStringLiteral("JSON"));
    page.addEntry();
    store.waitForPendingWrites();
    // Only the spoken field is filled and nothing is added, so the picture shows a half-completed
    // form below the entries.
    page.spokenField()->setText(QStringLiteral("whisper"));
    save(page.window(), QStringLiteral("dictionary-entries"));
}

TEST_F(LibraryGallery, History) {
    TranscriptionHistoryStore store(folder + QStringLiteral("/history.json"));
    HistoryWindowController page(store);
    page.reload();
    save(page.window(), QStringLiteral("history-empty"));

    // The samples cover the three sources, a text with a line break, a record without context, and
    // durations from 0.9 seconds to 1834 (30 minutes 34 seconds).
    const struct {
        QString text;
        std::optional<QString> context;
        TranscriptionSource source;
        double duration;
    } samples[] = {
        {QStringLiteral("Launch planning: we finalise the plan on Friday.\nAction: Maya sends the checklist."),
         QStringLiteral("Launch Planning"), TranscriptionSource::meeting, 1834.0},
        {QStringLiteral("Please move the design review to Thursday afternoon and invite the platform team."),
         QStringLiteral("Thunderbird"), TranscriptionSource::dictation, 6.4},
        {QStringLiteral("The interview covers onboarding, pricing and the offline mode."),
         QStringLiteral("Launch Interview.m4a"), TranscriptionSource::file, 312.7},
        {QStringLiteral("Ship it."), std::nullopt, TranscriptionSource::dictation, 0.9},
    };
    // Text formatted through the default locale would otherwise differ between machines, and the
    // pictures with it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Oldest first: each addition goes on top.
    QDateTime when = QDateTime(QDate(2026, 12, 16), QTime(9, 5), Qt::UTC);
    for (const auto& s : samples) {
        TranscriptionRecord r;
        r.text = s.text;
        r.context = s.context;
        r.source = s.source;
        r.duration = s.duration;
        r.modelName = QStringLiteral("Parakeet TDT v2 \u2014 English");
        r.createdAt = when;
        // Five hours apart, the records fall at 09:05, 14:05 and 19:05 UTC on 16 December and at
        // 00:05 on the 17th, so the list spans two UTC dates.
        when = when.addSecs(3600 * 5);
        store.add(r);
    }
    // Row 0 is the last record added, "Ship it.", the one without a context.
    page.tableView()->selectRow(0);
    page.copySelected();
    save(page.window(), QStringLiteral("history-records"));
    // The default locale belongs to the whole process, so the US one would carry over into tests
    // that run later.
    QLocale::setDefault(QLocale::c());
}

TEST_F(LibraryGallery, Footprints) {
    UserDefaults defaults(folder + QStringLiteral("/Tavo.conf"));
    // The store gets a callback, not a value, so it can see the setting change later without being
    // rebuilt. The callback refers to defaults, which is declared first and therefore outlives the
    // store.
    FootprintsStore store(folder + QStringLiteral("/footprints.json"),
                          [&] { return defaults.boolValue(SettingsKey::footprintsEnabled); });
    FootprintsWindowController page(store, defaults);
    save(page.window(), QStringLiteral("footprints-off"));

    // Switched on before the first record, because the store's callback reads this setting.
    defaults.set(SettingsKey::footprintsEnabled, true);
    // Read once, so that the twelve records lie whole days apart even if the loop runs across
    // midnight.
    const QDateTime now = QDateTime::currentDateTime();
    // Day 0 gets 150 words in 40 seconds and day 11, the oldest, 293 words in 51 seconds, so the
    // days differ visibly.
    for (int day = 0; day < 12; ++day)
        store.record(QStringLiteral("word ").repeated(150 + 13 * day), 40.0 + day, false, now.addDays(-day));
    page.refresh();
    save(page.window(), QStringLiteral("footprints-on"));
}

TEST_F(LibraryGallery, PersonalizationStudio) {
    UserDefaults defaults(folder + QStringLiteral("/Tavo.conf"));
    CorrectionMemoryStore corrections(folder + QStringLiteral("/learning.json"));
    ContextVocabularyStore vocabulary(folder + QStringLiteral("/context-vocabulary.json"));
    VoiceSnippetStore snippets(folder + QStringLiteral("/snippets.json"));
    PrivateZoneStore privateApps(&defaults);
    // Unlike the other stores, this one is shared by the process and not tied to the test's
    // folder. It is cleared here so that the first pictures are really empty, and again at the end
    // so that nothing reaches later tests.
    ConfidenceReviewStore& reviews = ConfidenceReviewStore::shared();
    reviews.clear();
    PersonalizationWindowController studio({corrections, vocabulary, snippets, privateApps, reviews},
                                           PersonalizationWindowController::Importers{});
    studio.reloadAll();
    // Indexed by page number, so the order must match the studio's pages and there must be a name
    // for each one up to pageCount.
    const char* names[] = {"learning", "vocabulary", "snippets", "private-apps", "confidence"};
    for (int page = 0; page < PersonalizationWindowController::pageCount; ++page) {
        studio.showPage(page);
        save(studio.window(), QStringLiteral("studio-%1-empty").arg(QLatin1String(names[page])));
    }

    corrections.suggest(QStringLiteral("cube ernetes"), QStringLiteral("Kubernetes"),
                        QStringLiteral("org.gnome.Evolution"));
    corrections.suggest(QStringLiteral("post gres"), QStringLiteral("PostgreSQL"), std::nullopt);
    corrections.suggest(QStringLiteral("jason file"), QStringLiteral("JSON file"), std::nullopt);
    // Index 2 exists only if the three calls above left three separate suggestions.
    corrections.approve(corrections.suggestions()[2], false);
    vocabulary.add(
        {QStringLiteral("Okonkwo"), QStringLiteral("Corvantle Technologies"), QStringLiteral("Launch Planning")},
        ContextTermSource::manual, std::nullopt);
    vocabulary.add({QStringLiteral("Annalise Hargreaves")}, ContextTermSource::contacts, std::nullopt);
    snippets.add(QStringLiteral("insert my scheduling link"),
                 QStringLiteral("Book a time with me: https://example.com/meet"));
    snippets.add(QStringLiteral("sign off"), QStringLiteral("Thanks, and talk soon. Sent on {{date}}"));
    privateApps.add(QStringLiteral("org.keepassxc.KeePassXC"));
    privateApps.add(QStringLiteral("org.gnome.Evolution"));
    // The two texts differ in two places, "build" against "bill" and "staging" against "stage in".
    ConfidenceReview review;
    review.primaryText = QStringLiteral("Ship the build to staging on Friday.");
    review.alternateText = QStringLiteral("Ship the bill to stage in on Friday.");
    review.similarity = 0.734;
    reviews.insert(review);

    studio.showPage(0);
    // The row is selected before the field is changed, so the picture shows an edited replacement
    // beside its suggestion.
    studio.table(QStringLiteral("tavo.personalization.suggestions"))->selectRow(0);
    studio.suggestionReplacementField()->setText(QStringLiteral("Kubernetes (K8s)"));
    save(studio.window(), QStringLiteral("studio-learning"));
    studio.showPage(1);
    // As in the dictionary, the term is typed into the field first and addManualTerm() then takes
    // it from there.
    studio.manualTermField()->setText(QStringLiteral("abc"));
    studio.addManualTerm();
    save(studio.window(), QStringLiteral("studio-vocabulary"));
    studio.showPage(2);
    studio.table(QStringLiteral("tavo.personalization.snippets"))->selectRow(1);
    save(studio.window(), QStringLiteral("studio-snippets"));
    studio.showPage(3);
    save(studio.window(), QStringLiteral("studio-private-apps"));
    studio.showPage(4);
    studio.table(QStringLiteral("tavo.personalization.confidence"))->selectRow(0);
    // Called before the picture, so whatever the copy changes on the page is in it.
    studio.copyAlternate();
    save(studio.window(), QStringLiteral("studio-confidence"));
    // A page as the workbench shows it: alone, with its own status line.
    QWidget* embedded = studio.workbenchPage(std::nullopt, 4);
    embedded->resize(960, 720);
    // The workbench scrolls it at least 720 high and as wide as its content area (642 at the
    // window's least size), up to 1.35 times 960.
    save(embedded, QStringLiteral("studio-confidence-embedded"),
         test::CheckedSizes{{642, 720}, {960, 720}, {1296, 900}});
    reviews.clear();
}

} // namespace
} // namespace tavo
