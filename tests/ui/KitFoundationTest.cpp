// The kit's foundation: the current input event, Reduce Motion, what the program says about
// itself, its images and symbols, the hooks to the desktop, type sizes and the label.
#include "ui/BundleInformation.h"
#include "ui/BundleResources.h"
#include "ui/KitTestSupport.h"
#include "ui/TavoApplication.h"
#include "ui/TavoFont.h"
#include "ui/TavoHooks.h"
#include "ui/TavoLabel.h"
#include "ui/TavoPalette.h"
#include "ui/TavoReduceMotion.h"
#include "ui/TavoSymbol.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <future>
#include <thread>

using namespace tavo;
using tavo::test::ScopedEnvironment;

namespace {

// Records what the current event was while a button's click was handled.
struct ClickProbe {
    // The click handler captures `this`, so a probe has to stay where it was built. The button
    // member keeps it from being copied, and as the button dies with the probe, the connection
    // never outlives the fields it writes.
    QPushButton button{QStringLiteral("Probe")};
    // Keeps what the handler saw, because the event is no longer current by the time the test's
    // expectations run.
    CurrentEvent::Info seen;
    bool leftMouse = false;
    bool keyPress = false;
    ClickProbe() {
        // `clicked` is emitted synchronously from within the button's own event handling, so these
        // three reads happen while the user's event is still being dispatched. A queued connection
        // would run after it and find nothing.
        QObject::connect(&button, &QPushButton::clicked, [this] {
            seen = CurrentEvent::current();
            leftMouse = CurrentEvent::isLeftMouse();
            keyPress = CurrentEvent::isKeyPress();
        });
        // Has to be set before show(): Qt then treats the button as visible, with layout and
        // focus, but puts no window on the screen.
        button.setAttribute(Qt::WA_DontShowOnScreen);
        button.show();
        // Qt gives the keyboard focus to a widget in the active window, so the window is made
        // active before the button asks for focus.
        QApplication::setActiveWindow(&button);
        button.setFocus();
    }
};

// Drives a real button by mouse and then by keyboard, with a fresh probe for each so the flags
// start false, and then checks the quiet cases: no dispatch at all, and a timer that fires while a
// mouse press is still in scope.
TEST(CurrentEventTest, TellsWhatTheUserDid) {
    {
        ClickProbe probe;
        // mouseClick sends a press and then a release, and a button reports its click on the
        // release. The probe therefore sees MouseButtonRelease, which must still count as the left
        // mouse button.
        QTest::mouseClick(&probe.button, Qt::LeftButton);
        EXPECT_TRUE(probe.leftMouse);
        EXPECT_EQ(probe.seen.type, QEvent::MouseButtonRelease);
    }
    {
        ClickProbe probe;
        // A push button goes down on the Space press and clicks on its release, where isKeyPress()
        // may be false. The second expectation accepts either a key press or a KeyRelease as proof
        // that the keyboard did it.
        QTest::keyClick(&probe.button, Qt::Key_Space);
        EXPECT_FALSE(probe.leftMouse);
        EXPECT_TRUE(probe.keyPress || probe.seen.type == QEvent::KeyRelease);
    }
    // Outside any dispatch, and in a timer started by a click, there is no current event.
    EXPECT_EQ(CurrentEvent::current().type, QEvent::None);
    // Starts as true so that the final EXPECT_FALSE also fails if the timer never runs.
    bool timerSawMouse = true;
    // A zero timer doesn't run here. It waits in the event loop until processEvents() below, which
    // is called while the press is the current event.
    QTimer::singleShot(0, [&] { timerSawMouse = CurrentEvent::isLeftMouse(); });
    {
        const QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                                Qt::NoModifier);
        // The scope makes `press` the current event until the block ends, without sending it to
        // any widget. `press` is declared first so that it outlives the scope that was given its
        // address.
        const CurrentEvent::Scope scope(&press);
        EXPECT_TRUE(CurrentEvent::isLeftMouse());
        // The timer's callback runs here, nested inside the press's scope. The timer's own
        // dispatch must hide the press, or work deferred by a click would be taken for the click
        // itself.
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(timerSawMouse);
}

// Holds two threads inside their events at the same time. The main thread has a Tab press in
// scope, the other is in the middle of a sendEvent, and two promises order the reads so that the
// result doesn't depend on timing.
TEST(CurrentEventTest, EventsOtherThreadsDispatchLeaveTheUsersAlone) {
    // A queue's task makes objects of its own (a document laid out for an export), and the
    // application dispatches their events on that thread while the main one handles a key.
    struct Receiver : QObject {
        std::function<void()> onTimer;
        bool event(QEvent* event) override {
            // The callback runs before the base class handles the event, so it is inside the
            // dispatch, where the current event can be read.
            if (event->type() == QEvent::Timer && onTimer) onTimer();
            return QObject::event(event);
        }
    };
    const QKeyEvent key(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    const CurrentEvent::Scope scope(&key);
    // Set by the other thread once it is inside its dispatch and has read the current event. The
    // main thread waits for it before looking.
    std::promise<void> dispatching;
    // Set by the main thread after it has looked. Until then the other thread stays inside its
    // dispatch.
    std::promise<void> looked;
    CurrentEvent::Info seenThere;
    std::thread other([&] {
        // The receiver is created on this thread because sendEvent() must be called on the thread
        // the receiving object belongs to.
        Receiver receiver;
        receiver.onTimer = [&] {
            seenThere = CurrentEvent::current();
            dispatching.set_value();
            // Waiting here keeps sendEvent() from returning. Without it the dispatch could already
            // be over when the main thread looks, and an event that had taken the key's place
            // might have been put back unnoticed.
            looked.get_future().wait();
        };
        // An event built by hand with an arbitrary id is enough, since sendEvent() delivers it
        // directly. No timer is started and this thread needs no event loop.
        QTimerEvent timer(1);
        QCoreApplication::sendEvent(&receiver, &timer);
    });
    dispatching.get_future().wait();
    const CurrentEvent::Info seenHere = CurrentEvent::current();
    looked.set_value();
    // Joining before the expectations makes `seenThere` readable here without a lock, and ends the
    // thread while the locals it captured by reference still exist.
    other.join();
    EXPECT_EQ(seenHere.type, QEvent::KeyPress) << "an event of another thread took the place of the user's key";
    EXPECT_TRUE(CurrentEvent::isKeyboardNavigation());
    // The other thread gets None and not Timer, although it was handling a timer event: dispatches
    // away from the main thread aren't reported as current even to the thread that makes them.
    EXPECT_EQ(seenThere.type, QEvent::None) << "another thread saw the user's key as its own";
}

// A press or release is judged by the button that changed, a move by the buttons held down. The
// table needs both: a left release has no button left in `buttons`, and a drag has NoButton in
// `button`, so a test of either field alone would fail a row.
TEST(CurrentEventTest, OnlyTheLeftButtonCounts) {
    struct Row {
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        bool left;
    };
    const Row rows[] = {
        {QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, true},
        {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, true},
        {QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, true}, // a drag
        {QEvent::MouseMove, Qt::NoButton, Qt::NoButton, false},  // the pointer only moved
        {QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, false},
        {QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, false},
    };
    for (const Row& row : rows) {
        const QMouseEvent event(row.type, QPointF(1, 1), QPointF(1, 1), row.button, row.buttons, Qt::NoModifier);
        const CurrentEvent::Scope scope(&event);
        EXPECT_EQ(CurrentEvent::isLeftMouse(), row.left) << int(row.type) << " " << int(row.button);
    }
    const QKeyEvent key(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // This scope lasts to the end of the test, so both expectations below are about the Tab press.
    // The mouse scopes ended with their loop iterations.
    const CurrentEvent::Scope scope(&key);
    EXPECT_TRUE(CurrentEvent::isKeyPress());
    EXPECT_FALSE(CurrentEvent::isLeftMouse());
}

// "1" turns the setting on and "0" turns it off whatever the desktop says. An unset variable, or
// another value such as "yes", leaves the answer to the desktop source.
TEST(ReduceMotionTest, EnvironmentDecidesFirstThenTheDesktop) {
    bool desktop = false;
    // The source captures `desktop` by reference, so each row changes its answer by assigning the
    // variable and the source is installed once.
    TavoReduceMotion::setSystemSource([&] { return desktop; });
    struct Row {
        const char* environment; // nullptr: unset
        bool desktop;
        bool on;
    };
    // The first two rows set the variable against the desktop, so they show which one wins. The
    // other four repeat an undecided variable with the desktop on and off, and the result must
    // follow it.
    const Row rows[] = {{"1", false, true},      {"0", true, false},  {nullptr, true, true},
                        {nullptr, false, false}, {"yes", true, true}, {"yes", false, false}};
    for (const Row& row : rows) {
        desktop = row.desktop;
        // The optional lets the guard exist just for rows that have a value, and keeps it alive
        // past the if statement until the end of the iteration, so the variable is still set when
        // isOn() is read.
        std::optional<ScopedEnvironment> environment;
        if (row.environment)
            environment.emplace("TAVO_REDUCE_MOTION", QByteArray(row.environment));
        else
            qunsetenv("TAVO_REDUCE_MOTION");
        EXPECT_EQ(TavoReduceMotion::isOn(), row.on)
            << (row.environment ? row.environment : "unset") << " " << row.desktop;
    }
    // The installed source refers to a local of this test, so it has to be taken out before the
    // function returns. An empty function does that.
    TavoReduceMotion::setSystemSource({});
}

// A value counts as missing when it is null or holds nothing but spaces: a build of two spaces
// shows the dash just as an absent version does. Version and build are judged separately.
TEST(BundleInformationTest, MissingValuesShowAsDash) {
    // Read before any override is set, so the last expectation can compare against the values the
    // program was built with.
    const BundleInformation built = BundleInformation::current();
    EXPECT_FALSE(built.version.isEmpty());
    struct Row {
        QString version, build, shownVersion, shownBuild;
    };
    const Row rows[] = {
        {QStringLiteral("1.4.0"), QStringLiteral("212"), QStringLiteral("1.4.0"), QStringLiteral("212")},
        {QStringLiteral("1.4.0"), QString(), QStringLiteral("1.4.0"), QStringLiteral("—")},
        {QString(), QStringLiteral("  "), QStringLiteral("—"), QStringLiteral("—")}};
    for (const Row& row : rows) {
        BundleInformation::setOverride(BundleInformation{row.version, row.build});
        EXPECT_EQ(BundleInformation::current().displayVersion(), row.shownVersion);
        EXPECT_EQ(BundleInformation::current().displayBuild(), row.shownBuild);
    }
    // nullopt removes the override. Left in place, the last row's blank values would be what later
    // tests in this process read.
    BundleInformation::setOverride(std::nullopt);
    EXPECT_EQ(BundleInformation::current().version, built.version);
}

// Covers three sources of an image: the artwork that comes with the program, names that must give
// a null image, and an installed lookup that replaces the artwork, which is how other tests show a
// view without its picture.
TEST(BundleResourcesTest, ArtworkIsThereAndCanBeMadeMissing) {
    const QImage splash = BundleResources::image(QStringLiteral("SplashArtwork"));
    // A fatal check, because the sizes compared next would say nothing useful about a null image.
    ASSERT_FALSE(splash.isNull());
    EXPECT_EQ(splash.width(), splash.height());
    EXPECT_GE(splash.width(), 680);
    const QImage hero = BundleResources::image(QStringLiteral("VoiceStudioHero"));
    ASSERT_FALSE(hero.isNull());
    // Drawn for the Voice Studio hero's 610 x 225 artwork frame, at twice its size.
    EXPECT_EQ(hero.size(), QSize(1220, 450));
    for (const char* name : {"MenuBarIcon", "CorvantleTechnologies", "ApplicationIcon"})
        EXPECT_FALSE(BundleResources::image(QString::fromLatin1(name)).isNull()) << name;
    // An unknown name gives a null image and no error. Names holding a path must fail too, even
    // where the last part is an image found by its plain name, as MenuBarIcon was just above.
    for (const char* name : {"", "NoSuchImage", "../artwork/MenuBarIcon", "symbols/waveform"})
        EXPECT_TRUE(BundleResources::image(QString::fromLatin1(name)).isNull()) << name;
    // The extension takes part in the search: the name that was found without one gives nothing
    // when asked for as a jpg.
    EXPECT_TRUE(BundleResources::image(QStringLiteral("MenuBarIcon"), QStringLiteral("jpg")).isNull());

    // While a lookup is installed its answer is final for image(): a null result doesn't fall back
    // to the built-in artwork. builtIn() goes past the lookup and still finds the picture.
    BundleResources::setLookup([](const QString&, const QString&) { return QImage(); });
    EXPECT_TRUE(BundleResources::image(QStringLiteral("SplashArtwork")).isNull());
    EXPECT_FALSE(BundleResources::builtIn(QStringLiteral("SplashArtwork")).isNull());
    // An empty function removes the lookup, and the check below confirms that image() finds the
    // artwork again.
    BundleResources::setLookup({});
    EXPECT_FALSE(BundleResources::image(QStringLiteral("SplashArtwork")).isNull());
}

TEST(BundleResourcesTest, DrawingsRenderWithoutComplaint) {
    // qInstallMessageHandler takes a plain function pointer, so the lambda can't capture anything.
    // A static local can be used without capture, and it is cleared because it keeps its contents
    // if the test is repeated in one process.
    static QStringList complaints;
    complaints.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { complaints << text; });
    for (const char* name : {"SplashArtwork", "VoiceStudioHero", "ApplicationIcon"})
        EXPECT_FALSE(BundleResources::builtIn(QString::fromLatin1(name)).isNull()) << name;
    // Every symbol is drawn, so a message Qt logs while rendering any of them ends up in the list.
    // The image checks alone would miss a drawing that renders in part and merely warns.
    for (const QString& symbol : TavoSymbol::names())
        EXPECT_FALSE(TavoSymbol::image(symbol, QSizeF(18, 18), Qt::white).isNull());
    // Put back before the result is judged, so that later messages reach the earlier handler
    // again.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(complaints.isEmpty()) << complaints.join(QLatin1Char('\n')).toStdString();
}

// Installs recording hooks in place of the desktop's browser and dialog. They show both what
// reaches a hook and that the hook's return value is passed back to the caller.
TEST(HooksTest, UrlsAndConfirmationsGoThroughTheInstalledHooks) {
    QList<QUrl> opened;
    TavoHooks::setUrlOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    EXPECT_TRUE(TavoHooks::openUrl(QUrl(QStringLiteral("https://example.org/tavo"))));
    // An empty URL and one with an unclosed bracket, which QUrl treats as invalid, are refused
    // before the opener is called. The opener always returns true, so the false result and the
    // list size of 1 both prove it.
    EXPECT_FALSE(TavoHooks::openUrl(QUrl()));
    EXPECT_FALSE(TavoHooks::openUrl(QUrl(QStringLiteral("http://[::1"))));
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].host(), QStringLiteral("example.org"));
    // The opener writes to a local list, so it is removed before that list goes away. The
    // confirmation hook below is removed for the same reason.
    TavoHooks::setUrlOpener({});

