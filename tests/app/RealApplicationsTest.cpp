// Dictation into real desktop applications, as a user on a GNOME or Xfce desktop meets them: a
// window manager, accessibility switched on for the desktop, Debian's own editors, password
// prompt and terminals, and more busy loops than cores (a compile and a browser), running
// already when Tavo starts. Tavo must not freeze on a
// toolkit's accessibility, the text must land with the paste keystroke each application
// accepts, what the user had copied must come back exactly, and a password must leave no trace.
#include "ClipboardManagerStandIn.h"
#include "RealDesktop.h"
#include "TavoProcess.h"
#include "X11Probe.h"
#include "app/linux/ThisDesktop.h"
#include "core/Settings.h"
#include "desktop/ContextCapture.h"
#include "desktop/PrivateAccessibilityBus.h"
#include "desktop/TestFieldApp.h"
#include "desktop/TextInserter.h"
#include "desktop/UserKeyboard.h"
#include "platform/PrivateSoundServer.h"
#include "speech/VerificationStamp.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"
#include "support/TinyWhisperModel.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <X11/keysym.h>

#include <sched.h>

#include <functional>
#include <thread>

using namespace std::chrono_literals;

namespace tavo {
namespace {

constexpr auto standInModel = TranscriptionModelID::whisperBaseEnglish;

// How the text that landed is read back.
enum class Readback {
    savedFile,    // an editor: Ctrl+S, then the file
    terminalFile, // a terminal running `cat > file`: Return, Ctrl+D, then the file
    password,     // a password prompt: Return, then what the prompt prints
    testField,    // our Qt test application's field
};

struct RealApplication {
    const char* name;
    QString program;
    QStringList arguments; // "%FILE%" stands for the file the text goes to
    QString windowClass;   // lower-case WM_CLASS class
    Readback readback;
    QStringList environment = {};
};

// What the user had copied before dictating.
enum class ClipboardBefore { text, image, nothing };

struct Road {
    const RealApplication* application;
    ClipboardBefore before;
};

std::ostream& operator<<(std::ostream& os, const Road& road) { return os << road.application->name; }

const QString catIntoFile = QStringLiteral("cat > '%FILE%'");

const RealApplication applications[] = {
    {"Gtk3Editor",
     QStringLiteral("mousepad"),
     {QStringLiteral("%FILE%")},
     QStringLiteral("mousepad"),
     Readback::savedFile},
    {"Gtk4Editor",
     QStringLiteral("gnome-text-editor"),
     {QStringLiteral("--standalone"), QStringLiteral("%FILE%")},
     QStringLiteral("gnome-text-editor"),
     Readback::savedFile,
     {QStringLiteral("GSK_RENDERER=cairo"), QStringLiteral("GDK_BACKEND=x11")}},
    {"GtkPasswordPrompt",
     QStringLiteral("zenity"),
     {QStringLiteral("--password")},
     QStringLiteral("zenity"),
     Readback::password},
    {"Xterm",
     QStringLiteral("xterm"),
     {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"), catIntoFile},
     QStringLiteral("xterm"),
     Readback::terminalFile},
    {"XfceTerminal",
     QStringLiteral("xfce4-terminal"),
     {QStringLiteral("--disable-server"), QStringLiteral("-x"), QStringLiteral("sh"), QStringLiteral("-c"),
      catIntoFile},
     QStringLiteral("xfce4-terminal"),
     Readback::terminalFile},
    {"QtTestApplication", {}, {}, {}, Readback::testField},
};

const Road roads[] = {
    {&applications[0], ClipboardBefore::text},    {&applications[0], ClipboardBefore::image},
    {&applications[0], ClipboardBefore::nothing}, {&applications[1], ClipboardBefore::text},
    {&applications[2], ClipboardBefore::text},    {&applications[2], ClipboardBefore::image},
    {&applications[2], ClipboardBefore::nothing}, {&applications[3], ClipboardBefore::text},
    {&applications[4], ClipboardBefore::text},    {&applications[5], ClipboardBefore::text},
};

const QString copiedText = QStringLiteral("keepme");

// Twice as many busy loops as cores while it lives, as a compile and a browser make them on a
// desktop (a load average twice the cores): every process of the test's desktop, its X server,
// buses and sound server included, waits its turn.
class BusyCores {
public:
    BusyCores() {
        const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        for (int i = 0; i < 2 * cores; ++i) {
            auto loop = std::make_unique<QProcess>();
            // On every core, whatever this process was limited to.
            loop->setChildProcessModifier([cores] {
                cpu_set_t all;
                CPU_ZERO(&all);
                for (int cpu = 0; cpu < cores && cpu < CPU_SETSIZE; ++cpu)
                    CPU_SET(cpu, &all);
                sched_setaffinity(0, sizeof all, &all);
            });
            loop->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            loops_.push_back(std::move(loop));
        }
    }
    ~BusyCores() {
        for (auto& loop : loops_) {
            loop->kill();
            loop->waitForFinished(3000);
        }
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::vector<std::unique_ptr<QProcess>> loops_;
};

// The CLIPBOARD selection as another program sees it, through xclip.
QByteArray clipboardAs(const QString& target) {
    const test::ProcessResult read = test::runProcess(
        QStringLiteral("xclip"),
        {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"), QStringLiteral("-t"), target},
        {}, 10s);
    return read.exitCode == 0 ? read.out : QByteArray();
}

QStringList clipboardTargets() {
    return QString::fromUtf8(clipboardAs(QStringLiteral("TARGETS"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class RealApplicationsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::hasXServer()) GTEST_SKIP() << "no X server";
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs a session bus with the accessibility bus";
        if (!test::PrivateSoundServer::isInstalled()) GTEST_SKIP() << "pulseaudio is not installed";
        if (!RealDesktop::hasProgram(QStringLiteral("xclip"))) GTEST_SKIP() << "xclip is not installed";
        ASSERT_TRUE(desktop.startWindowManager()) << desktop.error().toStdString();
        // A sound server of this test's own: Tavo mutes its output while it listens.
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        ASSERT_TRUE(server.addSpokenMicrophone());
        speech = test::speakDictation();
        ASSERT_FALSE(speech.isEmpty());
        home = test::makeScratchDir(QStringLiteral("home"));
        tavo = std::make_unique<TavoProcess>(home);
        target = test::makeScratchDir(QStringLiteral("target")) + QStringLiteral("/dictated.txt");
    }
    void TearDown() override {
        if (tavo && tavo->isRunning()) tavo->terminate();
        if (application) {
            application->kill();
            application->waitForFinished(3000);
        }
        // The other desktop tests expect the switch on.
        RealDesktop::setAccessibility(true);
    }

    UserDefaults defaults() const { return UserDefaults(home + QStringLiteral("/config/Tavo/Tavo.conf")); }

    void startTavo() {
        test::limitToCores(3);
        const QString path = home + QStringLiteral("/data/Tavo/models/") + fileName(standInModel);
        ASSERT_TRUE(test::TinyWhisperModel::write(path, expectedSize(standInModel)));
        const auto identity = FileIdentity::of(path);
        ASSERT_TRUE(identity);
        ASSERT_TRUE((VerificationStamp{expectedSize(standInModel), identity->modifiedAt, identity->fileIdentifier,
                                       expectedSHA256(standInModel)}
                         .write(path)));
        defaults().set(SettingsKey::transcriptionModel, rawValue(standInModel));
        defaults().set(SettingsKey::silenceSystemAudioWhileRecording, true);
        // The user answered the accessibility question at an earlier start.
        defaults().set(SettingsKey::accessibilityRequestAnswered, true);
        ASSERT_TRUE(tavo->start());
        ASSERT_TRUE(tavo->waitForLog(displayName(standInModel) + QStringLiteral(" is ready"), 60s))
            << tavo->log().toStdString();
    }

    void startApplication(const RealApplication& app) {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)); // an existing, empty file: saving asks nothing
        file.close();
        QStringList arguments;
        for (QString argument : app.arguments)
            arguments << argument.replace(QStringLiteral("%FILE%"), target);
        application = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& entry : app.environment)
            environment.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        application->setProcessEnvironment(environment);
        application->setProcessChannelMode(QProcess::SeparateChannels);
        application->start(app.program, arguments);
        ASSERT_TRUE(application->waitForStarted(10000)) << application->errorString().toStdString();
        ASSERT_TRUE(desktop.waitForActiveWindow(app.windowClass, 30s))
            << app.program.toStdString() << " did not come up: " << application->readAllStandardError().toStdString();
        // Its accessible tree and its text view are set up a moment after the window shows.
        test::waitUntil([] { return false; }, 1500ms);
    }

    // What the user copied before dictating, held by another program as an editor or a browser
    // holds it. Returns the bytes that must come back.
    QByteArray copyBeforeDictating(ClipboardBefore before) {
        // Nothing owns the clipboard (another test may have left something there).
        QGuiApplication::clipboard()->setText(QStringLiteral("-"));
        QGuiApplication::clipboard()->clear();
        const QString folder = test::makeScratchDir(QStringLiteral("copied"));
        QString file;
        QStringList arguments{QStringLiteral("-selection"), QStringLiteral("clipboard")};
        QByteArray bytes;
        switch (before) {
        case ClipboardBefore::nothing: return {};
        case ClipboardBefore::text: {
            file = folder + QStringLiteral("/copied.txt");
            bytes = copiedText.toUtf8();
            break;
        }
        case ClipboardBefore::image: {
            file = folder + QStringLiteral("/copied.png");
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(QColor(200, 40, 90));
            image.save(file);
            arguments << QStringLiteral("-t") << QStringLiteral("image/png");
            break;
        }
        }
        if (bytes.isEmpty()) {
            QFile read(file);
            EXPECT_TRUE(read.open(QIODevice::ReadOnly));
            bytes = read.readAll();
        } else {
            QFile write(file);
            EXPECT_TRUE(write.open(QIODevice::WriteOnly));
            write.write(bytes);
        }
        arguments << QStringLiteral("-i") << file;
        // xclip goes on serving the selection in the background until someone else copies.
        QProcess copy;
        copy.setStandardOutputFile(QProcess::nullDevice());
        copy.setStandardErrorFile(QProcess::nullDevice());
        copy.start(QStringLiteral("xclip"), arguments);
        EXPECT_TRUE(copy.waitForFinished(10000));
        const QString target =
            before == ClipboardBefore::image ? QStringLiteral("image/png") : QStringLiteral("UTF8_STRING");
        EXPECT_TRUE(test::waitUntil([&] { return clipboardAs(target) == bytes; }, 10s))
            << "xclip did not take the clipboard";
        return bytes;
    }

    // Holds Right Alt (the default shortcut, hold mode), speaks, lets go.
    void dictate() {
        UserKeyboard keyboard;
        keyboard.press(XK_Alt_R);
        ASSERT_TRUE(tavo->waitForLog(QStringLiteral("Recording started"), 10s)) << tavo->log().toStdString();
        const test::ProcessResult played =
            test::runProcess(QStringLiteral("paplay"), {QStringLiteral("--device=micsink"), speech}, {}, 30s);
        keyboard.release(XK_Alt_R);
        EXPECT_EQ(played.exitCode, 0) << played.err.toStdString();
    }

    QStringList historyTexts() const {
        QFile file(home + QStringLiteral("/data/Tavo/history.json"));
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList texts;
        for (const QJsonValue& record : QJsonDocument::fromJson(file.readAll()).array())
            texts << record.toObject().value(QStringLiteral("text")).toString();
        return texts;
    }

    QString fileText() const {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    }

    // Saves the editor (Ctrl+S) once a second until the file holds what `wanted` accepts, for at
    // most `timeout`; whether it came to hold it, with the file's last text in `saved`.
    bool saveUntil(UserKeyboard& keyboard, const std::function<bool(const QString&)>& wanted,
                   std::chrono::milliseconds timeout, QString& saved) const {
        return test::waitUntil(
            [&] {
                keyboard.press(XK_Control_L);
                keyboard.tap(XK_s);
                keyboard.release(XK_Control_L);
                test::waitUntil([] { return false; }, 1s);
                saved = fileText();
                return wanted(saved);
            },
            timeout);
    }

    // After a dictation: Tavo still answers a second launch at once, and its output is unmuted.
    void expectTavoResponsive() {
        QStringList environment = tavo->folders();
        environment << QStringLiteral("QT_QPA_PLATFORM=xcb");
        const test::ProcessResult second = test::runProcess(test::tavoBinary(), {}, environment, 20s);
        EXPECT_EQ(second.exitCode, 0) << second.err.toStdString() << tavo->log().toStdString();
        EXPECT_FALSE(second.timedOut);
        UserKeyboard().tap(XK_Escape); // the menu the second launch opened
        EXPECT_TRUE(test::waitUntil([&] { return server.sinkMuted(QStringLiteral("out")) == false; }, 10s));
        EXPECT_EQ(tavo->terminate(), 0) << tavo->log().toStdString();
    }

    RealDesktop desktop;
    test::PrivateSoundServer server;
    X11Probe screen;
    QString speech;
    QString home;
    QString target;
    std::unique_ptr<TavoProcess> tavo;
    std::unique_ptr<QProcess> application;
};

class RealApplicationsTest : public RealApplicationsFixture, public ::testing::WithParamInterface<Road> {};

TEST_P(RealApplicationsTest, DictatedTextLandsAndTavoStaysResponsive) {
    const RealApplication& app = *GetParam().application;
    const ClipboardBefore before = GetParam().before;
    if (app.readback != Readback::testField && !RealDesktop::hasProgram(app.program))
        GTEST_SKIP() << app.program.toStdString() << " is not installed (scripts/deps.sh installs it)";
    ASSERT_TRUE(RealDesktop::setAccessibility(true));
    const BusyCores busy;
    ASSERT_NO_FATAL_FAILURE(startTavo());

    TestFieldApp field;
    if (app.readback == Readback::testField) {
        ASSERT_TRUE(field.start()) << field.error().toStdString();
        ASSERT_TRUE(field.focus(QStringLiteral("text")));
        // The window manager says which window is in front a moment after the field has the
        // focus; on a busy machine that moment can come after the key press.
        ASSERT_TRUE(desktop.waitForActiveWindow(QStringLiteral("tavo_accessible_test_app"), 30s))
            << "the test field's window never came to the front: " << desktop.activeWindowClass().toStdString();
    } else {
        ASSERT_NO_FATAL_FAILURE(startApplication(app));
    }
    const QByteArray copied = copyBeforeDictating(before);

    ASSERT_NO_FATAL_FAILURE(dictate());
    ASSERT_TRUE(tavo->waitForLog(QStringLiteral("Pasted into "), 30s)) << tavo->log().toStdString();
    test::waitUntil([] { return false; }, 700ms); // the target reads the clipboard
    std::cout << "screenshot: "
              << screen.saveScreenshot(QStringLiteral("real-app-") + QLatin1String(app.name)).toStdString()
              << std::endl;

    UserKeyboard keyboard;
    // The history is written after the paste, off Tavo's GUI thread.
    if (app.readback != Readback::password) test::waitUntil([&] { return !historyTexts().isEmpty(); }, 10s);
    const QStringList history = historyTexts();
    switch (app.readback) {
    case Readback::savedFile: {
        ASSERT_EQ(history.size(), 1);
        QString saved;
        EXPECT_TRUE(saveUntil(
            keyboard, [&](const QString& text) { return text == history.front().trimmed(); }, 20s, saved))
            << "saved: \"" << saved.toStdString() << "\" dictated: \"" << history.front().toStdString() << "\"";
        break;
    }
    case Readback::terminalFile: {
        ASSERT_EQ(history.size(), 1);
        keyboard.tap(XK_Return);
        keyboard.press(XK_Control_L);
        keyboard.tap(XK_d);
        keyboard.release(XK_Control_L);
        QString written;
        EXPECT_TRUE(test::waitUntil([&] { return (written = fileText()) == history.front().trimmed(); }, 10s))
            << "written: \"" << written.toStdString() << "\" dictated: \"" << history.front().toStdString() << "\"";
        break;
    }
    case Readback::password: {
        EXPECT_TRUE(history.isEmpty()) << history.join(QLatin1Char('|')).toStdString();
        keyboard.tap(XK_Return);
        ASSERT_TRUE(application->waitForFinished(10000));
        const QString entered = QString::fromUtf8(application->readAllStandardOutput()).trimmed();
        EXPECT_FALSE(entered.isEmpty());
        break;
    }
    case Readback::testField:
        ASSERT_EQ(history.size(), 1);
        EXPECT_EQ(field.value().trimmed(), history.front().trimmed());
        break;
    }

    // What the user had copied comes back exactly, however slow the machine; with nothing copied
    // before, the dictation stays for pasting again, but a password does not.
    switch (before) {
    case ClipboardBefore::text:
    case ClipboardBefore::image: {
        const QString target =
            before == ClipboardBefore::image ? QStringLiteral("image/png") : QStringLiteral("UTF8_STRING");
        QByteArray held;
        EXPECT_TRUE(test::waitUntil([&] { return (held = clipboardAs(target)) == copied; }, 10s))
            << "the clipboard offers " << clipboardTargets().join(QLatin1Char(' ')).toStdString() << " and holds \""
            << clipboardAs(QStringLiteral("UTF8_STRING")).left(200).toStdString() << "\"";
        break;
    }
    case ClipboardBefore::nothing: {
        test::waitUntil([] { return false; }, 2s); // well past the give-back
        const QString held = QString::fromUtf8(clipboardAs(QStringLiteral("UTF8_STRING")));
        if (app.readback == Readback::password) {
            EXPECT_TRUE(held.isEmpty()) << "the password stayed on the clipboard: " << held.toStdString();
        } else {
            ASSERT_FALSE(history.isEmpty());
            EXPECT_EQ(held.trimmed(), history.front().trimmed());
        }
        break;
    }
    }
    expectTavoResponsive();
}

// A terminal's command line is not a text field: an undo there must not take away part of the
// dictation and say it took it all. The line stays as it was, and Tavo says it left it.
TEST_F(RealApplicationsTest, UndoInATerminalLeavesTheLineAsItWas) {
    const RealApplication& terminal = applications[4];
    if (!RealDesktop::hasProgram(terminal.program)) GTEST_SKIP() << "xfce4-terminal is not installed";
    ASSERT_TRUE(RealDesktop::setAccessibility(true));
    ASSERT_NO_FATAL_FAILURE(startApplication(terminal));
    const auto services = ThisDesktop::desktopServices();
    ContextCapture capture(*services);
    TextInserter inserter(*services, nullptr);
    std::optional<AppContextSnapshot> context;
    capture.capture([&](AppContextSnapshot taken) { context = taken; });
    ASSERT_TRUE(test::waitUntil([&] { return context.has_value(); }, 30s));
    const QString dictated = QStringLiteral("Tavo wrote w2242w305");
    std::optional<TextInserter::Result> result;
    inserter.insert(dictated, context, [&](TextInserter::Result r) { result = r; });
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }, 30s));
    ASSERT_EQ(*result, TextInserter::Result::inserted);
    test::waitUntil([] { return false; }, 1s); // the terminal reads the clipboard and echoes

