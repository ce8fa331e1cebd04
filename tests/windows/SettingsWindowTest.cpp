// The Settings window: defaults on an empty settings file, what each control writes, the status
// lines, the sound preview, launch at login, the page host and the shortcut recorder's life.
#include "SettingsTestSupport.h"

#include "dictation/DictationSoundPlayer.h"
#include "dictation/DictationSounds.h"
#include "platform/SoundPlayer.h"
#include "processing/BackgroundConfidenceVerifier.h"
#include "speech/ModelStore.h"
#include "speech/VerificationStamp.h"
#include "ui/BundleInformation.h"
#include "ui/DarkAppearance.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoCardView.h"
#include "ui/TavoFocusableSegmentedControl.h"
#include "ui/TavoLabel.h"
#include "ui/TavoNavButton.h"
#include "ui/TavoPalette.h"
#include "windows/SettingsWindowController.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <algorithm>

#include <algorithm>
#include <functional>

using namespace tavo;
using namespace tavo::test;

namespace {

class SettingsWindow : public FreshSettings {
protected:
    // The functions made by services() hold a pointer to this object, so it has to outlive the
    // controllers. It does, as a fixture member, because controllers local to a test die first.
    // loginFails is read at each call and can be changed later, but the microphone list is copied
    // when services() runs, so change it before that.
    SettingsDesktop desktop;