    QStringList asked;
    // Captured by reference: changing it between the two calls shows that confirm() returns what
    // the hook answers, first false and then true.
    bool answer = false;
    TavoHooks::setConfirmation([&](const QString& message, const QString& detail, const QString& confirmTitle) {
        asked << message << detail << confirmTitle;
        return answer;
    });
    EXPECT_FALSE(TavoHooks::confirm(QStringLiteral("Clear history?"), QStringLiteral("This cannot be undone."),
                                    QStringLiteral("Clear")));
    answer = true;
    EXPECT_TRUE(TavoHooks::confirm(QStringLiteral("Clear history?"), QString(), QStringLiteral("Clear")));
    // Each call appends three strings, so the list holds six by now. mid(0, 3) picks out the first
    // call's message, detail and button title, in that order.
    EXPECT_EQ(asked.mid(0, 3), (QStringList{QStringLiteral("Clear history?"), QStringLiteral("This cannot be undone."),
                                            QStringLiteral("Clear")}));
    TavoHooks::setConfirmation({});
}

TEST(FontTest, DesignSizesAreLogicalPixels) {
    EXPECT_TRUE(TavoFont::hasInterface()) << "Inter with Medium and SemiBold faces is installed by the build";
    EXPECT_TRUE(TavoFont::hasMonospaced()) << "JetBrains Mono is installed by the build";
    // The half sizes matter: QFont takes pixel sizes as whole numbers, so 9.5 survives only as a
    // point size. It becomes 9.5 x 0.75 = 7.125 points, and designSize() must turn that back into
    // 9.5.
    for (const qreal size : {9.5, 10.5, 12.5, 13.0, 28.0}) {
        const QFont font = TavoFont::system(size, QFont::DemiBold);
        EXPECT_NEAR(TavoFont::designSize(font), size, 1e-6);
        // At 96 dpi a design point is three quarters of a typographic point.
        EXPECT_NEAR(font.pointSizeF(), size * 0.75, 1e-6);
        EXPECT_EQ(font.weight(), QFont::DemiBold);
    }
    // QFont::family() returns the family asked for and not the face the system matched, so these
    // lines check the request. Whether the fonts are really there is what the first two
    // expectations tell.
    EXPECT_EQ(TavoFont::system(13).family(), QStringLiteral("Inter"));
    EXPECT_EQ(TavoFont::monospaced(9.5).family(), QStringLiteral("JetBrains Mono"));
}