    std::optional<bool> removed;
    inserter.undoExact(dictated, context->processIdentifier, context->windowID, [&](bool r) { removed = r; });
    ASSERT_TRUE(test::waitUntil([&] { return removed.has_value(); }, 30s));
    EXPECT_FALSE(*removed) << "the undo said it removed the dictation from a terminal's line";

    UserKeyboard keyboard;
    keyboard.tap(XK_Return);
    keyboard.press(XK_Control_L);
    keyboard.tap(XK_d);
    keyboard.release(XK_Control_L);
    QString written;
    EXPECT_TRUE(test::waitUntil([&] { return (written = fileText()) == dictated; }, 10s))
        << "the line became \"" << written.toStdString() << "\"";
}

// Quitting (here SIGTERM, as at the end of a session) just after a paste: the user's copy goes to
// the clipboard manager, not the dictation, and the target still gets the dictation.
TEST_F(RealApplicationsTest, QuittingRightAfterAPasteGivesTheClipboardBack) {
    const RealApplication& editor = applications[0];
    if (!RealDesktop::hasProgram(editor.program)) GTEST_SKIP() << "mousepad is not installed";
    const ClipboardManagerStandIn manager;
    ASSERT_TRUE(manager.isRunning());
    ASSERT_TRUE(RealDesktop::setAccessibility(true));
    ASSERT_NO_FATAL_FAILURE(startTavo());
    ASSERT_NO_FATAL_FAILURE(startApplication(editor));
    const QByteArray copied = copyBeforeDictating(ClipboardBefore::text);
    ASSERT_NO_FATAL_FAILURE(dictate());
    ASSERT_TRUE(tavo->waitForLog(QStringLiteral("Pasted into "), 30s)) << tavo->log().toStdString();
    EXPECT_EQ(tavo->terminate(), 0) << tavo->log().toStdString();
    EXPECT_EQ(manager.handOvers(), 1) << "Tavo handed nothing to the clipboard manager";
    QByteArray held;
    EXPECT_TRUE(test::waitUntil([&] { return (held = clipboardAs(QStringLiteral("UTF8_STRING"))) == copied; }, 10s))
        << "the clipboard holds \"" << held.toStdString() << "\"";

    UserKeyboard keyboard;
    QString saved;
    EXPECT_TRUE(saveUntil(
        keyboard, [](const QString& text) { return !text.isEmpty(); }, 20s, saved));
    EXPECT_NE(saved, QString::fromUtf8(copied)) << "the editor pasted the user's copy, not the dictation";
}