    // Reads back what is really stored, not what the controls claim. Pending writes are synced
    // first, then a second QSettings opens the same file and lists its keys. A default that was
    // only read does not appear here, so an empty list means nothing was written.
    static QStringList storedKeys() {
        UserDefaults::standard().sync();
        QSettings file(UserDefaults::standard().fileName(), QSettings::IniFormat);
        return file.allKeys();
    }
    // The microphone menu is filled from a background queue, so it may still be empty just after
    // construction. Waiting for one entry also works on a desktop without microphones, because the
    // menu then gets a placeholder entry. Tests that touch the menu have to wait here first.
    static bool microphonesListed(SettingsWindowController& settings) {
        return waitUntil([&] { return settings.microphonePopup()->count() > 0; });
    }
};

// Nothing is stored, shown or refreshed here, so the texts and states checked are the ones the
// constructor alone sets up. The stored keys are looked at last, so that a write made by any of
// the reads before it would show up too.
TEST_F(SettingsWindow, FreshDefaultsOnAnEmptySettingsFile) {
    SettingsWindowController settings(desktop.services());
    EXPECT_EQ(settings.shortcutButton()->text(), QStringLiteral("Right Alt"));
    EXPECT_EQ(settings.modePopup()->currentText(), QStringLiteral("Hold to Dictate"));
    EXPECT_EQ(settings.listeningDisplayControl()->selectedSegment(), 0);
    EXPECT_EQ(settings.listeningDisplayDescriptionLabel()->text(),
              QStringLiteral("Shows Tavo's live words and recording status while you speak."));
    EXPECT_EQ(settings.listeningPositionPopup()->currentText(), QStringLiteral("Hover Near Target Window"));
    EXPECT_TRUE(settings.listeningPositionPopup()->isEnabled());
    EXPECT_EQ(settings.soundPopup()->currentText(), QStringLiteral("Subtle"));
    for (QCheckBox* on :
         {settings.zeroWaitCheckbox(), settings.continuationsCheckbox(), settings.silenceAudioCheckbox(),
          settings.learningCheckbox(), settings.contextCheckbox(), settings.historyCheckbox(),
          settings.automaticUpdatesCheckbox(), settings.automaticDownloadsCheckbox()})
        EXPECT_TRUE(on->isChecked()) << on->text().toStdString();
    EXPECT_FALSE(settings.confidenceCheckbox()->isChecked());
    EXPECT_FALSE(settings.launchAtLoginCheckbox()->isChecked());
    EXPECT_EQ(settings.speechProfilePopup()->currentText(), QStringLiteral("Standard"));
    EXPECT_EQ(settings.speechProfileDescriptionLabel()->text(),
              QStringLiteral("Keeps your wording intact and applies your approved spelling and vocabulary rules."));
    EXPECT_EQ(settings.startupStatusLabel()->text(),
              QStringLiteral("This build of Tavo does not look for new versions itself, and no package manager "
                             "updates a copy built from its source code. To update it, build a newer version."));
    EXPECT_EQ(settings.messageLabel()->text(),
              QStringLiteral("Hold Right Alt to dictate; release to stop and insert."));
    // The wait comes before the check for stored keys, so that filling the menu, which selects its
    // first device, is also proved not to store that device as a choice.
    ASSERT_TRUE(microphonesListed(settings));
    EXPECT_EQ(settings.microphonePopup()->currentText(), QStringLiteral("Desk Microphone"));
    // Showing all that wrote nothing.
    EXPECT_TRUE(storedKeys().isEmpty()) << storedKeys().join(QLatin1Char(',')).toStdString();
}

// One controller lives through the whole list and is never refreshed: a write to the settings has
// to reach the controls by itself. The changes add up, so a later case runs with the earlier ones
// still in force.
TEST_F(SettingsWindow, ControlsFollowChangesMadeElsewhere) {
    SettingsWindowController settings(desktop.services());
    // What the update controller, the Checkup or a second settings window may write meanwhile.
    const struct {
        const char* name;
        // Writes through Settings, past the controls, as another part of the program would.
        std::function<void()> change;
        // Reads the controls only. It must hold right after the change, since the loop runs no
        // events in between.
        std::function<bool()> shown;
    } cases[] = {
        {"update checks off", [] { Settings::setBool(SettingsKey::automaticallyChecksForUpdates, false); },
         [&] {
             // Switching the checks off also disables the downloads box. The next case therefore
             // looks only at whether that box is checked: it is disabled already.
             return !settings.automaticUpdatesCheckbox()->isChecked() &&
                    !settings.automaticDownloadsCheckbox()->isEnabled();
         }},
        {"update downloads off", [] { Settings::setBool(SettingsKey::automaticallyDownloadsUpdates, false); },
         [&] { return !settings.automaticDownloadsCheckbox()->isChecked(); }},
        {"history off", [] { Settings::setBool(SettingsKey::saveTranscriptionHistory, false); },
         [&] { return !settings.historyCheckbox()->isChecked(); }},
        {"speech profile", [] { Settings::setSpeechProfile(SpeechProfile::disfluencyAssist); },
         [&] {
             // The menu has to list the profiles in the order of allSpeechProfiles, so the
             // position of the profile in that array is the index expected in the menu.
             return settings.speechProfilePopup()->currentIndex() ==
                    int(std::ranges::find(allSpeechProfiles, SpeechProfile::disfluencyAssist) -
                        allSpeechProfiles.begin());
         }},
        {"toggle mode", [] { Settings::setActivationMode(ActivationMode::toggle); },
         [&] { return settings.modePopup()->currentIndex() == 1; }},
    };
    for (const auto& c : cases) {
        c.change();
        EXPECT_TRUE(c.shown()) << c.name;
    }
}

// Pairs a getter of the controller with the key its box may write. The two update boxes are left
// out because they only report through callbacks and store nothing, and launch at login goes to
// the desktop service instead.
TEST_F(SettingsWindow, EachCheckboxWritesOnlyItsOwnKey) {
    const std::vector<std::pair<QCheckBox* (SettingsWindowController::*)() const, QString>> boxes = {
        {&SettingsWindowController::zeroWaitCheckbox, SettingsKey::enableZeroWaitChaining},
        {&SettingsWindowController::continuationsCheckbox, SettingsKey::enableVoiceContinuations},
        {&SettingsWindowController::silenceAudioCheckbox, SettingsKey::silenceSystemAudioWhileRecording},
        {&SettingsWindowController::learningCheckbox, SettingsKey::learnFromCorrections},
        {&SettingsWindowController::contextCheckbox, SettingsKey::useContextVocabulary},
        {&SettingsWindowController::confidenceCheckbox, SettingsKey::enableConfidenceVerification},
        {&SettingsWindowController::historyCheckbox, SettingsKey::saveTranscriptionHistory},
    };
    for (const auto& [box, key] : boxes) {
        // Without a new file the keys of the boxes clicked earlier would still be listed and the
        // comparison with a single key would fail from the second round on. It has to run before
        // the controller is built, which reads its first state from the file.
        SetUp(); // a fresh file for each box
        SettingsWindowController settings(desktop.services());
        QCheckBox* checkbox = (settings.*box)();
        // The starting state is read, not assumed: the confidence box starts unchecked while the
        // others start checked. The click must store the opposite, so false becomes true for that
        // one and true becomes false for the rest.
        const bool before = checkbox->isChecked();
        checkbox->click();
        // Compares the whole list, so a missing write, a second key or a wrong key all fail.
        EXPECT_EQ(storedKeys(), QStringList{key}) << key.toStdString();
        EXPECT_EQ(Settings::boolValue(key), !before) << key.toStdString();
    }
}

TEST_F(SettingsWindow, ZeroWaitAndBehaviourReportTheShortcutAndMode) {
    SettingsWindowController settings(desktop.services());
    std::vector<std::pair<DictationShortcut, ActivationMode>> reports;
    // The callback gets both values whichever of the two changed, so a listener can take over the
    // pair without reading the settings.
    settings.onSettingsChange = [&](const DictationShortcut& s, ActivationMode m) { reports.emplace_back(s, m); };
    settings.zeroWaitCheckbox()->click();
    settings.continuationsCheckbox()->click(); // reports nothing
    settings.modePopup()->setCurrentIndex(1);
    // QComboBox sends activated only when a user picks an entry, not when setCurrentIndex is
    // called from code. The test therefore sets the index and then emits the signal with the same
    // value; without the signal the choice would not be handled.
    Q_EMIT settings.modePopup()->activated(1);
    // Three controls were used but only two report: the zero-wait click is entry 0 and the mode
    // change entry 1. The shortcut in entry 1 is still the default, since only the mode was
    // changed.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].second, ActivationMode::toggle);
    EXPECT_EQ(reports[1].first, DictationShortcut::defaultShortcut());
    // Checks the raw string in the file, so renaming the stored value would fail here even if
    // reading and writing still agreed with each other.
    EXPECT_EQ(UserDefaults::standard().string(SettingsKey::activationMode), QStringLiteral("toggle"));
    EXPECT_EQ(settings.messageLabel()->text(),
              QStringLiteral("Behavior updated. Press Right Alt to start; press it again to stop and insert."));
}

TEST_F(SettingsWindow, HiddenDisablesThePositionMenu) {
    SettingsWindowController settings(desktop.services());
    // Setting the segment from the test is followed by a direct call of the handler, which reads
    // the selection, stores the mode and updates the description and the position menu. Segment 3
    // is the hidden mode.
    settings.listeningDisplayControl()->setSelectedSegment(3);
    settings.listeningDisplayChanged();
    EXPECT_EQ(Settings::listeningDisplayMode(), ListeningDisplayMode::hidden);
    EXPECT_FALSE(settings.listeningPositionPopup()->isEnabled());
    EXPECT_EQ(settings.listeningDisplayDescriptionLabel()->text(),
              QStringLiteral("Keeps the screen completely clear while Tavo listens and transcribes."));
    // Any mode that shows something must enable the position menu again; segment 2 stands for
    // those here. The position test below needs the menu back in that state.
    settings.listeningDisplayControl()->setSelectedSegment(2);
    settings.listeningDisplayChanged();
    EXPECT_TRUE(settings.listeningPositionPopup()->isEnabled());

    settings.listeningPositionPopup()->setCurrentIndex(1);
    Q_EMIT settings.listeningPositionPopup()->activated(1);
    EXPECT_EQ(Settings::listeningDisplayPosition(), ListeningDisplayPosition::top);
}

// The page promises only what this build does: Tavo never downloads or installs a package, and
// without a release feed it does not even look.
TEST_F(SettingsWindow, UpdateTextsSayWhatThisBuildDoes) {
    struct Case {
        const char* name;
        bool feed;
        // Together with feed this gives four combinations. The feed decides whether the check box
        // is offered, and the installation decides which way of updating the status line names.
        Installation installation;
        const char* status;
    };
    const Case cases[] = {
        {"packaged, with a release feed", true, Installation::packageManager,
         "Tavo will look once a day and tell you when a new version is out. Install it with your package manager or "
         "from the download page."},
        {"packaged, without a release feed", false, Installation::packageManager,
         "This build of Tavo does not look for new versions itself. Your package manager brings them with the rest "
         "of your system."},
        {"built from source, with a release feed", true, Installation::builtFromSource,
         "Tavo will look once a day and tell you when a new version is out. Build it from its source code or get it "
         "from the download page."},
        {"built from source, without a release feed", false, Installation::builtFromSource,
         "This build of Tavo does not look for new versions itself, and no package manager updates a copy built "
         "from its source code. To update it, build a newer version."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsServices services = desktop.services();
        services.hasReleaseFeed = c.feed;
        services.installation = c.installation;
        // A new controller for each case, because the services are handed over at construction.
        SettingsWindowController settings(services);
        // isHidden is asked instead of isVisible because the window is never shown: in an unshown
        // window isVisible is false for every child, while isHidden still tells whether the box
        // itself was hidden.
        EXPECT_TRUE(settings.automaticDownloadsCheckbox()->isHidden());
        // Without a feed there is nothing to check, so the box disappears; with one it is offered.
        // The text is compared in both cases, also while the box is hidden.
        EXPECT_EQ(settings.automaticUpdatesCheckbox()->isHidden(), !c.feed);
        EXPECT_EQ(settings.startupStatusLabel()->text(), QString::fromUtf8(c.status));
        EXPECT_EQ(settings.automaticUpdatesCheckbox()->text(), QStringLiteral("Automatically check for new versions"));
    }
}

// Follows the two update switches through click, callback and reload. The controller only reports
// a click; the listener is the one to store it. Here the listeners just record, so the settings
// file stays empty until the test plays the updater.
TEST_F(SettingsWindow, UpdateStatusLinesFollowTheSwitch) {
    SettingsServices services = desktop.services();
    services.hasReleaseFeed = true;
    services.installation = Installation::packageManager;
    SettingsWindowController settings(services);
    std::vector<bool> checks, downloads;
    settings.onAutomaticUpdatesChange = [&](bool on) { checks.push_back(on); };
    settings.onAutomaticDownloadsChange = [&](bool on) { downloads.push_back(on); };

    // This click has to come before the one on the checks box: turning the checks off disables the
    // downloads box, and click() does nothing on a disabled button. The status line stays the
    // same, because the downloads switch does not change what it says.
    settings.automaticDownloadsCheckbox()->click();
    EXPECT_EQ(settings.startupStatusLabel()->text(),
              QStringLiteral("Tavo will look once a day and tell you when a new version is out. Install it with your "
                             "package manager or from the download page."));
    settings.automaticUpdatesCheckbox()->click();
    EXPECT_FALSE(settings.automaticDownloadsCheckbox()->isEnabled());
    EXPECT_FALSE(settings.automaticDownloadsCheckbox()->isChecked()); // its own state is kept
    EXPECT_EQ(settings.startupStatusLabel()->text(),
              QStringLiteral("Automatic checks are off. You can still check from About or the Tavo menu."));
    // Both switches start on, so one click each gives exactly one report with the value false. A
    // second entry would mean that updating one box also fired the other one's callback.
    EXPECT_EQ(checks, std::vector<bool>{false});
    EXPECT_EQ(downloads, std::vector<bool>{false});
    // The page writes neither key itself; the updater keeps them.
    EXPECT_TRUE(storedKeys().isEmpty());

    // What the updater stored is what the next reload shows.
    Settings::setBool(SettingsKey::automaticallyChecksForUpdates, true);
    // Both keys are stored as true while the downloads box still shows the unchecked state from
    // its click, so the reload has to bring back the check mark as well as enable the box.
    Settings::setBool(SettingsKey::automaticallyDownloadsUpdates, true);
    settings.refresh();
    EXPECT_TRUE(settings.automaticDownloadsCheckbox()->isEnabled());
    EXPECT_TRUE(settings.automaticDownloadsCheckbox()->isChecked());
}

// A second opinion whose model will not load says so under its switch, while the switch is on,
// and the line goes when a model loads again.
TEST_F(SettingsWindow, TheSecondOpinionSwitchSaysWhyItCannotRun) {
    auto status = std::make_shared<SecondOpinionStatus>();
    SettingsServices services = desktop.services();
    // The lambda holds its own reference to the shared status, so the status lives as long as the
    // services that ask for it. The test keeps the other reference to change the problem later.
    services.secondOpinionProblem = [status] { return status->problem(); };
    // The confidence check is off by default, and the line is shown only while it is on. It is
    // switched on before the controller is built, so the line is hidden at first only because
    // there is no problem yet.
    Settings::setBool(SettingsKey::enableConfidenceVerification, true);
    SettingsWindowController settings(services);
    // The window has to be open on this page: isVisible is true only if the widget and all its
    // parents are shown, so on another page the later checks would fail.
    settings.show(SettingsWindowController::intelligence);
    auto* line = settings.pages()[SettingsWindowController::intelligence]->findChild<TavoLabel*>(
        QStringLiteral("tavo.settings.second-opinion-problem"));
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isVisible());

    const QString problem =
        QStringLiteral("The second opinion is off: Tavo could not load ggml-small.en.bin (not a Whisper model).");
    // No refresh follows, so a change of the status must reach the line by itself, both when a
    // problem appears and when it is taken back with nullopt.
    status->setProblem(problem);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), problem);
    // The problem stays set while the switch is off. Switching it on again therefore brings the
    // line back without a new report.
    settings.confidenceCheckbox()->click(); // off: nothing to explain
    EXPECT_FALSE(line->isVisible());
    settings.confidenceCheckbox()->click();
    EXPECT_TRUE(line->isVisible());
    status->setProblem(std::nullopt);
    EXPECT_FALSE(line->isVisible());
}