TEST(SymbolTest, OurOwnSetTintedAtDrawTime) {
    // The order counts, since the whole list is compared with names(): the entries are sorted by
    // name. A new symbol needs an entry here, and the gallery's symbol sheet also expects exactly
    // 38 names.
    const QStringList expected = {QStringLiteral("accessibility"),
                                  QStringLiteral("arrow.clockwise"),
                                  QStringLiteral("arrow.triangle.2.circlepath"),
                                  QStringLiteral("arrow.uturn.backward"),
                                  QStringLiteral("books.vertical"),
                                  QStringLiteral("brain.head.profile"),
                                  QStringLiteral("checkmark.seal"),
                                  QStringLiteral("checkmark.shield"),
                                  QStringLiteral("chevron.right"),
                                  QStringLiteral("clock.arrow.circlepath"),
                                  QStringLiteral("command"),
                                  QStringLiteral("cpu"),
                                  QStringLiteral("eye.slash"),
                                  QStringLiteral("folder"),
                                  QStringLiteral("footprint"),
                                  QStringLiteral("gearshape"),
                                  QStringLiteral("hand.raised"),
                                  QStringLiteral("hand.raised.fill"),
                                  QStringLiteral("house"),
                                  QStringLiteral("info.circle"),
                                  QStringLiteral("lock.shield"),
                                  QStringLiteral("mic"),
                                  QStringLiteral("person.2.wave.2"),
                                  QStringLiteral("person.crop.circle.badge.checkmark"),
                                  QStringLiteral("quote.bubble"),
                                  QStringLiteral("rectangle.split.3x1"),
                                  QStringLiteral("shippingbox"),
                                  QStringLiteral("slider.horizontal.3"),
                                  QStringLiteral("sparkles"),
                                  QStringLiteral("speaker.wave.2"),
                                  QStringLiteral("text.alignleft"),
                                  QStringLiteral("text.badge.checkmark"),
                                  QStringLiteral("text.book.closed"),
                                  QStringLiteral("textformat.abc"),
                                  QStringLiteral("waveform"),
                                  QStringLiteral("waveform.badge.magnifyingglass"),
                                  QStringLiteral("waveform.badge.mic"),
                                  QStringLiteral("wrench.and.screwdriver")};
    EXPECT_EQ(TavoSymbol::names(), expected);
    const QColor tint = QColor::fromRgbF(0.655f, 0.753f, 0.502f);
    for (const QString& name : expected) {
        // 18 x 18 logical pixels at a ratio of 2 must give 36 x 36 real pixels, while the image
        // still reports 18 x 18 as its device-independent size, so painters draw it sharp and at
        // the right size.
        const QImage image = TavoSymbol::image(name, QSizeF(18, 18), tint, 2.0);
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_EQ(image.size(), QSize(36, 36));
        EXPECT_EQ(image.deviceIndependentSize(), QSizeF(18, 18));
        int inked = 0;
        bool onlyTint = true;
        QString firstOff;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                QColor pixel = image.pixelColor(x, y);
                // Antialiased edges are partly transparent, and their colour can be off through
                // rounding. Only pixels that are almost opaque are compared with the tint, after
                // their alpha is made full.
                if (pixel.alpha() < 250) continue;
                pixel.setAlpha(255);
                ++inked;
                // Runs before `onlyTint` is updated, so it stores just the first pixel that is
                // off. In the other order the name would stay empty and the failure message would
                // show no colour.
                if (onlyTint && !test::near(pixel, tint, 2)) firstOff = pixel.name(QColor::HexArgb);
                onlyTint = onlyTint && test::near(pixel, tint, 2);
            }
        // An empty drawing would pass the tint check, having no pixel to compare. More than 20 of
        // the 1296 pixels must be inked.
        EXPECT_GT(inked, 20) << name.toStdString();
        EXPECT_TRUE(onlyTint) << name.toStdString() << " " << firstOff.toStdString();
    }
    for (const char* unknown : {"no.such.symbol", "", "../symbols/waveform", "waveform/"}) {
        EXPECT_FALSE(TavoSymbol::exists(QString::fromLatin1(unknown)));
        EXPECT_TRUE(TavoSymbol::image(QString::fromLatin1(unknown), QSizeF(18, 18), tint).isNull()) << unknown;
    }
}

