// The overlay on a real X server: it shows every presentation while another window keeps the
// keyboard focus, lets keys and clicks through to that window, and leaves screenshots of each
// presentation in $TAVO_ARTIFACTS_DIR for a person to look at.
#include "XSettingsBuilder.h"
#include "core/Settings.h"
#include "dictation/HUDPanel.h"
#include "dictation/TavoSignalMeterView.h"
#include "dictation/TavoVoiceHaloView.h"
#include "platform/x11/X11OverlayWindowSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace tavo;

namespace {

// Qt's own X connection, so requests made here are ordered with Qt's. The interface exists only on
// the xcb platform, which SetUp checks before a test body runs.
Display* display() { return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display(); }

// Asks the X server itself, because Qt's idea of the active window could differ from where keys
// really go.
Window focusedWindow() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display(), &focus, &revert);
    return focus;
}

// Reads up to 64 atoms from a window property. A missing property, or one of another type, gives
// an empty list and not an error.
std::vector<Atom> atoms(Window window, const char* property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> list;
    if (XGetWindowProperty(display(), window, XInternAtom(display(), property, False), 0, 64, False, XA_ATOM, &type,
                           &format, &count, &remaining, &data) == Success &&
        data) {
        // Xlib returns 32-bit property items as an array of long, which has the size of Atom, so
        // the cast holds on 64-bit systems too.
        const auto* values = reinterpret_cast<const Atom*>(data);
        list.assign(values, values + count);
    }
    if (data) XFree(data);
    return list;
}

bool hasAtom(const std::vector<Atom>& list, const char* name) {
    // False creates the atom if the server does not know it yet, so the comparison never runs
    // against None.
    const Atom atom = XInternAtom(display(), name, False);
    return std::find(list.begin(), list.end(), atom) != list.end();
}

std::vector<float> sine(float amplitude) {
    std::vector<float> samples(760);
    for (int n = 0; n < 760; ++n)
        samples[n] = amplitude * std::sin(0.31f * float(n));
    return samples;
}

// A window the user is typing into: it fills the screen, so every click lands on it.
class TypingWindow : public QWidget {
public:
    // The field sits at the top and the stretch leaves the rest bare, so a click near the bottom
    // of the screen reaches this widget's own press handler and not the line edit.
    TypingWindow() {
        auto* layout = new QVBoxLayout(this);
        field = new QLineEdit;
        layout->addWidget(field);
        layout->addStretch();
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0xd8, 0xdc, 0xe2));
        setPalette(p);
        setGeometry(QGuiApplication::primaryScreen()->geometry());
    }
    QLineEdit* field = nullptr;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// Gives each test a focused typing window to put the overlay over. A failed ASSERT in SetUp, like
// a skip, keeps the test body from running.
class OverlayWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::hasXServer() || QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server and the xcb platform";
        // The bottom position puts the panel over the bare part of the typing window, away from
        // its field.
        Settings::setListeningDisplayPosition(ListeningDisplayPosition::bottom);
        typing_ = std::make_unique<TypingWindow>();
        typing_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(typing_.get()));
        typing_->activateWindow();
        typing_->field->setFocus();
        // Focus arrives asynchronously, so wait until Qt and the server agree. Starting earlier
        // could blame the overlay for focus that had not yet been given.
        ASSERT_TRUE(test::waitUntil([&] {
            return QApplication::activeWindow() == typing_.get() && focusedWindow() == Window(typing_->winId());
        }));
        artifacts_ = QString::fromLocal8Bit(qgetenv("TAVO_ARTIFACTS_DIR"));
        if (!artifacts_.isEmpty()) QDir().mkpath(artifacts_);
    }

    // Checks three views of the focus: Qt's active window, the field within it, and the server's
    // focus window. The trace puts the presentation's name into failure messages.
    void expectFocusKept(const char* name) {
        SCOPED_TRACE(name);
        EXPECT_EQ(QApplication::activeWindow(), typing_.get());
        EXPECT_TRUE(typing_->field->hasFocus());
        EXPECT_EQ(focusedWindow(), Window(typing_->winId()));
    }

    // What is on the screen around the panel, and the panel alone over a neutral background as a
    // compositing desktop blends it.
    void screenshot(HUDPanel& panel, const QString& name) {
        if (artifacts_.isEmpty()) return;
        // Lets the latest painting reach the screen before it is grabbed.
        QTest::qWait(120);
        const QRect around = panel.frame().adjusted(-24, -24, 24, 24);
        QScreen* screen = QGuiApplication::primaryScreen();
        // Window 0 stands for the whole desktop, so the picture includes whatever lies around and
        // beneath the panel.
        screen->grabWindow(0, around.x(), around.y(), around.width(), around.height())
            .save(artifacts_ + QLatin1Char('/') + name + QStringLiteral(".png"));
        const QPixmap alone = panel.window()->grab();
        QImage blended(alone.size(), QImage::Format_RGB32);
        blended.fill(QColor(0x6b, 0x72, 0x80));
        // The painter is a temporary that ends with this statement, so drawing is finished before
        // the image is saved.
        QPainter(&blended).drawPixmap(0, 0, alone);
        blended.save(artifacts_ + QLatin1Char('/') + name + QStringLiteral("-blended.png"));
    }

    std::unique_ptr<TypingWindow> typing_;
    QString artifacts_;
};