// Offline, the Models page says which file the chosen model needs and in which folder, and copies
// the folder's path.
TEST_F(SettingsWindow, TheModelsPageNamesTheChosenModelsFileAndFolder) {
    // One model of each engine, so that the file name and the size in the text are seen to follow
    // the choice and are not fixed texts.
    for (const TranscriptionModelID model :
         {TranscriptionModelID::parakeetEnglish, TranscriptionModelID::whisperBaseEnglish}) {
        SCOPED_TRACE(rawValue(model).toStdString());
        Settings::setTranscriptionModel(model);
        SettingsWindowController settings(desktop.services());
        settings.show(SettingsWindowController::models);
        QWidget* page = settings.pages()[SettingsWindowController::models];
        auto* files = page->findChild<TavoLabel*>(QStringLiteral("tavo.models.files"));
        auto* copy = page->findChild<TavoActionButton*>(QStringLiteral("tavo.models.copy-folder"));
        ASSERT_NE(files, nullptr);
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(files->isVisible());
        EXPECT_TRUE(files->text().contains(fileName(model))) << files->text().toStdString();
        EXPECT_TRUE(files->text().contains(ModelStore::modelsDirectory())) << files->text().toStdString();
        // The size is formatted with the current default locale, as the page does it, so the test
        // does not depend on how the machine groups digits.
        EXPECT_TRUE(files->text().contains(QLocale().toString(expectedSize(model))));
        // The copy says that it copied, and what.
        EXPECT_FALSE(settings.modelsFolderCopiedLabel()->isVisible());
        // Before the click the confirmation must be hidden, after it visible. The clipboard is
        // read as well, so a confirmation without a real copy would fail.
        copy->click();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), ModelStore::modelsDirectory());
        EXPECT_TRUE(settings.modelsFolderCopiedLabel()->isVisible());
        EXPECT_EQ(settings.modelsFolderCopiedLabel()->text(),
                  QStringLiteral("Copied to the clipboard: ") + ModelStore::modelsDirectory());
        settings.window()->hide();
    }
}

