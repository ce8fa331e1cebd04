/*
 * Checks the Footprints page in two parts: the minutes-saved formula by itself, then the page
 * driven against a store and settings kept in a scratch folder. The fixture hands one settings
 * object both to the store, whose gate reads footprintsEnabled, and to the page, whose checkbox
 * writes it, so clicks, recorded dictations and shown totals meet in shared state. A recorded
 * dictation reaches the totals through the store's queue, so it has to be waited for before labels
 * are compared. The default locale and the alert hook are process-wide, so tests that change them
 * set them again at their end.
 */
#include "PageTestSupport.h"

#include "core/Settings.h"
#include "processing/FootprintsStore.h"
#include "support/TestSupport.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoLabel.h"
#include "ui/TavoPalette.h"
#include "windows/FootprintsWindowController.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <limits>

namespace tavo {
namespace {

// At 40 words a minute each word costs 1.5 s of typing. The result is words * 1.5 minus the spoken
// seconds, divided by 60 and rounded, with nothing below zero.
TEST(FootprintsTimeSaved, TypingAtFortyWordsAMinuteMinusSpeaking) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Both non-finite rows expect 0. Minus infinity needs its own care: subtracting it gives an
    // infinite saving, which a floor at zero would let through to the integer conversion.
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        qint64 words;
        double seconds;
        qint64 minutes;
    } cases[] = {
        {0, 0, 0},
        {100, 60, 2},    // 150 s of typing, 90 s saved: 1.5 rounds up
        {20, 10, 0},     // 20 s saved
        {20, 0, 1},      // exactly half a minute rounds away from zero
        {40, 31, 0},     // 29 s saved
        {10, 600, 0},    // speaking longer than typing never shows a negative value
        {4000, 600, 90}, // 100 min of typing, 10 spoken
        {1'000'000, 0, 25'000},
        {10, nan, 0},
        {10, -infinity, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FootprintsWindowController::minutesSaved(c.words, c.seconds), c.minutes)
            << c.words << " words in " << c.seconds << " s";
}

// Members are built in declaration order and destroyed in reverse. The page refers to the store
// and the settings, and the store's gate reads the settings, so this order has to stay.
class FootprintsPageTest : public ::testing::Test {
protected:
    QString folder = test::makeScratchDir(QStringLiteral("footprints"));
    QString file = folder + QStringLiteral("/footprints.json");
    UserDefaults defaults{folder + QStringLiteral("/Tavo.conf")};
    FootprintsStore store{file, [this] { return defaults.boolValue(SettingsKey::footprintsEnabled); }};
    FootprintsWindowController page{store, defaults};

    // The order is dictations, words, time, days; the expected lists below follow it.
    QStringList values() const {
        return {page.dictationsValue()->text(), page.wordsValue()->text(), page.timeValue()->text(),
                page.daysValue()->text()};
    }
    // Switches collection on first, because the store asks its gate about the setting. A failed
    // ASSERT here leaves only this helper, not the calling test.
    void recordDictation(int words, double seconds) {
        defaults.set(SettingsKey::footprintsEnabled, true);
        ASSERT_TRUE(store.record(QStringLiteral("word ").repeated(words), seconds, false));
        store.waitForPendingWrites(); // the count is written on the store's queue
    }
};

// The setting is never written in this test, so the off state comes from an absent key.
TEST_F(FootprintsPageTest, ANewPageShowsZerosAndTheOffState) {
    EXPECT_EQ(values(),
              (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0 min"), QStringLiteral("0")}));
    EXPECT_FALSE(page.enableCheckbox()->isChecked());
    EXPECT_EQ(page.statusLabel()->text(), QStringLiteral("Footprints are off"));
    EXPECT_EQ(page.statusLabel()->textColor(), TavoPalette::secondaryText());
    EXPECT_EQ(page.dictationsValue()->textColor(), TavoPalette::accentText());
    QWidget* view = page.embeddedView();
    for (const char* name :
         {"tavo.footprints.eyebrow", "tavo.footprints.summary", "tavo.footprints.enable", "tavo.footprints.status"})
        EXPECT_NE(view->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(page.enableCheckbox()->property("contentTintColor").value<QColor>(), TavoPalette::accentText());
    bool hasReset = false;
    for (const auto* button : view->findChildren<TavoActionButton*>())
        hasReset = hasReset || button->title() == QStringLiteral("Reset Footprints");
    EXPECT_TRUE(hasReset);
}

// 1,234 words take 1,851 s to type; less 60 s spoken that is 1,791 s, or 29.85 min, shown as 30.
// Both dictations fall on one day, so the last value is 1. No refresh is called: the page follows
// the store.
TEST_F(FootprintsPageTest, TotalsFollowTheStoreInTheUsersLocale) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    recordDictation(1200, 30);
    recordDictation(34, 30);
    EXPECT_EQ(values(), (QStringList{QStringLiteral("2"), QStringLiteral("1,234"), QStringLiteral("30 min"),
                                     QStringLiteral("1")}));
    QLocale::setDefault(QLocale::c());
}

TEST_F(FootprintsPageTest, TheCheckboxSwitchesCollectionAndKeepsTheTotals) {
    recordDictation(100, 60);
    defaults.set(SettingsKey::footprintsEnabled, false);
    // The helper left the setting on and the line above changed it behind the page. The checkbox
    // must show off before the click, since a click flips whatever state it shows.
    page.refresh();

    page.enableCheckbox()->click();
    EXPECT_TRUE(defaults.boolValue(SettingsKey::footprintsEnabled));
    EXPECT_EQ(page.statusLabel()->text(), QStringLiteral("Footprints are on \u00B7 Private Sessions never count"));
    EXPECT_EQ(page.statusLabel()->textColor(), TavoPalette::accentText());

    page.enableCheckbox()->click();
    EXPECT_FALSE(defaults.boolValue(SettingsKey::footprintsEnabled));
    EXPECT_EQ(page.statusLabel()->text(), QStringLiteral("Footprints are off"));
    EXPECT_EQ(values(),
              (QStringList{QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("2 min"), QStringLiteral("1")}));
    EXPECT_EQ(store.summary().dictations, 1);
}

TEST_F(FootprintsPageTest, ResetAsksFirstAndShowsZerosOnlyWhenItSucceeded) {
    recordDictation(100, 60);
    test::ScriptedConfirmation confirmation(false);
    page.resetFootprints();
    ASSERT_EQ(confirmation.questions().size(), 1u);
    EXPECT_EQ(confirmation.questions()[0].message, QStringLiteral("Reset Footprints?"));
    EXPECT_EQ(confirmation.questions()[0].detail,
              QStringLiteral("This permanently removes every locally stored aggregate. Dictation itself is not "
                             "affected."));
    EXPECT_EQ(confirmation.questions()[0].confirmTitle, QStringLiteral("Reset Footprints"));
    EXPECT_EQ(page.dictationsValue()->text(), QStringLiteral("1"));
    EXPECT_TRUE(QFile::exists(file));

    std::vector<std::pair<QString, QString>> alerts;
    // The hook writes into the local vector by reference, so it has to be cleared before this test
    // returns.
    TavoHooks::setAlert([&](const QString& message, const QString& detail) { alerts.emplace_back(message, detail); });
    confirmation.setAnswer(true);
    page.resetFootprints();
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(values(),
              (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0 min"), QStringLiteral("0")}));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(defaults.boolValue(SettingsKey::footprintsEnabled)); // the reset leaves the setting

    // A file that cannot be removed (a folder stands in its place) keeps the totals, and says so.
    recordDictation(100, 60);
    ASSERT_TRUE(QFile::remove(file));
    // The folder gets a child because an empty one could still be removed by a plain directory
    // removal. The scripted answer is still yes, so this reset fails at the file and not at the
    // question.
    ASSERT_TRUE(QDir().mkpath(file + QStringLiteral("/inside")));
    page.resetFootprints();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].first, QStringLiteral("Footprints could not be reset"));
    EXPECT_EQ(alerts[0].second, QStringLiteral("Tavo left the existing totals unchanged. Try again after checking "
                                               "access to Tavo\u2019s data folder."));
    EXPECT_EQ(page.dictationsValue()->text(), QStringLiteral("1"));
    EXPECT_EQ(store.summary().dictations, 1);
    TavoHooks::setAlert({});
}

} // namespace
} // namespace tavo