std::string roadName(const ::testing::TestParamInfo<Road>& info) {
    static const char* const befores[] = {"CopiedText", "CopiedImage", "NothingCopied"};
    return std::string(info.param.application->name) + befores[static_cast<int>(info.param.before)];
}

INSTANTIATE_TEST_SUITE_P(Desktop, RealApplicationsTest, ::testing::ValuesIn(roads), roadName);

// With the desktop's accessibility off, Tavo cannot know the target's field: the text is left
// on the clipboard with the reason, nothing hangs.
TEST_F(RealApplicationsTest, WithAccessibilityOffTheTextWaitsOnTheClipboard) {
    if (!RealDesktop::hasProgram(QStringLiteral("mousepad"))) GTEST_SKIP() << "mousepad is not installed";
    ASSERT_TRUE(RealDesktop::setAccessibility(false));
    ASSERT_NO_FATAL_FAILURE(startTavo());
    ASSERT_NO_FATAL_FAILURE(startApplication(applications[0]));
    ASSERT_NO_FATAL_FAILURE(dictate());
    ASSERT_TRUE(tavo->waitForLog(QStringLiteral("Copied — enable Accessibility to paste"), 30s))
        << tavo->log().toStdString();
    test::waitUntil([&] { return !historyTexts().isEmpty(); }, 10s);
    const QStringList history = historyTexts();
    ASSERT_EQ(history.size(), 1);
    EXPECT_TRUE(test::waitUntil(
        [&] {
            return QGuiApplication::clipboard()->text(QClipboard::Clipboard).trimmed() == history.front().trimmed();
        },
        5s));
    EXPECT_TRUE(fileText().isEmpty());
    expectTavoResponsive();
}

