/*
 * Puts the test application into a known state, asks ContextCapture for a snapshot or the selected
 * text, and compares the answer with what the application reports about itself. Answers come
 * through callbacks, so the tests run the event loop until one arrives. The X root window and the
 * private-session switch are shared beyond a single test, so whatever a test changes there it puts
 * back before checking results.
 */
#include "desktop/ContextCapture.h"
#include "core/PrivateSessionController.h"
#include "desktop/DesktopFixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace tavo;

namespace {

class ContextCaptureTest : public DesktopFixture {
protected:
    // Turns the callback into a return value. On a timeout it records a failure and returns a
    // default snapshot instead of aborting, so the caller still reaches its cleanup.
    AppContextSnapshot captureNow() {
        std::optional<AppContextSnapshot> snapshot;
        capture.capture([&](AppContextSnapshot taken) { snapshot = taken; });
        EXPECT_TRUE(test::waitUntil([&] { return snapshot.has_value(); })) << "no snapshot";
        return snapshot.value_or(AppContextSnapshot{});
    }

    // Can use services in its initializer because the base fixture creates them as a member,
    // before SetUp runs.
    ContextCapture capture{*services};
};

// A window manager that quit leaves the id of its last active window on the root; that window is
// long gone, and the keyboard focus says where the user is.
TEST_F(ContextCaptureTest, AStaleActiveWindowFromAGoneWindowManagerIsIgnored) {
    ASSERT_TRUE(app.focus(QStringLiteral("text")));
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    // Must be a long: Xlib takes format 32 property data as an array of longs, even where a long
    // has 64 bits.
    const long gone = 0x7fff001; // no such window
    XChangeProperty(display, DefaultRootWindow(display), active, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&gone), 1);
    // Waits until the server has stored the property; otherwise the capture could look at the root
    // window before the stale id is there.
    XSync(display, False);
    const AppContextSnapshot snapshot = captureNow();
    XDeleteProperty(display, DefaultRootWindow(display), active);
    XCloseDisplay(display);
    EXPECT_EQ(snapshot.processIdentifier, app.pid());
    EXPECT_EQ(snapshot.windowID, app.windowID());
}

TEST_F(ContextCaptureTest, SnapshotOfEachField) {
    ASSERT_TRUE(app.focus(QStringLiteral("text")));
    const AppContextSnapshot text = captureNow();
    EXPECT_EQ(text.processIdentifier, app.pid());
    EXPECT_EQ(text.windowID, app.windowID());
    // An ASSERT, because the next lines dereference the optional.
    ASSERT_TRUE(text.bundleIdentifier.has_value());
    EXPECT_EQ(*text.bundleIdentifier, text.bundleIdentifier->toLower());
    EXPECT_TRUE(text.bundleIdentifier->contains(QStringLiteral("tavo_accessible_test_app")))
        << text.bundleIdentifier->toStdString();
    EXPECT_TRUE(text.applicationName.has_value());
    EXPECT_FALSE(text.isSecureField);
    EXPECT_TRUE(text.caretRect.has_value()) << "the caret of a focused line edit has a place on screen";
    EXPECT_TRUE(text.privacyPolicy().allowsHistory);

    ASSERT_TRUE(app.focus(QStringLiteral("password")));
    const AppContextSnapshot password = captureNow();
    EXPECT_EQ(password.processIdentifier, app.pid());
    EXPECT_TRUE(password.isSecureField);
    EXPECT_FALSE(password.privacyPolicy().allowsLearning);
}

// An application that cannot say in time which field has the focus (every core busy) may have a
// password in it: the dictation keeps nothing, rather than leaving a password behind.
TEST_F(ContextCaptureTest, AFieldTheApplicationCannotDescribeInTimeKeepsNothing) {
    ASSERT_TRUE(app.focus(QStringLiteral("text")));
    // The application replies before it goes to sleep, so the capture starts while it is unable to
    // answer.
    app.stall(3000);
    const AppContextSnapshot snapshot = captureNow();
    EXPECT_EQ(snapshot.processIdentifier, app.pid());
    // The focus is in the plain text field, yet it must be reported as secure, since its kind
    // could not be learned.
    EXPECT_TRUE(snapshot.isSecureField);
    EXPECT_FALSE(snapshot.privacyPolicy().allowsHistory);
    spin(std::chrono::milliseconds(3000)); // it answers again, for the next test
}

TEST_F(ContextCaptureTest, PrivateSessionIsPartOfTheSnapshot) {
    ASSERT_TRUE(app.focus(QStringLiteral("text")));
    PrivateSessionController::shared().setActive(true);
    const AppContextSnapshot snapshot = captureNow();
    // The controller is shared by the whole process, so the session is switched off before the
    // checks.
    PrivateSessionController::shared().setActive(false);
    EXPECT_TRUE(snapshot.privateSessionActive);
    EXPECT_FALSE(snapshot.privacyPolicy().allowsHistory);
}

TEST_F(ContextCaptureTest, SelectedTextIsTrimmed) {
    ASSERT_TRUE(app.focus(QStringLiteral("text")));
    app.setValue(QStringLiteral("text"), QStringLiteral("pick  two  words"));
    app.select(QStringLiteral("text"), 4, 7); // "  two  "
    // The outer optional tells whether the callback has run, the inner one whether there was any
    // text.
    std::optional<std::optional<QString>> selected;
    capture.selectedTextFromFrontmostApplication([&](std::optional<QString> text) { selected = text; });
    waitFor([&] { return selected.has_value(); }, "the selected text");
    EXPECT_EQ(*selected, QStringLiteral("two"));

    app.select(QStringLiteral("text"), 4, 2); // blanks only
    // Without the reset the next wait would end at once on the first answer.
    selected.reset();
    capture.selectedTextFromFrontmostApplication([&](std::optional<QString> text) { selected = text; });
    waitFor([&] { return selected.has_value(); }, "the selected text");
    EXPECT_EQ(*selected, std::nullopt);
}

} // namespace