// A menu's symbol icon gives the drawing in each mode's tint at the sizes a menu asks for: the
// drawing's own size (1× or 2×) where it fits, shrunk where it does not.
TEST(SymbolTest, IconsGiveEachModesTintAtTheSizesAsked) {
    namespace P = TavoPalette;
    const QIcon icon = TavoSymbol::icon(QStringLiteral("waveform"), QSizeF(15, 15));
    ASSERT_FALSE(icon.isNull());
    struct Case {
        QSize asked;
        qreal ratio;
        QIcon::Mode mode;
        QColor tint;
        QSize expectedPixels;
    };
    // Asking for 16 x 16 from a 15 x 15 drawing gives 15 at ratio 1 and 30, not 32, at ratio 2:
    // nothing is enlarged. Asking for 10 shrinks it to 10. Selected and Active, the modes of a
    // highlighted row, both take the on-accent tint.
    const Case cases[] = {
        {{16, 16}, 1.0, QIcon::Normal, P::primaryText(), {15, 15}},
        {{16, 16}, 2.0, QIcon::Normal, P::primaryText(), {30, 30}},
        {{16, 16}, 1.0, QIcon::Disabled, P::tertiaryText(), {15, 15}},
        {{16, 16}, 1.0, QIcon::Selected, P::onAccentText(), {15, 15}},
        {{16, 16}, 2.0, QIcon::Active, P::onAccentText(), {30, 30}},
        {{10, 10}, 1.0, QIcon::Normal, P::primaryText(), {10, 10}},
    };
    for (const Case& c : cases) {
        const QPixmap pixmap = icon.pixmap(c.asked, c.ratio, c.mode);
        const QImage image = pixmap.toImage();
        EXPECT_EQ(image.size(), c.expectedPixels) << c.asked.width() << " at " << c.ratio << " in mode " << c.mode;
        int inked = 0;
        bool onlyTint = true;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                QColor pixel = image.pixelColor(x, y);
                // Thin strokes at 10 or 15 pixels leave few opaque pixels, so half-covered ones
                // count as ink too. The tint is still judged by the nearly opaque pixels alone.
                if (pixel.alpha() > 100) ++inked;
                if (pixel.alpha() < 250) continue;
                pixel.setAlpha(255);
                onlyTint = onlyTint && test::near(pixel, c.tint, 2);
            }
        EXPECT_GT(inked, 5) << "mode " << c.mode;
        EXPECT_TRUE(onlyTint) << "mode " << c.mode;
    }
    EXPECT_TRUE(TavoSymbol::icon(QStringLiteral("no.such.symbol"), QSizeF(15, 15)).isNull());
}