// What stops answering while the dictation key goes down: the accessibility registry, or the
// accessibility bus's own daemon.
enum class Stalled { registry, busDaemon };

struct StalledRoad {
    Stalled stalled;
    const RealApplication* application;
    ClipboardBefore before;
    // Going on again this long after the key went down; otherwise once the paste is done.
    std::optional<std::chrono::milliseconds> resumedAfterKey = std::nullopt;
};

const StalledRoad stalledRoads[] = {
    {Stalled::registry, &applications[2], ClipboardBefore::nothing},
    {Stalled::registry, &applications[2], ClipboardBefore::text},
    {Stalled::registry, &applications[2], ClipboardBefore::nothing, 1s},
    {Stalled::registry, &applications[0], ClipboardBefore::nothing},
    {Stalled::registry, &applications[0], ClipboardBefore::text},
    {Stalled::busDaemon, &applications[2], ClipboardBefore::nothing},
    {Stalled::busDaemon, &applications[2], ClipboardBefore::text},
    {Stalled::busDaemon, &applications[0], ClipboardBefore::nothing},
    {Stalled::busDaemon, &applications[0], ClipboardBefore::text},
};

// The desktop's accessibility stops answering just as the user starts dictating, as it does
// when it falls far behind: Tavo cannot tell whether the field is a password one, so the text
// is pasted and kept nowhere, in history or on the clipboard, and Tavo itself stays responsive.
// The buses are the test's own, so stopping them touches nothing else.
class StalledAccessibilityRoad : public RealApplicationsFixture, public ::testing::WithParamInterface<StalledRoad> {
protected:
    void SetUp() override {
        RealApplicationsFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!PrivateAccessibilityBus::isInstalled()) GTEST_SKIP() << "needs dbus-daemon and at-spi-bus-launcher";
        ASSERT_TRUE(buses.start()) << buses.error().toStdString();
        // Tavo and the applications this test starts use the test's buses.
        for (const QString& entry : buses.environment()) {
            const QByteArray name = entry.section(QLatin1Char('='), 0, 0).toUtf8();
            saved.emplace_back(name, qgetenv(name.constData()));
            qputenv(name.constData(), entry.section(QLatin1Char('='), 1).toUtf8());
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved)
            qputenv(name.constData(), value);
        RealApplicationsFixture::TearDown();
    }

    PrivateAccessibilityBus buses;
    std::vector<std::pair<QByteArray, QByteArray>> saved;
};