// In the workbench, whose window is shorter than the page, the line and its button are the
// page's last content: scrolled to the end, they are whole inside the page's scroll view, with
// room below them as the cards above have.
TEST_F(SettingsWindow, TheModelFilesLineIsWholeInsideTheScrolledModelsPage) {
    Settings::setTranscriptionModel(TranscriptionModelID::whisperBaseEnglish);
    SettingsWindowController settings(desktop.services());
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    // The page is itself the scroll view. The cast gives access to its scroll bar and viewport,
    // and the assertion stops the test if the page were some other widget.
    auto* page = qobject_cast<QAbstractScrollArea*>(settings.workbenchPage(SettingsWindowController::models));
    ASSERT_NE(page, nullptr);
    column->addWidget(page);
    // The workbench's content area at its opening size.
    host.resize(840, 640);
    host.show();
    // A maximum above 0 means the content is taller than the viewport. Were the page to fit, the
    // two views would be whole without scrolling and the checks below would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return page->verticalScrollBar()->maximum() > 0; })) << "the page does not scroll";
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
    // Lets the move caused by the scroll bar take effect before the positions are read.
    QCoreApplication::processEvents();
    QWidget* viewport = page->viewport();
    for (const char* name : {"tavo.models.files", "tavo.models.copy-folder"}) {
        SCOPED_TRACE(name);
        auto* view = page->findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->isVisible());
        // The views sit somewhere inside the scrolled content, so their position is converted into
        // viewport coordinates. There a part that is cut off at the top has a negative y and one
        // cut off below ends past the viewport height.
        const QRect shown(view->mapTo(viewport, QPoint(0, 0)), view->size());
        EXPECT_TRUE(viewport->rect().contains(shown))
            << shown.y() << "+" << shown.height() << " in " << viewport->height();
        // QRect::bottom() is the last row inside the rectangle, not the one after it. In a
        // viewport 600 high, a view at y 560 with height 24 ends in row 583, and 600 - 583 gives
        // 17.
        EXPECT_GE(viewport->height() - shown.bottom(), 16) << "no room below the line";
    }
}

// A file put into the models folder by hand is checked as a download is, by size and SHA-256;
// the published one is stamped and used, another is refused with the size the right one has.
TEST_F(SettingsWindow, AModelFilePlacedByHandIsCheckedThenUsedOrRefused) {
    const TranscriptionModelID model = TranscriptionModelID::whisperBaseEnglish;
    const QByteArray published(4096, 'p');
    struct Case {
        const char* name;
        // The bytes written into the models folder. One case matches, one has the right size but
        // another hash, and one already differs in size, so the two refusals have different texts.
        QByteArray placed;
        QString said;
        // Tells whether the file must be reported as the model to use and get a stamp. Both go
        // together: a refused file has neither.
        bool used;
    };
    const QString name = fileName(model);
    const Case cases[] = {
        {"the published file", published, name + QStringLiteral(" is the published file."), true},
        {"same size, other bytes", QByteArray(4096, 'x'),
         name + QStringLiteral(" in the models folder is not the published file (4,096 bytes). Replace it with the "
                               "published file."),
         false},
        {"cut short", QByteArray(100, 'p'),
         name + QStringLiteral(" in the models folder has 100 bytes; the published file has 4,096 bytes. Replace it "
                               "with the published file."),
         false},
    };
    const QLocale before;
    // The expected texts contain 4,096 with a comma, which depends on the default locale, so it is
    // fixed to US English here. The guard puts the former locale back also when an assertion
    // leaves the test early; otherwise the tests that run later would inherit it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    ModelStore::ensureDirectory();
    const QString path = ModelStore::destinationPath(model);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        // A stamp left by the case before would make the check for a stamp at the end speak of the
        // wrong file, so it is removed along with the file.
        QFile::remove(VerificationStamp::pathFor(path));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.placed);
        // Closing flushes the bytes to disk. The controller, built afterwards, must find the
        // complete file, or it would judge a shorter one.
        file.close();
        Settings::setTranscriptionModel(model);
        SettingsServices services = desktop.services();
        // Replaces the published data for whichever model is asked about. The lambda refers to
        // locals of the test, which are declared before the controller and so outlive it.
        services.publishedFile = [&](TranscriptionModelID) {
            return PublishedModelFile{
                {},
                path,
                published.size(),
                QString::fromLatin1(QCryptographicHash::hash(published, QCryptographicHash::Sha256).toHex())};
        };
        SettingsWindowController settings(services);
        std::vector<TranscriptionModelID> used;
        settings.onModelChange = [&](TranscriptionModelID chosen) { used.push_back(chosen); };
        // The callback is in place before the reload and before the wait below, so the report of
        // an accepted file is not missed.
        settings.refresh();
        // The answer is not there at once, so the text is polled. When the wait gives up, the text
        // actually shown is printed.
        EXPECT_TRUE(waitUntil([&] { return settings.placedModelFileLabel()->text() == c.said; }))
            << settings.placedModelFileLabel()->text().toStdString();
        // An accepted file must be reported exactly once, a refused one not at all. Comparing the
        // whole list also catches a second report for the same file.
        EXPECT_EQ(used, c.used ? std::vector{model} : std::vector<TranscriptionModelID>{});
        EXPECT_EQ(VerificationStamp::read(path).has_value(), c.used);
        if (c.used) continue;
        // Try Again set the refused file aside: the line about it goes with it.
        QFile::remove(path + QStringLiteral(".refused"));
        // QFile::rename does not overwrite an existing file, so an earlier .refused file has to be
        // gone first. The rename is asserted, because with the file still in place the line would
        // rightly stay.
        ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".refused")));
        // The status update is what makes the page look at the folder again; the rename alone is
        // not announced to it.
        settings.updateModelPreparationStatus(ModelPreparationStatus::failed(model, QStringLiteral("Set aside.")));
        EXPECT_TRUE(settings.placedModelFileLabel()->isHidden());
        EXPECT_EQ(settings.placedModelFileLabel()->text(), QString());
    }
    // Clears the models folder, so that a test running later does not find this small file or its
    // stamp.
    QFile::remove(path + QStringLiteral(".refused"));
    QFile::remove(path);
    QFile::remove(VerificationStamp::pathFor(path));
}

// Records what a real dictation sound player would play.
class RecordingSoundPlayer : public SoundPlayer {
public:
    // Name and volume in the order of playing. Holding both lets a test notice the right sound at
    // the wrong volume.
    std::vector<DictationSound> played;
    // Returns true, so the caller takes the sound as played.
    bool play(const QString& name, float volume) override {
        played.push_back({name, volume});
        return true;
    }
};