TEST_F(OverlayWindowTest, EveryPresentationLeavesTheFocusWhereItWas) {
    HUDPanel panel;
    panel.setWindowSystem(std::make_shared<X11OverlayWindowSystem>());
    const std::vector<float> quiet = sine(0.08f);
    const std::vector<float> loud = sine(0.55f);
    QString longTranscript = QStringLiteral("Opening words that should leave the visible edge. ");
    for (int i = 0; i < 12; ++i)
        longTranscript += QStringLiteral("Ongoing speech keeps moving forward. ");
    longTranscript += QStringLiteral("These are the newest words.");
    // The entries run in order on one panel that is not hidden in between, so each also tests the
    // change from the presentation before it. They capture by reference and must not outlive this
    // test.
    const std::pair<const char*, std::function<void()>> presentations[] = {
        {"message", [&] { panel.show(QStringLiteral("Nothing was heard. Try again a little louder.")); }},
        {"model-downloading",
         [&] {
             panel.showModelPreparation(
                 ModelPreparationStatus::downloading(TranscriptionModelID::whisperBaseEnglish, 0.42));
         }},
        {"model-loading",
         [&] {
             panel.showModelPreparation(ModelPreparationStatus::loading(TranscriptionModelID::whisperBaseEnglish));
         }},
        {"listening-hint", [&] { panel.showListening(std::nullopt); }},
        {"listening-transcript", [&] { panel.showListening(longTranscript); }},
        {"transcribing", [&] { panel.showTranscribing(QStringLiteral("Please move the meeting to Thursday.")); }},
        {"waveform",
         [&] {
             panel.showWaveform({}, true);
             for (int i = 0; i < 4; ++i)
                 panel.showWaveform(loud, false);
         }},
        {"signal-meter",
         [&] {
             panel.showSignalMeter({}, true);
             for (int i = 0; i < 7; ++i) {
                 // Even turns are loud and odd ones quiet. The wait runs the event loop, so the
                 // meter's timer can move the bars between blocks.
                 panel.showSignalMeter(i % 2 ? quiet : loud, false);
                 QTest::qWait(40);
             }
         }},
    };
    for (const auto& [name, show] : presentations) {
        show();
        // The checks below mean little for a window that never appeared, so stop here if it is not
        // exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.window())) << name;
        QTest::qWait(150); // the halo and the meter move on their timers
        expectFocusKept(name);
        EXPECT_FALSE(panel.window()->isActiveWindow()) << name;
        EXPECT_TRUE(panel.isVisibleOnScreen()) << name;
        screenshot(panel, QString::fromLatin1(name));
    }
    panel.hide();
    EXPECT_FALSE(panel.isVisibleOnScreen());
    XWindowAttributes attributes{};
    // Hiding unmaps the native window without destroying it, so its id is still valid and the
    // server can confirm the state.
    XGetWindowAttributes(display(), Window(panel.window()->winId()), &attributes);
    EXPECT_EQ(attributes.map_state, IsUnmapped);
    expectFocusKept("after hiding");
}

TEST_F(OverlayWindowTest, WithoutArtworkTheOverlayStillShows) {
    // Empty artwork must not keep the panel from appearing. The test asserts exposure and focus;
    // how it looks is left to the screenshots.
    HUDPanel panel(OverlayArtwork{});
    panel.setWindowSystem(std::make_shared<X11OverlayWindowSystem>());
    panel.show(QStringLiteral("Nothing was heard. Try again a little louder."));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.window()));
    screenshot(panel, QStringLiteral("message-without-logo"));
    panel.showWaveform(sine(0.3f), true);
    QTest::qWait(150);
    screenshot(panel, QStringLiteral("waveform-without-mark"));
    expectFocusKept("without artwork");
}