TEST(LabelTest, LongTextIsCutWithAnEllipsis) {
    const QString longText = QStringLiteral("Tavo only saves a review when two local models strongly disagree about "
                                            "what was said, so this list stays short and worth reading.");
    TavoLabel wrapping(longText);
    wrapping.setFont(TavoFont::system(12));
    wrapping.setMaximumLines(2);
    // The label is made exactly as high as it asks to be with two lines, so the truncation found
    // below comes from the line limit and not from a height chosen too small.
    wrapping.resize(160, wrapping.heightForWidth(160));
    // naturalLineCount() ignores the maximum of two and tells how many lines the text would need
    // at this width, which is what makes the cut necessary.
    EXPECT_GT(wrapping.naturalLineCount(160), 2);
    EXPECT_TRUE(wrapping.isTruncated());
    const QFontMetricsF metrics(wrapping.font());
    EXPECT_EQ(wrapping.heightForWidth(160), int(std::ceil(2 * metrics.lineSpacing())));
    // Zero means no limit, so the height grows past that of two lines.
    wrapping.setMaximumLines(0);
    EXPECT_GT(wrapping.heightForWidth(160), int(std::ceil(2 * metrics.lineSpacing())));

    TavoLabel single(longText, TavoLabel::Mode::singleLine);
    single.resize(120, 20);
    EXPECT_TRUE(single.isTruncated());
    // The two extra pixels keep rounding of the text's width from deciding the result: at its own
    // hinted width a single line must not be cut.
    single.resize(single.sizeHint().width() + 2, 20);
    EXPECT_FALSE(single.isTruncated());
    EXPECT_EQ(single.textInteractionFlags(), Qt::NoTextInteraction);
}

TEST(LabelTest, ACappedWidthWrapsAtTheCapWhenALayoutOffersMore) {
    // A centred empty-state detail is asked for its height at the card's full width.
    TavoLabel detail(QStringLiteral("Add what the model hears and the exact replacement Tavo should insert."));
    detail.setFont(TavoFont::system(12));
    detail.setMaximumWidth(320);
    // If the text fitted on one line at 320, the two heights below would be equal even without the
    // cap, so the test stops here.
    ASSERT_GT(detail.naturalLineCount(320), 1);
    // The label can't become wider than 320, so a height worked out for 700 would leave out lines
    // that the text needs once it is laid out. Both widths must give the same height.
    EXPECT_EQ(detail.heightForWidth(700), detail.heightForWidth(320));
    EXPECT_EQ(detail.sizeHint().height(), detail.heightForWidth(320));
}

} // namespace