TEST_F(SettingsWindow, SoundPreviewPlaysEachStylesStartSoundAtItsVolume) {
    auto player = std::make_shared<RecordingSoundPlayer>();
    DictationSoundPlayer sounds(player);
    SettingsServices services = desktop.services();
    // Puts a real dictation sound player behind the preview in place of the desktop's counter. It
    // ends in the recording player, so the test sees which sound file and volume come out. The
    // lambda refers to sounds, which is declared before the controller and outlives it.
    services.playStartSound = [&sounds] { sounds.playStart(); };
    SettingsWindowController settings(std::move(services));

    struct Case {
        int index;
        DictationSoundStyle style;
        QString status;
    };
    // The order 2, 1, 0 starts away from the stored default, which is subtle at index 1, so each
    // step is a real change of the style.
    for (const Case& c : {Case{2, DictationSoundStyle::classic, QStringLiteral("Previewing classic sounds.")},
                          Case{1, DictationSoundStyle::subtle, QStringLiteral("Previewing subtle sounds.")},
                          Case{0, DictationSoundStyle::off, QStringLiteral("Dictation sounds are off.")}}) {
        player->played.clear();
        settings.soundPopup()->setCurrentIndex(c.index);
        Q_EMIT settings.soundPopup()->activated(c.index);
        // The style has to be stored before the preview plays, because the player is asked for its
        // start sound without being told a style; otherwise the previous style would be heard.
        EXPECT_EQ(Settings::soundStyle(), c.style);
        EXPECT_EQ(settings.lookAndSoundStatusLabel()->text(), c.status);
        sounds.settle();
        // For the style off there are no sounds, and the list must then stay empty: choosing off
        // previews nothing.
        const auto expected = dictationSounds(c.style);
        if (expected)
            EXPECT_EQ(player->played, std::vector<DictationSound>{expected->start});
        else
            EXPECT_TRUE(player->played.empty());
    }
    // A reload leaves the sound line alone.
    settings.refresh();
    EXPECT_EQ(settings.lookAndSoundStatusLabel()->text(), QStringLiteral("Dictation sounds are off."));
}

TEST_F(SettingsWindow, LaunchAtLoginReportsAndAFailurePutsTheSwitchBack) {
    SettingsWindowController settings(desktop.services());
    // The desktop answers through a zero timer, which fires only when the event loop runs. The
    // status line is therefore polled, not read directly after the click.
    const auto statusIs = [&](const QString& text) {
        return test::waitUntil([&] { return settings.startupStatusLabel()->text() == text; });
    };
    settings.launchAtLoginCheckbox()->click();
    EXPECT_TRUE(desktop.loginEnabled);
    EXPECT_TRUE(statusIs(QStringLiteral("Tavo will open automatically when you log in.")))
        << settings.startupStatusLabel()->text().toStdString();

    desktop.loginFails = true;
    settings.launchAtLoginCheckbox()->click();
    EXPECT_TRUE(statusIs(QStringLiteral("Could not change login setting: The autostart folder is read-only.")))
        << settings.startupStatusLabel()->text().toStdString();
    EXPECT_TRUE(settings.launchAtLoginCheckbox()->isChecked()); // back to the real state
    // The next reload shows the update summary again.
    settings.refresh();
    EXPECT_TRUE(settings.startupStatusLabel()->text().startsWith(QStringLiteral("This build of Tavo")));
}

TEST_F(SettingsWindow, MicrophoneChoiceIsStoredAndReported) {
    SettingsWindowController settings(desktop.services());
    // Without the wait the menu could still be empty, and there would be no entry at index 1 to
    // select.
    ASSERT_TRUE(microphonesListed(settings));
    QStringList reported;
    settings.onMicrophoneChange = [&](const QString& id) { reported << id; };
    settings.microphonePopup()->setCurrentIndex(1);
    Q_EMIT settings.microphonePopup()->activated(1);
    // The identifier is stored and reported, not the visible name: the second entry reads Headset
    // but gives headset.
    EXPECT_EQ(Settings::microphoneDeviceUID(), std::optional<QString>(QStringLiteral("headset")));
    EXPECT_EQ(reported, QStringList{QStringLiteral("headset")});
}

TEST_F(SettingsWindow, NoMicrophoneGivesADisabledMenuThatChoosesNothing) {
    // The list is emptied before services() is called, since that call copies it.
    desktop.microphones.clear();
    SettingsWindowController settings(desktop.services());
    ASSERT_TRUE(microphonesListed(settings));
    EXPECT_EQ(settings.microphonePopup()->currentText(), QStringLiteral("No microphone found"));
    EXPECT_FALSE(settings.microphonePopup()->isEnabled());
    // A disabled menu sends no choice of its own, so the handler is called directly. It must not
    // take the placeholder text for a device and store it.
    settings.microphoneChanged();
    EXPECT_FALSE(Settings::microphoneDeviceUID());
}

TEST_F(SettingsWindow, FixedSizeWindowAndPageSwitching) {
    SettingsWindowController settings(desktop.services());
    // Without a page the window opens on the current one, which is page 0 in a new controller.
    settings.show(std::nullopt);
    EXPECT_EQ(settings.window()->size(), QSize(682, 802));
    // Equal minimum and maximum sizes are what keeps the user from resizing the window.
    EXPECT_EQ(settings.window()->minimumSize(), settings.window()->maximumSize());
    EXPECT_EQ(settings.window()->windowTitle(), QStringLiteral("Tavo Settings"));
    EXPECT_EQ(settings.pageTitleLabel()->text(), QStringLiteral("General"));
    EXPECT_EQ(settings.pageSubtitleLabel()->text(), QStringLiteral("Shape how Tavo sounds and starts."));
    EXPECT_TRUE(settings.navButtons()[0]->isSelectedPage());

    settings.navButtons()[4]->click();
    EXPECT_EQ(settings.currentPage(), 4);
    EXPECT_EQ(settings.pageTitleLabel()->text(), QStringLiteral("Privacy"));
    // Looks at all navigation buttons, so that the button of the page just left is also seen to be
    // unselected.
    for (std::size_t i = 0; i < settings.navButtons().size(); ++i)
        EXPECT_EQ(settings.navButtons()[i]->isSelectedPage(), i == 4);
    EXPECT_TRUE(settings.pages()[4]->isVisible());
    EXPECT_FALSE(settings.pages()[0]->isVisible());

    // An invalid page leaves the current one.
    settings.show(7);
    // Valid pages run from 0 to pageCount - 1. The values 7 and -1 lie on either side, and both
    // must leave page 4 in place.
    settings.show(-1);
    EXPECT_EQ(settings.currentPage(), 4);
    settings.show(2);
    EXPECT_EQ(settings.pageTitleLabel()->text(), QStringLiteral("Models"));
    settings.window()->close();
}