TEST_F(OverlayWindowTest, KeysAndClicksReachTheWindowBeneath) {
    HUDPanel panel;
    panel.setWindowSystem(std::make_shared<X11OverlayWindowSystem>());
    panel.showListening(QStringLiteral("Typing through the overlay"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.window()));

    // Starting from an empty field makes the comparison with "x" prove that exactly one key press
    // arrived.
    typing_->field->clear();
    const KeyCode x = XKeysymToKeycode(display(), XK_x);
    XTestFakeKeyEvent(display(), x, True, CurrentTime);
    // The release is needed as well: a key left down would repeat and stay pressed for later
    // tests.
    XTestFakeKeyEvent(display(), x, False, CurrentTime);
    // Xlib buffers requests; the flush sends them before the wait begins.
    XFlush(display());
    EXPECT_TRUE(test::waitUntil([&] { return typing_->field->text() == QStringLiteral("x"); }));

    // The middle of the panel is where the overlay itself would catch the click if it accepted
    // input. The -1 below means the screen the pointer is already on.
    const QPoint centre = panel.frame().center();
    XTestFakeMotionEvent(display(), -1, centre.x(), centre.y(), CurrentTime);
    XTestFakeButtonEvent(display(), 1, True, CurrentTime);
    XTestFakeButtonEvent(display(), 1, False, CurrentTime);
    XFlush(display());
    EXPECT_TRUE(test::waitUntil([&] { return typing_->presses == 1; })) << "the click went through the overlay";
    expectFocusKept("after typing and clicking");
}

TEST_F(OverlayWindowTest, AsksForEveryDesktopAndNoTaskbarEntry) {
    HUDPanel panel;
    panel.setWindowSystem(std::make_shared<X11OverlayWindowSystem>());
    panel.show(QStringLiteral("Copied to the clipboard"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.window()));
    const Window id = Window(panel.window()->winId());
    const std::vector<Atom> states = atoms(id, "_NET_WM_STATE");
    for (const char* state :
         {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE"})
        EXPECT_TRUE(hasAtom(states, state)) << state;
    XWMHints* hints = XGetWMHints(display(), id);
    ASSERT_NE(hints, nullptr);
    // The input field counts only when this flag is set, so the flag is checked first.
    EXPECT_TRUE(hints->flags & InputHint);
    EXPECT_FALSE(hints->input) << "the window manager is told never to give it the focus";
    XFree(hints);

    // Shown again after hiding (a window manager drops these states on unmap): asked again.
    panel.hide();
    // Removes what the first showing left behind, so the check below can pass only if the second
    // showing sets the states again. It also relies on the panel keeping the same native window.
    XDeleteProperty(display(), id, XInternAtom(display(), "_NET_WM_STATE", False));
    panel.showSignalMeter({}, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.window()));
    EXPECT_TRUE(hasAtom(atoms(id, "_NET_WM_STATE"), "_NET_WM_STATE_STICKY"));
}

// Stands in for the desktop's settings manager while it lives.
class FakeSettingsManager {
public:
    // Publishes the settings the XSETTINGS way: bytes in a property on the window that owns the
    // screen's selection. The property is written before ownership is taken, so a reader that
    // finds the owner also finds the settings.
    explicit FakeSettingsManager(const QByteArray& settings) {
        window_ = XCreateSimpleWindow(display(), DefaultRootWindow(display()), 0, 0, 1, 1, 0, 0, 0);
        const Atom property = XInternAtom(display(), "_XSETTINGS_SETTINGS", False);
        XChangeProperty(display(), window_, property, property, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(settings.constData()), int(settings.size()));
        XSetSelectionOwner(display(), XInternAtom(display(), "_XSETTINGS_S0", False), window_, CurrentTime);
        // Waits until the server has handled the requests, so the settings can be read as soon as
        // the constructor returns.
        XSync(display(), False);
    }
    ~FakeSettingsManager() {
        // Destroying the owner window also releases the selection, so readers see no settings
        // manager afterwards.
        XDestroyWindow(display(), window_);
        XSync(display(), False);
    }

private:
    Window window_ = 0;
};

TEST_F(OverlayWindowTest, TheDesktopsReducedMotionSettingHoldsTheRingsStill) {
    HUDPanel panel;
    panel.setWindowSystem(std::make_shared<X11OverlayWindowSystem>());
    {
        // The manager lives only in this block. The panel must be shown inside it for the halo to
        // pick up the setting.
        FakeSettingsManager manager(XSettingsBuilder().integer("Gtk/EnableAnimations", 0).bytes());
        EXPECT_TRUE(X11OverlayWindowSystem::systemPrefersReducedMotion());
        panel.showWaveform(sine(0.55f), true);
        EXPECT_TRUE(panel.voiceHalo().isReducingMotion());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.window()));
        QTest::qWait(150);
        screenshot(panel, QStringLiteral("waveform-reduced-motion"));
    }
    EXPECT_FALSE(X11OverlayWindowSystem::systemPrefersReducedMotion()) << "no settings manager: animations stay on";
    panel.showSignalMeter({}, true);
    // The same panel goes back to motion at its next showing, so the earlier answer is not kept
    // for its lifetime.
    EXPECT_FALSE(panel.signalMeter().isReducingMotion());
    {
        // A manager that names the setting with value 1 also leaves motion on: the value decides,
        // not the presence of the entry.
        FakeSettingsManager manager(XSettingsBuilder().integer("Gtk/EnableAnimations", 1).bytes());
        EXPECT_FALSE(X11OverlayWindowSystem::systemPrefersReducedMotion());
    }
}

} // namespace