TEST_P(StalledAccessibilityRoad, TheDictationIsPastedAndKeptNowhere) {
    const StalledRoad& road = GetParam();
    const RealApplication& app = *road.application;
    if (!RealDesktop::hasProgram(app.program))
        GTEST_SKIP() << app.program.toStdString() << " is not installed (scripts/deps.sh installs it)";
    ASSERT_NO_FATAL_FAILURE(startTavo());
    ASSERT_NO_FATAL_FAILURE(startApplication(app));
    const QByteArray copied = copyBeforeDictating(road.before);
    const pid_t pid = road.stalled == Stalled::registry ? buses.registryPid() : buses.busDaemonPid();
    ASSERT_GT(pid, 0) << "the accessibility bus does not name the process to stop";

    {
        StoppedProcess stopped(pid);
        ASSERT_TRUE(stopped.isStopped());
        if (road.resumedAfterKey) stopped.resumeAfter(*road.resumedAfterKey);
        ASSERT_NO_FATAL_FAILURE(dictate());
        ASSERT_TRUE(tavo->waitForLog(QStringLiteral("Pasted into "), 60s)) << tavo->log().toStdString();
        test::waitUntil([] { return false; }, 700ms); // the target reads the clipboard
    }

    // The text reached the application.
    UserKeyboard keyboard;
    if (app.readback == Readback::password) {
        keyboard.tap(XK_Return);
        ASSERT_TRUE(application->waitForFinished(20000));
        EXPECT_FALSE(QString::fromUtf8(application->readAllStandardOutput()).trimmed().isEmpty())
            << "the prompt got no password";
    } else {
        QString saved;
        EXPECT_TRUE(saveUntil(
            keyboard, [](const QString& text) { return !text.isEmpty(); }, 30s, saved))
            << "the editor got nothing";
        EXPECT_NE(saved, QString::fromUtf8(copied)) << "the editor pasted the user's copy, not the dictation";
    }

    // What the user had copied comes back; with nothing copied before, nothing stays.
    if (road.before == ClipboardBefore::text) {
        QByteArray held;
        EXPECT_TRUE(test::waitUntil([&] { return (held = clipboardAs(QStringLiteral("UTF8_STRING"))) == copied; }, 10s))
            << "the clipboard holds \"" << held.toStdString() << "\"";
    } else {
        test::waitUntil([] { return false; }, 2s); // well past the give-back
        const QByteArray held = clipboardAs(QStringLiteral("UTF8_STRING"));
        EXPECT_TRUE(held.isEmpty()) << "the dictation stayed on the clipboard: " << held.toStdString();
    }

    // The history is written on its own queue, which Tavo waits for when it quits.
    expectTavoResponsive();
    EXPECT_TRUE(historyTexts().isEmpty()) << historyTexts().join(QLatin1Char('|')).toStdString();
    const QString log = tavo->log();
    EXPECT_FALSE(log.contains(QStringLiteral("CRITICAL"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Couldn't get application list"))) << log.toStdString();
}

std::string stalledRoadName(const ::testing::TestParamInfo<StalledRoad>& info) {
    static const char* const befores[] = {"CopiedText", "CopiedImage", "NothingCopied"};
    const StalledRoad& road = info.param;
    return std::string(road.stalled == Stalled::registry ? "Registry" : "BusDaemon") + road.application->name +
           befores[static_cast<int>(road.before)] + (road.resumedAfterKey ? "ResumedAfterTheKey" : "");
}

INSTANTIATE_TEST_SUITE_P(Desktop, StalledAccessibilityRoad, ::testing::ValuesIn(stalledRoads), stalledRoadName);

} // namespace
} // namespace tavo