TEST_F(SettingsWindow, WorkbenchPageDetachesAndOutOfRangeGivesAnEmptyView) {
    SettingsWindowController settings(desktop.services());
    // A page other than the first is chosen, so that a fall back to page 0 on an invalid number
    // would be noticed.
    settings.showPage(3);
    for (int invalid : {5, -1}) {
        // The empty view for an invalid page belongs to the caller, hence the unique_ptr. A valid
        // page stays the controller's own widget, as the comparison with pages() below shows, and
        // must not be deleted this way.
        std::unique_ptr<QWidget> empty(settings.workbenchPage(invalid));
        ASSERT_TRUE(empty);
        EXPECT_TRUE(empty->children().isEmpty());
        EXPECT_EQ(settings.currentPage(), 3);
    }
    QWidget* general = settings.workbenchPage(0);
    EXPECT_EQ(general, settings.pages()[0].data());
    // The page comes without a parent, ready to be placed in another layout, and without the
    // navigation buttons, which stay in the settings window.
    EXPECT_EQ(general->parentWidget(), nullptr);
    EXPECT_TRUE(general->findChildren<TavoNavButton*>().isEmpty());
    auto* checks = general->findChild<QCheckBox*>(QStringLiteral("tavo.settings.automatic-update-checks"));
    auto* downloads = general->findChild<QCheckBox*>(QStringLiteral("tavo.settings.automatic-update-downloads"));
    EXPECT_TRUE(checks && downloads);

    // Hosted elsewhere, then shown in the window again: it moves back.
    QWidget host;
    general->setParent(&host);
    // Takes the page out of the host and back into the window. This has to happen before the host
    // is destroyed, because a QWidget deletes its children.
    settings.prepareForDiagnostics(0);
    EXPECT_NE(general->parentWidget(), &host);
    EXPECT_EQ(general->window(), settings.window());
}

// The recorder as the window drives it: key events reach the armed window as Qt delivers them.
class ShortcutRecording : public SettingsWindow {
protected:
    // Held by pointer because it can be built only after the base SetUp has put the fresh settings
    // file in place. As a member of the derived class it is destroyed before desktop, which its
    // services point to.
    std::unique_ptr<SettingsWindowController> settings;
    // Shortcuts reported through onSettingsChange since the test began. Its size shows whether a
    // recording was saved, and how often.
    std::vector<DictationShortcut> saves;

    // Leaves the recorder armed at the end, so the tests start in the middle of a recording. The
    // page is selected and the window shown before that, because leaving or hiding the page ends a
    // recording. The attribute lets the window count as visible without appearing on the screen.
    void SetUp() override {
        SettingsWindow::SetUp();
        settings = std::make_unique<SettingsWindowController>(desktop.services());
        settings->onSettingsChange = [this](const DictationShortcut& s, ActivationMode) { saves.push_back(s); };
        settings->prepareForDiagnostics(SettingsWindowController::dictation);
        settings->window()->setAttribute(Qt::WA_DontShowOnScreen);
        settings->window()->show();
        settings->beginCapture();
    }
    void TearDown() override { settings->window()->close(); }

    // Sends one key event carrying the keysym as its native virtual key. The Qt key is left
    // unknown, so the recorder has to identify the key by the keysym. The modifiers are those held
    // before the event, as X reports them: pressing Alt comes with none, releasing it comes with
    // Alt.
    void key(QEvent::Type type, unsigned long keysym, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(type, Qt::Key_unknown, modifiers, 0, quint32(keysym), 0);
        QCoreApplication::sendEvent(settings->shortcutButton(), &event);
    }
};

// X11 keysyms, passed to key() as the native key of the event.
constexpr unsigned long keysymAltR = 0xffea, keysymControlL = 0xffe3, keysymK = 0x006b, keysymC = 0x0063,
                        keysymEscape = 0xff1b;

TEST_F(ShortcutRecording, RightAltAloneIsSavedOnReleaseExactlyOnce) {
    EXPECT_EQ(settings->shortcutButton()->text(), QStringLiteral("Press shortcut…"));
    key(QEvent::KeyPress, keysymAltR, Qt::NoModifier);
    // A modifier that goes down may still become part of a combination, so nothing can be saved
    // until it is released with no other key pressed in between.
    EXPECT_TRUE(saves.empty());
    key(QEvent::KeyRelease, keysymAltR, Qt::AltModifier);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0], DictationShortcut({61, 0x80000}));
    EXPECT_EQ(settings->shortcutButton()->text(), QStringLiteral("Right Alt"));
    EXPECT_EQ(settings->messageLabel()->text(),
              QStringLiteral("Shortcut updated. Hold Right Alt to dictate; release to stop and insert."));
    EXPECT_FALSE(settings->isCapturing());
}

// With an ordinary key the combination is complete as soon as that key goes down, so the save
// happens on the press of K and not on a release.
TEST_F(ShortcutRecording, CtrlKIsSavedAtOnce) {
    key(QEvent::KeyPress, keysymControlL, Qt::NoModifier);
    key(QEvent::KeyPress, keysymK, Qt::ControlModifier);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0], DictationShortcut({40, 0x40000}));
    EXPECT_EQ(Settings::dictationShortcut(), saves[0]);
    EXPECT_EQ(settings->shortcutButton()->text(), QStringLiteral("Ctrl+K"));
    // The keys that follow go to the controls again and record nothing.
    key(QEvent::KeyRelease, keysymK, Qt::ControlModifier);
    // Releasing a modifier alone is what ends a recording in the test above. Here the recorder is
    // already disarmed, so letting go of Ctrl must not replace Ctrl+K.
    key(QEvent::KeyRelease, keysymControlL, Qt::ControlModifier);
    EXPECT_EQ(saves.size(), 1u);
}

TEST_F(ShortcutRecording, BareKeyHintsThenEscapeWithModifiersCancels) {
    // A letter without a modifier is refused, but the recorder stays armed, so the user can try
    // again without another click.
    key(QEvent::KeyPress, keysymK, Qt::NoModifier);
    EXPECT_EQ(settings->messageLabel()->text(), QStringLiteral("Use a modifier key or modified shortcut."));
    EXPECT_TRUE(settings->isCapturing());
    key(QEvent::KeyPress, keysymControlL, Qt::NoModifier);
    // Escape cancels even with Ctrl held, and is not recorded as Ctrl+Escape.
    key(QEvent::KeyPress, keysymEscape, Qt::ControlModifier);
    EXPECT_FALSE(settings->isCapturing());
    EXPECT_TRUE(saves.empty());
    EXPECT_EQ(settings->shortcutButton()->text(), QStringLiteral("Right Alt"));
    EXPECT_EQ(settings->messageLabel()->text(), QString());
    // The button shows Right Alt because it is the default. The key must be absent from the file:
    // a cancelled recording stores nothing, not even the old value.
    EXPECT_FALSE(UserDefaults::standard().contains(SettingsKey::dictationShortcut));
}

