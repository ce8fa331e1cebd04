// A new user's first hour with the real program on the test's X server,
// with the virtual microphone: the first start without a network, the Models page that names
// the file to fetch and where it goes, a model placed there by hand that Tavo checks and then
// uses, the Checkup's guided dictation spoken into the microphone, and the application's keys.
// Every step is found, clicked and read on the screen, as a user or a screen reader would.
#include "AccessibleWindows.h"
#include "RealDesktop.h"
#include "TavoProcess.h"
#include "X11Probe.h"
#include "core/Settings.h"
#include "desktop/UserKeyboard.h"
#include "speech/VerificationStamp.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"
#include "support/TinyWhisperModel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <iostream>
#include <stdexcept>

#include <X11/keysym.h>

using namespace std::chrono_literals;

namespace tavo {
namespace {

using Element = AccessibleWindows::Element;

constexpr auto chosenModel = TranscriptionModelID::whisperBaseEnglish;

class NewcomerPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::hasXServer()) GTEST_SKIP() << "no X server";
        if (!test::hasPulseServer()) GTEST_SKIP() << "no sound server";
        // A newcomer's desktop has its accessibility switch off, so Tavo asks.
        ASSERT_TRUE(RealDesktop::setAccessibility(false));
        home = test::makeScratchDir(QStringLiteral("newcomer"));
        tavo = std::make_unique<TavoProcess>(home);
    }
    void TearDown() override {
        if (tavo && tavo->isRunning()) tavo->terminate();
        // The question's answer switched the desktop's accessibility on; the other tests set it
        // themselves when they need it.
        RealDesktop::setAccessibility(false);
    }

    UserDefaults defaults() const { return UserDefaults(home + QStringLiteral("/config/Tavo/Tavo.conf")); }
    QString modelPath() const { return home + QStringLiteral("/data/Tavo/models/") + fileName(chosenModel); }

    // The shown element that matches, waited for. A step whose element is missing ends the test
    // there, with what is shown: the steps after it would only click where nothing is.
    Element waitFor(const std::function<bool(const Element&)>& match, const char* what,
                    std::chrono::milliseconds timeout = 20s) {
        const std::optional<Element> found = windows().waitFor(match, timeout);
        if (!found) {
            ADD_FAILURE() << what << " is not shown; shown:\n"
                          << describeShown() << "\n"
                          << tavo->log().toStdString() << (tavo->isRunning() ? "" : " (Tavo is no longer running)");
            throw std::runtime_error(std::string("the test stopped: ") + what + " is not shown");
        }
        return *found;
    }
    std::string describeShown() {
        std::string text;
        for (const Element& e : windows().shown())
            text += QStringLiteral("  %1 \"%2\" [%3] %4,%5 %6x%7\n")
                        .arg(e.role, e.name.left(90), e.text.left(60))
                        .arg(e.extents.x())
                        .arg(e.extents.y())
                        .arg(e.extents.width())
                        .arg(e.extents.height())
                        .toStdString();
        return text;
    }
    void click(const Element& element) { screen.click(element.extents.center()); }
    // Windows that just changed are drawn a moment later.
    QString screenshot(const QString& name) {
        test::waitUntil([] { return false; }, 500ms);
        const QString path = screen.saveScreenshot(name);
        std::cout << "screenshot: " << path.toStdString() << std::endl;
        return path;
    }
    void pressWithControl(unsigned long key) {
        keyboard.press(XK_Control_L);
        keyboard.tap(key);
        keyboard.release(XK_Control_L);
    }
    AccessibleWindows& windows() {
        if (!accessible) accessible = std::make_unique<AccessibleWindows>(tavo->process().processId());
        return *accessible;
    }
    QRect workbench() { return screen.windowTitled(QStringLiteral("Tavo Workbench")).value_or(QRect()); }

    static std::function<bool(const Element&)> startsWith(const QString& role, const QString& start) {
        return [role, start](const Element& e) { return e.role == role && e.name.startsWith(start); };
    }

    QString home;
    std::unique_ptr<TavoProcess> tavo;
    X11Probe screen;
    UserKeyboard keyboard;
    std::unique_ptr<AccessibleWindows> accessible;
};