// With a modifier held X reports some keys by another keysym (Ctrl+Pause as Break, Alt+Print as
// Sys_Req): they are still the keys pressed. A key Tavo cannot name, pressed with a modifier,
// is refused for the key, not for a missing modifier.
TEST_F(ShortcutRecording, KeysXRenamesUnderAModifierAreRecordedAndUnknownKeysAreNamedTheFault) {
    constexpr unsigned long keysymBreak = 0xff6b, keysymSysReq = 0xff15, keysymAltL = 0xffe9,
                            keysymAudioPlay = 0x1008ff14;
    struct Case {
        const char* name;
        unsigned long modifierKeysym;
        Qt::KeyboardModifier modifier;
        unsigned long keysym;
        // Empty if the key has to be refused. In that case shown is the expected message,
        // otherwise it is the text of the button.
        std::optional<DictationShortcut> saved;
        const char* shown;
    };
    const Case cases[] = {
        {"Ctrl+Pause", keysymControlL, Qt::ControlModifier, keysymBreak, DictationShortcut({258, 0x40000}),
         "Ctrl+Pause"},
        {"Alt+Print", keysymAltL, Qt::AltModifier, keysymSysReq, DictationShortcut({256, 0x80000}), "Alt+Print"},
        {"Ctrl+Play", keysymControlL, Qt::ControlModifier, keysymAudioPlay, std::nullopt,
         "Tavo cannot use that key in a shortcut. Choose another key."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        saves.clear();
        // The first round finds the recorder armed by SetUp; the later ones need this call, since
        // each round ends with stopCapture.
        settings->beginCapture();
        key(QEvent::KeyPress, c.modifierKeysym, Qt::NoModifier);
        key(QEvent::KeyPress, c.keysym, c.modifier);
        if (c.saved) {
            ASSERT_EQ(saves.size(), 1u);
            EXPECT_EQ(saves[0], *c.saved);
            EXPECT_EQ(settings->shortcutButton()->text(), QString::fromLatin1(c.shown));
        } else {
            EXPECT_TRUE(saves.empty());
            // Refusing a key keeps the recording going, as the message invites the user to choose
            // another.
            EXPECT_TRUE(settings->isCapturing());
            EXPECT_EQ(settings->messageLabel()->text(), QString::fromLatin1(c.shown));
        }
        // Both keys are let go before the next case, the modifier last, so that no key counts as
        // still held when the next recording starts.
        key(QEvent::KeyRelease, c.keysym, c.modifier);
        key(QEvent::KeyRelease, c.modifierKeysym, c.modifier);
        settings->stopCapture();
    }
}

// Return on the focused shortcut button starts a recording, as a click does.
TEST_F(ShortcutRecording, ReturnOnTheFocusedButtonStartsRecording) {
    // SetUp has already armed the recorder, so it is stopped first; otherwise the last check would
    // hold without the key press.
    settings->stopCapture();
    ASSERT_FALSE(settings->isCapturing());
    settings->shortcutButton()->setFocus(Qt::TabFocusReason);
    // Sends a press and a release. The recording has to be on after both, so the release must not
    // end it or be taken as input.
    QTest::keyClick(settings->shortcutButton(), Qt::Key_Return);
    EXPECT_TRUE(settings->isCapturing());
    EXPECT_EQ(settings->shortcutButton()->text(), QStringLiteral("Press shortcut…"));
}

TEST_F(ShortcutRecording, RestoreDefaultWhileRecordingSavesAndEndsIt) {
    // Stores a shortcut other than the default first, so that restoring makes a real change. It is
    // the pair recorded for Ctrl+K above.
    Settings::setDictationShortcut({40, 0x40000});
    settings->resetShortcut();
    EXPECT_FALSE(settings->isCapturing());
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0], DictationShortcut::defaultShortcut());
    EXPECT_TRUE(settings->messageLabel()->text().startsWith(QStringLiteral("Shortcut updated. ")));
}

// A recorder left armed must not take a later Ctrl+C as the dictation shortcut.
TEST_F(ShortcutRecording, DisarmsWhenItsPageIsLeftOrReloaded) {
    // Five ways of leaving the recorder, each run against the same armed state. The last two send
    // the events straight to the button and the window, so they do not depend on a window manager
    // giving or taking focus.
    const std::vector<std::pair<const char*, std::function<void()>>> leaves = {
        {"page hidden", [this] { settings->showPage(SettingsWindowController::general); }},
        {"page detached", [this] { settings->workbenchPage(SettingsWindowController::dictation); }},
        {"reload", [this] { settings->refresh(); }},
        {"button loses focus",
         [this] {
             QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
             QCoreApplication::sendEvent(settings->shortcutButton(), &out);
         }},
        {"window deactivated",
         [this] {
             QEvent deactivate(QEvent::WindowDeactivate);
             QCoreApplication::sendEvent(settings->window(), &deactivate);
         }},
    };
    for (const auto& [name, leave] : leaves) {
        // Brings the page back into the window and to the front, which the first two cases need
        // undone before the next recording can start.
        settings->prepareForDiagnostics(SettingsWindowController::dictation);
        settings->beginCapture();
        // Without this check a recorder that never started would pass as one that was disarmed.
        ASSERT_TRUE(settings->isCapturing()) << name;
        leave();
        EXPECT_FALSE(settings->isCapturing()) << name;
        EXPECT_EQ(settings->shortcutButton()->text(), QStringLiteral("Right Alt")) << name;
        key(QEvent::KeyPress, keysymControlL, Qt::NoModifier);
        // Were the recorder still armed, this press would be saved at once, as Ctrl+K is above.
        // The list of saves is not cleared between the cases, so it must stay empty through the
        // whole test.
        key(QEvent::KeyPress, keysymC, Qt::ControlModifier);
        EXPECT_TRUE(saves.empty()) << name;
        EXPECT_EQ(Settings::dictationShortcut(), DictationShortcut::defaultShortcut()) << name;
    }
}

} // namespace

namespace {

TEST_F(SettingsWindow, LabelledRowsKeepTheirControlBesideTheLabelAlsoWhenEmbeddedWide) {
    SettingsWindowController settings(desktop.services());
    const QStringList rows = {"tavo.settings.microphone-row",     "tavo.settings.sound-row",
                              "tavo.settings.shortcut-row",       "tavo.settings.behavior-row",
                              "tavo.settings.speech-profile-row", "tavo.settings.listening-position-row"};
    // Counts the rows found over both pages. Rows missing from a page are skipped, so without the
    // final comparison a renamed row would go unnoticed.
    int measured = 0;
    for (int page : {SettingsWindowController::general, SettingsWindowController::dictation}) {
        QWidget host;
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.resize(960, 720);
        QWidget* view = settings.workbenchPage(page);
        view->setParent(&host);
        view->setGeometry(host.rect());
        host.show();
        // Lets the layouts run at the new size before the positions are read.
        QCoreApplication::processEvents();
        for (const QString& name : rows) {
            auto* row = view->findChild<QWidget*>(name);
            if (!row) continue;
            ++measured;
            auto* label = row->findChild<TavoLabel*>();
            ASSERT_TRUE(label) << name.toStdString();
            QWidget* control = nullptr;
            // Takes the leftmost direct child other than the label as the control. Only direct
            // children count, because x() is relative to the parent and the values could not be
            // compared otherwise.
            for (QWidget* child : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (child != label && (!control || child->x() < control->x())) control = child;
            ASSERT_TRUE(control) << name.toStdString();
            // right() is the last column inside the label, so one more is taken off to get the
            // free columns between the two. A label at x 0 with width 120 ends in column 119; with
            // the control at x 132 the gap is 132 - 119 - 1 = 12, within the 10 to 18 allowed.
            const int gap = control->x() - label->geometry().right() - 1;
            EXPECT_GE(gap, 10) << name.toStdString();
            EXPECT_LE(gap, 18) << name.toStdString();
        }
        settings.prepareForDiagnostics(page); // back into the window before the host goes
    }
    EXPECT_EQ(measured, int(rows.size()));
}

TEST_F(SettingsWindow, SidebarVersionLineAndCheckboxTint) {
    // The override is needed only while the constructor builds the version line. It is lifted
    // straight afterwards, before any assertion can end the test and leave it to the tests that
    // follow. Information without a version must give a dash.
    BundleInformation::setOverride(BundleInformation{});
    SettingsWindowController settings(desktop.services());
    BundleInformation::setOverride(std::nullopt);
    auto* version = settings.window()->findChild<TavoLabel*>(QStringLiteral("tavo.settings.version"));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->text(), QStringLiteral("Version —"));
    settings.prepareForDiagnostics(SettingsWindowController::general);
    EXPECT_EQ(settings.launchAtLoginCheckbox()->property("contentTintColor").value<QColor>(),
              TavoPalette::accentText());
    // The intelligence and privacy buttons both ask for the Personalization Studio; without a
    // listener they do nothing.
    int opened = 0;
    // Collects the buttons of both pages once, in a lambda called on the spot. There must be
    // exactly two, so a new action button on either page fails here and needs its own expectation.
    const auto buttons = [&] {
        QList<TavoActionButton*> found;
        for (int page : {SettingsWindowController::intelligence, SettingsWindowController::privacy})
            found += settings.pages()[std::size_t(page)]->findChildren<TavoActionButton*>();
        return found;
    }();
    ASSERT_EQ(buttons.size(), 2);
    for (TavoActionButton* button : buttons)
        button->click();
    // The first round of clicks ran without a listener and must neither crash nor count. Only the
    // second round is counted, which gives 2.
    settings.onOpenPersonalization = [&] { ++opened; };
    for (TavoActionButton* button : buttons)
        button->click();
    EXPECT_EQ(opened, 2);
}

// The application's look (the Fusion style and the dark palette) for the life of the object.
class ApplicationLook {
public:
    // Remembers the old style by name, not by pointer: QApplication owns its style and deletes it
    // when another one is set, so a kept pointer would dangle.
    ApplicationLook() : style_(QApplication::style()->name()), palette_(QApplication::palette()) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(Appearance::darkPalette());
    }
    // Builds the former style anew from its name and puts the palette back, so the tests that run
    // later in the same process see the look they started with.
    ~ApplicationLook() {
        QApplication::setStyle(QStyleFactory::create(style_));
        QApplication::setPalette(palette_);
    }
    // Not copyable, because a copy would put the old look back when it dies, while the first
    // object is still meant to hold.
    ApplicationLook(const ApplicationLook&) = delete;
    ApplicationLook& operator=(const ApplicationLook&) = delete;

private:
    QString style_;
    QPalette palette_;
};

// The largest difference in a single colour channel; alpha is ignored. Between (22, 23, 25) and
// (30, 90, 25) the differences are 8, 67 and 0, so the result is 67.
int channelDistance(QColor a, QColor b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// Every check box of every page, as the window paints it on its card: an unchecked box stands
// out from the card, and a checked one is filled with the accent.
TEST_F(SettingsWindow, EveryCheckboxReadsOnItsCardOffAndOn) {
    // Set before the window is built and restored after it is destroyed, since locals die in
    // reverse order.
    const ApplicationLook look;
    SettingsWindowController settings(desktop.services());
    settings.show(0);
    QWidget* window = settings.window();
    int measured = 0;
    for (int page = 0; page < SettingsWindowController::pageCount; ++page) {
        settings.showPage(page);
        QCoreApplication::processEvents();
        for (QCheckBox* box : window->findChildren<QCheckBox*>()) {
            // The search covers the whole window, so boxes on the other pages turn up as well and
            // are skipped, as are boxes this build hides. Each box is thus measured on the page
            // where it shows.
            if (!box->isVisible()) continue;
            SCOPED_TRACE(box->text().toStdString());
            ++measured;
            for (const bool on : {false, true}) {
                {
                    // Keeps the change of state from reaching the controller, which would
                    // otherwise store settings or call the login service for each box. The box
                    // still repaints with its new state.
                    const QSignalBlocker quiet(box);
                    box->setChecked(on);
                }
                // The box and a few pixels of the card to its left, drawn by the card (which may
                // be scrolled out of the window); only the columns where a box is drawn, never
                // the title.
                QWidget* host = box->parentWidget();
                // Climbs to the card around the box. The card has to do the drawing, because the
                // box grabbed alone would come without the background it is compared with.
                while (host && !qobject_cast<TavoCardView*>(host))
                    host = host->parentWidget();
                ASSERT_NE(host, nullptr) << "a check box sits on a card";
                const QPoint origin = box->mapTo(host, QPoint(0, 0));
                // The area starts 6 pixels left of the box, so in the image columns 0 to 5 are
                // card and the box begins at column 6.
                const QImage shot = host->grab(QRect(origin - QPoint(6, 0), box->size() + QSize(6, 0))).toImage();
                ASSERT_FALSE(shot.isNull());
                // Column 1 at half height lies in that strip, so it gives the card's own colour.
                const QColor card = shot.pixelColor(1, shot.height() / 2);
                int contrast = 0;
                int accentPixels = 0;
                for (int y = 0; y < shot.height(); ++y) {
                    // Columns 6 to 20, the 15 where the square is drawn. Going further would bring
                    // in the title, whose light letters could pass for contrast.
                    for (int x = 6; x < 6 + 15; ++x) {
                        const QColor pixel = shot.pixelColor(x, y);
                        contrast = std::max(contrast, channelDistance(pixel, card));
                        // The tolerance of 16 per channel also counts shades close to the accent,
                        // not just exact matches.
                        if (channelDistance(pixel, TavoPalette::accentText()) <= 16) ++accentPixels;
                    }
                }
                if (on) {
                    // A number of pixels is asked for, so a few stray ones in the accent colour
                    // are not enough; the square has to be filled.
                    EXPECT_GE(accentPixels, 40) << "a checked box shows the accent";
                } else {
                    // The strongest single pixel decides, because an unchecked box may be no more
                    // than a thin outline.
                    EXPECT_GE(contrast, 60)
                        << "an unchecked box stands out from the card " << card.name().toStdString();
                }
            }
        }
    }
    // Guards against passing with nothing measured, for instance if the pages were not visible and
    // the boxes were all skipped.
    EXPECT_GE(measured, 8);
}

} // namespace