TEST_F(NewcomerPathTest, FirstStartOfflineAHandPlacedModelAndTheCheckupsPractice) {
    test::limitToCores(3);
    const QString speech =
        test::speakToWav(test::makeScratchDir(QStringLiteral("speech")), QStringLiteral("practice.wav"),
                         QStringLiteral("Please send the quarterly report to the whole team."));
    ASSERT_FALSE(speech.isEmpty());
    // The user picked Whisper Base English, a model of one file; the output stays as it is for
    // the other tests.
    defaults().set(SettingsKey::transcriptionModel, rawValue(chosenModel));
    defaults().set(SettingsKey::silenceSystemAudioWhileRecording, false);

    // First start, with no network: the hub refuses (see TavoProcess) and no model is there.
    ASSERT_TRUE(tavo->start());
    ASSERT_TRUE(test::waitUntil(
        [&] { return screen.windowTitled(QStringLiteral("Allow Tavo to Use Accessibility")).has_value(); }, 30s))
        << tavo->log().toStdString();
    const Element allow =
        waitFor(AccessibleWindows::named(QStringLiteral("push button"), QStringLiteral("Turn On Accessibility")),
                "the accessibility question");
    screenshot(QStringLiteral("newcomer-1-accessibility-question"));
    click(allow);
    ASSERT_TRUE(tavo->waitForLog(QStringLiteral("Could not prepare"), 60s)) << tavo->log().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return !workbench().isEmpty(); }, 20s)) << describeShown();
    // The keys go where the pointer is: over the workbench, on its Home page.
    click(waitFor(AccessibleWindows::named(QStringLiteral("push button"), QStringLiteral("Home")), "Home"));
    screenshot(QStringLiteral("newcomer-2-workbench-offline"));

    // Ctrl+, in the workbench opens Settings, as the tray menu says.
    pressWithControl(XK_comma);
    waitFor(AccessibleWindows::named(QStringLiteral("label"), QStringLiteral("Startup & Updates")),
            "the Settings page after Ctrl+,");

    // The Models page names the file and the folder, and offers to copy the folder's path.
    click(waitFor(AccessibleWindows::named(QStringLiteral("push button"), QStringLiteral("Models")), "Models"));
    const Element offline = waitFor(startsWith(QStringLiteral("label"), QStringLiteral("Offline, place")),
                                    "the line that names the model file");
    EXPECT_TRUE(offline.name.contains(fileName(chosenModel))) << offline.name.toStdString();
    EXPECT_TRUE(offline.name.contains(QDir(home + QStringLiteral("/data/Tavo/models")).absolutePath()))
        << offline.name.toStdString();
    const auto copyButton = AccessibleWindows::named(QStringLiteral("push button"), QStringLiteral("Copy Folder Path"));
    // The page scrolls (the wheel, over it) until its end: the line and its button are then
    // whole inside the window, with room below them.
    const QRect window = workbench();
    Element copy = waitFor(copyButton, "Copy Folder Path");
    for (int turn = 0; turn < 30; ++turn) {
        screen.click(window.center(), 5);
        test::waitUntil([] { return false; }, 100ms);
        const Element moved = waitFor(copyButton, "Copy Folder Path");
        if (moved.extents == copy.extents && turn > 2) break;
        copy = moved;
    }
    const Element line = waitFor(startsWith(QStringLiteral("label"), QStringLiteral("Offline, place")), "the line");
    screenshot(QStringLiteral("newcomer-3-models-page-offline"));
    for (const Element& shown : {line, copy}) {
        SCOPED_TRACE(shown.name.toStdString());
        EXPECT_TRUE(window.contains(shown.extents)) << "window " << window.y() << "+" << window.height() << ", shown "
                                                    << shown.extents.y() << "+" << shown.extents.height();
        EXPECT_GE(window.bottom() - shown.extents.bottom(), 16) << "no room below it";
    }

    // A file of the right size that is not the published one is refused, and the page says so.
    ASSERT_TRUE(test::TinyWhisperModel::write(modelPath(), expectedSize(chosenModel)));
    const auto reopenModels = [&] {
        click(waitFor(AccessibleWindows::named(QStringLiteral("push button"), QStringLiteral("Home")), "Home"));
        click(waitFor(AccessibleWindows::named(QStringLiteral("push button"), QStringLiteral("Models")), "Models"));
    };
    reopenModels();
    waitFor(startsWith(QStringLiteral("label"), fileName(chosenModel) + QStringLiteral(" in the models folder is not")),
            "the refusal of a file that is not the published one", 60s);
    screenshot(QStringLiteral("newcomer-4-placed-file-refused"));

    // Try Again, still offline: the file is not deleted but set aside, and the card says why.
    const std::optional<FileIdentity> placed = FileIdentity::of(modelPath());
    ASSERT_TRUE(placed);
    click(waitFor(AccessibleWindows::named(QStringLiteral("push button"), QStringLiteral("Try Again")),
                  "Try Again on the chosen model's card"));
    waitFor(startsWith(QStringLiteral("label"), QStringLiteral("Could not use model: ") + fileName(chosenModel) +
                                                    QStringLiteral(" has the published size")),
            "the reason the placed file was refused", 60s);
    const std::optional<FileIdentity> aside = FileIdentity::of(modelPath() + QStringLiteral(".refused"));
    ASSERT_TRUE(aside) << "the placed file is gone";
    EXPECT_EQ(aside->fileIdentifier, placed->fileIdentifier);
    EXPECT_EQ(aside->size, placed->size);
    screenshot(QStringLiteral("newcomer-4b-placed-file-set-aside"));

    // The user replaces it with the published file. Its stamp stands for the hash a download
    // checks, which a test cannot produce for a stand-in model; Tavo takes it and loads it.
    const QString replacement = modelPath() + QStringLiteral(".copying");
    ASSERT_TRUE(test::TinyWhisperModel::write(replacement, expectedSize(chosenModel)));
    ASSERT_TRUE(QFile::rename(replacement, modelPath()));
    const auto identity = FileIdentity::of(modelPath());
    ASSERT_TRUE(identity);
    ASSERT_TRUE((VerificationStamp{expectedSize(chosenModel), identity->modifiedAt, identity->fileIdentifier,
                                   expectedSHA256(chosenModel)}
                     .write(modelPath())));
    reopenModels();
    waitFor(AccessibleWindows::named(QStringLiteral("label"),
                                     fileName(chosenModel) + QStringLiteral(" is the published file.")),
            "the placed file accepted");
    ASSERT_TRUE(tavo->waitForLog(displayName(chosenModel) + QStringLiteral(" is ready"), 60s))
        << tavo->log().toStdString();
    screenshot(QStringLiteral("newcomer-5-placed-file-in-use"));

    // The Checkup, from the Home page's list of what is left to do, and its guided first
    // dictation: spoken into the microphone, stopped with its button, in the practice field.
    click(waitFor(AccessibleWindows::named(QStringLiteral("push button"), QStringLiteral("Home")), "Home"));
    click(waitFor(AccessibleWindows::named(QStringLiteral("push button"), QStringLiteral("Test")),
                  "a check to do on the Home page"));
    click(waitFor(AccessibleWindows::named(QStringLiteral("push button"), QStringLiteral("Try Dictation")),
                  "the practice button"));
    waitFor(AccessibleWindows::named(QStringLiteral("push button"), QStringLiteral("Stop & Insert")),
            "the practice recording");
    const test::ProcessResult played =
        test::runProcess(QStringLiteral("paplay"), {QStringLiteral("--device=micsink"), speech}, {}, 30s);
    EXPECT_EQ(played.exitCode, 0) << played.err.toStdString();
    screenshot(QStringLiteral("newcomer-6-practice-recording"));
    click(waitFor(AccessibleWindows::named(QStringLiteral("push button"), QStringLiteral("Stop & Insert")),
                  "Stop & Insert"));
    const Element field =
        waitFor([](const Element& e) { return e.role == QStringLiteral("text") && !e.text.trimmed().isEmpty(); },
                "the practice field with the dictated words", 60s);
    std::cout << "practice field: \"" << field.text.toStdString() << "\"" << std::endl;
    waitFor(AccessibleWindows::named(QStringLiteral("label"), QStringLiteral("Completed")),
            "the first dictation's check completed");
    waitFor(AccessibleWindows::named(QStringLiteral("push button"), QStringLiteral("Try Dictation")),
            "the practice button ready again");
    screenshot(QStringLiteral("newcomer-7-practice-completed"));

    // Ctrl+Q in the workbench quits, as the tray menu says.
    pressWithControl(XK_q);
    EXPECT_TRUE(test::waitUntil([&] { return !tavo->isRunning(); }, 20s)) << tavo->log().toStdString();
    EXPECT_EQ(tavo->terminate(), 0) << tavo->log().toStdString();
}

} // namespace
} // namespace tavo
