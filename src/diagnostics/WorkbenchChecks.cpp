// The workbench window contract: the shell and its routes, the home and dictation pages, the
// resizing of hosted pages, and the pages the workbench borrows from the Settings and
// Personalization windows. Windows are built for real and shown off screen only.
#include "diagnostics/WorkbenchChecks.h"

#include "core/Settings.h"
#include "diagnostics/FeatureDiagnostics.h"
#include "ui/OwnedPage.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoDecorativeImageView.h"
#include "ui/TavoFocusableSegmentedControl.h"
#include "ui/TavoFont.h"
#include "ui/TavoKineticVisuals.h"
#include "ui/TavoNavButton.h"
#include "ui/TavoPalette.h"
#include "ui/TavoVoiceStateVisual.h"
#include "windows/PersonalizationWindowController.h"
#include "windows/SettingsWindowController.h"
#include "workbench/GuidedWorkbenchAboutView.h"
#include "workbench/GuidedWorkbenchDictationView.h"
#include "workbench/GuidedWorkbenchHomeView.h"
#include "workbench/GuidedWorkbenchWindowController.h"
#include "workbench/WorkbenchWindow.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMetaMethod>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <set>

namespace tavo::FeatureDiagnostics {
namespace {

using Section = GuidedWorkbenchSection;

// The tolerance is inclusive: near(137.5, 138, 0.5) holds and near(137.4, 138, 0.5) does not. A
// NaN on either side compares false, so a broken measurement counts as a miss.
bool near(double value, double target, double tolerance) { return std::abs(value - target) <= tolerance; }

// The rectangle is in the coordinates of the view's own parent, so two of these can be compared
// edge by edge only when both views share a parent; use frameIn otherwise. As a QRectF its right()
// is x plus width, one more than QRect::right() gives, so gaps computed from it need no
// correction.
QRectF frameOf(const QWidget* view) { return QRectF(view->geometry()); }

// The view's rectangle in `ancestor`'s coordinates.
QRectF frameIn(const QWidget* view, const QWidget* ancestor) {
    // mapTo walks up the parent chain, so `ancestor` must really be an ancestor of the view.
    return QRectF(QPointF(view->mapTo(ancestor, QPoint(0, 0))), QSizeF(view->size()));
}

// Labels and line edits both stand for the text fields of the pages.
bool isTextField(const QWidget* view) {
    // The result says nothing about visibility or content, so callers test those separately.
    return qobject_cast<const QLabel*>(view) || qobject_cast<const QLineEdit*>(view);
}

// A view of any other type gives a null string, which compares equal to an empty one. Callers
// therefore test isTextField first, so that a wrong type is not taken for an empty field.
QString textOf(const QWidget* view) {
    if (const auto* label = qobject_cast<const QLabel*>(view)) return label->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(view)) return edit->text();
    return {};
}

// A text field under `root` reading exactly `text`.
bool fieldReads(QWidget* root, const QString& identifier, const QString& text) {
    // A missing view, a view of another type and a different text all give false, so a caller
    // cannot tell which of the three happened.
    QWidget* view = findView(root, identifier);
    return view && isTextField(view) && textOf(view) == text;
}

// The segmented control is listed by its own type beside the standard Qt bases, and labels are
// left out because they take no click of their own.
bool isControl(const QWidget* view) {
    return qobject_cast<const QAbstractButton*>(view) || qobject_cast<const QComboBox*>(view) ||
           qobject_cast<const QLineEdit*>(view) || qobject_cast<const QAbstractSlider*>(view) ||
           qobject_cast<const QAbstractSpinBox*>(view) || qobject_cast<const TavoFocusableSegmentedControl*>(view);
}

// Whether anything listens to the button's click (its target and action). Reaches the
// protected signal probe through a pointer to member named in a class of our own.
struct SignalProbe : QObject {
    static bool isConnected(const QObject& object, const QMetaMethod& signal) {
        // The member was declared in QObject, so the pointer has type "member of QObject" even
        // though it is named through this class. That lets it be applied to a button that is not a
        // SignalProbe at all.
        const auto probe = &SignalProbe::isSignalConnected;
        return (object.*probe)(signal);
    }
};

// One connected receiver is enough. This proves that a click reaches something, not that it does
// the right thing; where the effect matters, the checks click the button and look at a log.
bool hasAction(const QAbstractButton& button) {
    return SignalProbe::isConnected(button, QMetaMethod::fromSignal(&QAbstractButton::clicked));
}

// The background a view paints behind itself: its fill when it has one, else its palette's
// window colour when it fills its background automatically, else none.
std::optional<QColor> backgroundOf(const QWidget* view) {
    // The property wins even when its colour is fully transparent, so a result can be present and
    // still paint nothing. Callers that care about a clear background have to look at the alpha as
    // well as at whether there is a value.
    const QVariant fill = view->property("fillColor");
    if (fill.isValid() && fill.canConvert<QColor>()) return fill.value<QColor>();
    if (view->autoFillBackground()) return view->palette().color(view->backgroundRole());
    return std::nullopt;
}

// Drops the namespace for shorter failure messages: in "tavo::TavoNavButton" the last "::" is at
// 4, so the text from 6 on, "TavoNavButton", is returned. A name such as "QLabel" has no "::" and
// comes back whole.
QString typeName(const QObject* object) {
    const QString name = QString::fromLatin1(object->metaObject()->className());
    const qsizetype at = name.lastIndexOf(QStringLiteral("::"));
    return at < 0 ? name : name.mid(at + 2);
}

double designSize(const QFont& font) { return TavoFont::designSize(font); }

// The font a button's title is drawn in: the buttons paint their title with their own font, so
// it is the face the font engine matched for that font, at the font's size. (The engine's
// rounding to whole pixels is the platform's and the same for every text.)
QFont renderedFont(const QFont& font) {
    // The copy keeps size and weight and changes the family alone, so comparing it with the
    // requested font shows a substituted face.
    QFont rendered = font;
    rendered.setFamily(QFontInfo(font).family());
    return rendered;
}

// A view that wraps its content needs more height the narrower it is, so the height is asked for
// at the present width. Lay the view out before calling this, or the answer belongs to an old
// width.
double fittingHeight(const QWidget* view) {
    if (view->hasHeightForWidth()) return view->heightForWidth(view->width());
    return view->minimumSizeHint().height();
}

// Goes to a page by setting the route directly, without a click. The route comes first because
// applyWindowPolicy is handed its section. Install onRouteChange before calling this, so that the
// reload can use the new provider, and lay the window out afterwards before measuring any frame.
void navigate(GuidedWorkbenchWindowController& workbench, GuidedWorkbenchPage page) {
    workbench.route = GuidedWorkbenchRoute(page);
    workbench.updateNavigation();
    workbench.reloadSurface();
    workbench.applyWindowPolicy(workbench.route.section);
}

void layOutWindow(GuidedWorkbenchWindowController& workbench) {
    if (QWidget* window = workbench.window()) layOut(*window);
}

// Plain pages of 900 × 600 pinned to the content area, one per request, alive as long as the
// provider is installed.
void installBlankProvider(GuidedWorkbenchWindowController& workbench) {
    // The vector is shared with the lambda, so it lives as long as the lambda or a copy of it.
    // Holding the pages by pointer keeps the raw pointers already handed out valid when push_back
    // moves the vector's storage.
    auto pages = std::make_shared<std::vector<std::unique_ptr<QWidget>>>();
    workbench.onRouteChange = [pages](const GuidedWorkbenchRoute&) -> std::optional<GuidedWorkbenchSurface> {
        auto page = std::make_unique<QWidget>();
        page->resize(900, 600);
        pages->push_back(std::move(page));
        return GuidedWorkbenchSurface{pages->back().get(), GuidedWorkbenchSurfaceSizing::fill()};
    };
}

// Answers yes or no for the whole shell and stops at the first condition that does not hold, so
// the caller's message names no detail. It reads the window on whatever route is current and
// changes nothing but its layout.
bool shellHolds(GuidedWorkbenchWindowController& workbench) {
    WorkbenchWindow* window = workbench.window();
    if (!window) return false;
    QWidget* content = window;
    // Frames are stale until pending layouts have run, and the logo and footer measurements below
    // depend on them.
    layOut(*content);
    const auto find = [content](const char* identifier) { return findView(content, QString::fromLatin1(identifier)); };

    QWidget* sidebar = find("tavo.workbench.sidebar");
    QWidget* footer = find("tavo.workbench.sidebar.corvantle-footer");
    QWidget* productLabel = find("tavo.workbench.sidebar.corvantle-product-label");
    auto* logo = qobject_cast<QAbstractButton*>(find("tavo.workbench.sidebar.corvantle-logo"));
    QWidget* contentArea = find("tavo.workbench.content");
    QWidget* contextBar = find("tavo.workbench.context-bar");
    QWidget* tabRail = find("tavo.workbench.tab-rail");
    auto* subnavigation = qobject_cast<TavoFocusableSegmentedControl*>(find("tavo.workbench.subnavigation"));
    QWidget* release = find("tavo.workbench.release");
    if (!sidebar || !footer || !productLabel || !isTextField(productLabel) || !logo || !contentArea) return false;
    // A missing bar and a bar that paints no background both end up as an empty optional, and both
    // fail the next line.
    const std::optional<QColor> barColor = contextBar ? backgroundOf(contextBar) : std::nullopt;
    if (!barColor || *barColor != TavoPalette::surface()) return false;
    if (!tabRail || !backgroundOf(tabRail)) return false;
    // The focus ring is looked up among the control's painted parts because it is not a child
    // widget that findView could return.
    if (!subnavigation || !subnavigation->paintParts().find(QStringLiteral("tavo.segmented-control.keyboard-focus")))
        return false;
    // This one has to be absent: finding the view is the failure.
    if (find("tavo.workbench.quick-dictation")) return false;
    if (!release || !isTextField(release) || !textOf(release).startsWith(QStringLiteral("RELEASE "))) return false;
    if (textOf(productLabel) != QStringLiteral("Tavo is a Corvantle Technologies product.")) return false;
    // The ratio 16:75 at a width of 138 asks for a height of 29.44. Widget sizes are whole pixels,
    // so the tolerance of 0.01 on the ratio lets 29 and 30 through (0.210 and 0.217) and turns
    // down 28 and 31 (0.203 and 0.225).
    const QRectF logoFrame = frameOf(logo);
    if (!near(logoFrame.width(), 138, 0.5) || logoFrame.width() <= 0 ||
        !near(logoFrame.height() / logoFrame.width(), 16.0 / 75.0, 0.01))
        return false;
    if (!hasAction(*logo)) return false;
    // The footer sits 14 above the sidebar's bottom edge (y grows downwards here).
    const QWidget* footerParent = footer->parentWidget();
    // The footer's frame is in its parent's coordinates, so the parent's height is the edge to
    // measure from. In a parent 600 high the footer has to end at 586.
    if (!footerParent || !near(footerParent->height() - frameOf(footer).bottom(), 14, 0.5)) return false;
    // The identifiers are built from the section list itself, so a newly added section without its
    // navigation button fails here with no change to the check.
    for (const Section section : GuidedWorkbench::allSections()) {
        const QString identifier = QStringLiteral("tavo.workbench.nav.") + GuidedWorkbench::info(section).rawValue;
        if (!qobject_cast<QAbstractButton*>(findView(content, identifier))) return false;
    }
    // Lightness runs from 0 to 255, so anything in the lower half counts as dark.
    const bool dark = window->palette().color(QPalette::Window).lightness() < 128;
    // A fixed-size window in Qt is one whose minimum and maximum sizes are equal; a difference in
    // either dimension is enough to pass.
    const bool resizable = window->minimumSize() != window->maximumSize();
    return !WorkbenchWindow::isMovableByWindowBackground && resizable && dark && window->minimumWidth() >= 900;
}

// Goes through every enclosing scroll area from the innermost outwards, so a view nested in
// several of them is brought into view at each level. With no scroll area around the view nothing
// happens.
void scrollVisible(QWidget* view) {
    for (QWidget* ancestor = view->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(ancestor)) scroll->ensureWidgetVisible(view, 0, 0);
    }
}

// Asks the window which widget lies at the centre of each navigation control, as a mouse press
// there would. A view laid over a control, or a control clipped out of sight, shows up here even
// when the control itself looks right. Misses are collected, so one failure lists them all.
void checkNativeClickRouting(GuidedWorkbenchWindowController& workbench) {
    QWidget* content = workbench.window();
    layOut(*content);
    QStringList lines;
    for (QWidget* view : descendants(content)) {
        if (!isControl(view) || !view->objectName().startsWith(QStringLiteral("tavo.workbench.nav."))) continue;
        // An item scrolled out of its viewport would not be found at its centre, so it is brought
        // into view first and the layout settled before the point is computed.
        scrollVisible(view);
        layOut(*content);
        const QPointF centre = QRectF(view->rect()).center();
        const QPoint point = view->mapTo(content, centre).toPoint();
        QWidget* hit = content->childAt(point);
        // childAt returns the deepest widget, so an icon or label inside the control is as good as
        // the control itself. A null result means no child lies at that point.
        if (hit == view || (hit && view->isAncestorOf(hit))) continue;
        const QString name = view->objectName().isEmpty() ? QStringLiteral("unknown") : view->objectName();
        const QString frame = describe(frameOf(view));
        lines << (hit ? name + QStringLiteral(" hit ") + typeName(hit) + QStringLiteral(" frame=") + frame
                      : name + QStringLiteral(" hit nothing frame=") + frame);
    }
    if (!lines.isEmpty())
        fail(QStringLiteral("Guided Workbench native click routing [") + lines.join(QStringLiteral("; ")) +
             QLatin1Char(']'));
}

// The available geometry leaves out areas the desktop reserves, such as a task bar. Without any
// screen the result is 760, the same figure the meeting check uses, so that check then asks for
// its full height.
double visibleScreenHeight(const QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().height() : 760;
}

} // namespace

void showOffScreen(QWidget& window) {
    // The attribute has to be set before show(). The window then goes through the normal show and
    // layout steps and counts as visible, but does not appear on the display.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    layOut(window);
}

// Brings every frame below the view up to date at once, without returning to the event loop. Call
// it after a resize, a route change or a content update and before reading geometry.
void layOut(QWidget& view) {
    // A layout that moves a view may ask for another pass below it; a few passes settle it.
    for (int pass = 0; pass < 8; ++pass) {
        // With no receiver given, this delivers the queued layout requests of all widgets, not
        // just those under `view`.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        bool moved = false;
        // The list is gathered anew on each pass, because handling the requests may add or remove
        // children. The view itself goes first, so that its layout hands out sizes before the
        // layouts below it run.
        std::vector<QWidget*> all = descendants(&view);
        all.insert(all.begin(), &view);
        for (QWidget* widget : all) {
            // activate() stands on the left of the || on purpose: with the operands swapped, the
            // first layout that moved would stop all later ones in the pass from being activated.
            if (QLayout* layout = widget->layout()) moved = layout->activate() || moved;
        }
        // A pass in which no layout had work to do means the frames are settled. The limit of
        // eight keeps layouts that keep invalidating each other from looping forever.
        if (!moved) break;
    }
}

// Stage 1.
void checkWorkbenchShell(GuidedWorkbenchWindowController& workbench) {
    // Blank pages stand in for the real ones, so this stage depends on the shell and its routes
    // and not on what a page contains.
    installBlankProvider(workbench);
    for (const GuidedWorkbenchPage page : GuidedWorkbench::allPages()) {
        // Each page is sent through a round trip: page to route, then back through the section,
        // the subpage and route.page(). Two pages that mapped to the same section and subpage
        // would fail here, since page() could return just one of them.
        navigate(workbench, page);
        const GuidedWorkbenchPageInfo& info = GuidedWorkbench::info(page);
        if (workbench.route.section != info.section || workbench.route.subpage != info.subpage ||
            workbench.route.page() != page)
            fail(QStringLiteral("Guided Workbench route ") + GuidedWorkbench::info(info.section).rawValue +
                 QLatin1Char(' ') + QString::number(info.subpage));
    }
    if (!shellHolds(workbench)) fail(QStringLiteral("Guided Workbench shell"));

    navigate(workbench, GuidedWorkbenchPage::home);
    checkNativeClickRouting(workbench);

    navigate(workbench, GuidedWorkbenchPage::home);
    layOutWindow(workbench);
    // The window and the rail are looked up once and used again after later navigations, so this
    // relies on the shell keeping the same widgets from route to route.
    QWidget* window = workbench.window();
    QWidget* rail = findView(window, QStringLiteral("tavo.workbench.tab-rail"));
    // Both tests are needed: a hidden widget can keep its old height, and a widget of no height
    // can still count as shown.
    if (!rail || !rail->isHidden() || !(frameOf(rail).height() < 1))
        fail(QStringLiteral("single-page Workbench sections must not reserve an empty tab rail"));
    QWidget* homeItem = findView(window, QStringLiteral("tavo.workbench.nav.home"));
    // A missing item gives an invalid variant, so an absent button and an absent property both
    // fail. Without the isValid test they would read as 0 and pass.
    const QVariant border = homeItem ? homeItem->property("borderWidth") : QVariant();
    if (!border.isValid() || border.toDouble() != 0)
        fail(QStringLiteral("selected Workbench navigation must not draw a colored border"));

    navigate(workbench, GuidedWorkbenchPage::dictationSettings);
    layOutWindow(workbench);
    // isVisibleTo asks whether the rail would show if the window did, so the answer does not
    // depend on the window's own state.
    if (!rail->isVisibleTo(window) || frameOf(rail).height() < 40)
        fail(QStringLiteral("multi-page Workbench sections must keep their compact tab rail"));

    navigate(workbench, GuidedWorkbenchPage::meetings);
    // On a screen with 720 usable pixels the route has to ask for at least 720, not 760, because a
    // window cannot usefully demand more than the screen has. No layout pass is needed: navigate
    // has already applied the size policy.
    if (window->minimumHeight() < std::min(760.0, visibleScreenHeight(window)))
        fail(QStringLiteral("Meeting route must open tall enough to expose its actions"));
    navigate(workbench, GuidedWorkbenchPage::history);
    if (window->minimumWidth() < 1100) fail(QStringLiteral("Library route must preserve readable split-view width"));
    // Coming back from the Library route matters here: its minimum width of at least 1100 has to
    // drop to 900 or less again, which shows that a route's limits do not stick.
    navigate(workbench, GuidedWorkbenchPage::home);
    if (window->minimumWidth() > 900 || window->minimumHeight() > 650)
        fail(QStringLiteral("Home route must remain freely resizable"));
}

// Stage 2.
void checkWorkbenchHomeAndDictation(GuidedWorkbenchWindowController& workbench, GuidedWorkbenchHomeView& home,
                                    GuidedWorkbenchHomeView& wideHome, GuidedWorkbenchDictationView& dictation) {
    // The expected text is built from the current settings, so the check holds for whatever mode
    // and shortcut are configured. The settings must not change between building the views and
    // this comparison.
    const QString instruction = configuredInstruction(Settings::activationMode(), Settings::dictationShortcut());
    QWidget* homeView = &home;
    workbench.onRouteChange = [homeView](const GuidedWorkbenchRoute& route) -> std::optional<GuidedWorkbenchSurface> {
        // Sections other than home get no surface from this provider.
        if (route.section != Section::home) return std::nullopt;
        return GuidedWorkbenchSurface{homeView, GuidedWorkbenchSurfaceSizing::fill()};
    };

    // 1. Fit at 900.
    navigate(workbench, GuidedWorkbenchPage::home);
    QWidget* window = workbench.window();
    if (window) {
        // The requested width is not taken for granted: content with a larger minimum would keep
        // the window wider than 900, which the width test below then reports.
        window->resize(900, 650);
        layOut(*window);
    }
    // The card is kept for step 13, where the same card has to be hidden.
    QWidget* readinessCard = findView(&home, QStringLiteral("tavo.workbench.home.readiness-card"));
    const bool fits = window && window->width() <= 900.5 && home.width() <= 665 && readinessCard &&
                      readinessCard->height() >= 200 &&
                      findView(&home, QStringLiteral("tavo.workbench.home.capabilities"));
    if (!fits)
        fail(QStringLiteral("Home content must fit its capability launchpad and contextual setup card in a "
                            "900-point window content=") +
             describe(window ? std::optional<QRectF>(QRectF(window->rect())) : std::nullopt) +
             QStringLiteral(" home=") + describe(QRectF(home.rect())) + QStringLiteral(" fitting=") +
             describe(QSizeF(home.minimumSizeHint())));

    // 2. Wide grid.
    wideHome.resize(1000, 600);
    // The second home view is shown on its own at 1000 wide, so the width of its list can be
    // measured without changing the size of the hosted one.
    showOffScreen(wideHome);
    QWidget* wideCard = findView(&wideHome, QStringLiteral("tavo.workbench.home.readiness-card"));
    QWidget* wideList = findView(&wideHome, QStringLiteral("tavo.workbench.home.readiness-list"));
    if (!wideCard || wideCard->height() < 200 || !wideList || !near(wideList->width(), 376, 1))
        fail(QStringLiteral("Home setup checks must keep the compact unfinished-check grid aligned"));

    // 3. Unfinished texts.
    const QString permission = QStringLiteral("Permission needed");
    // These texts belong to a home view that has not been given a snapshot yet. That is why this
    // step has to come before step 13, whose update turns the same fields to "Ready".
    if (!fieldReads(&home, QStringLiteral("tavo.workbench.home.title"), QStringLiteral("Your voice, ready to work.")) ||
        !fieldReads(&home, QStringLiteral("tavo.workbench.home.readiness.microphone.value"), permission) ||
        !fieldReads(&home, QStringLiteral("tavo.workbench.home.readiness.accessibility.value"), permission) ||
        !fieldReads(&home, QStringLiteral("tavo.workbench.home.shortcut-help"),
                    QStringLiteral("In any text field: ") + instruction))
        fail(QStringLiteral("Home readiness must reflect incomplete live checks"));

    // 4. Dictation page.
    dictation.resize(900, 560);
    // The idle state is set before the page is shown, so the first layout already works with the
    // final content.
    dictation.update(DictationState::idle, false);
    showOffScreen(dictation);
    QWidget* configured = findView(&dictation, QStringLiteral("tavo.workbench.dictation.configured-shortcut"));
    QWidget* handsFree = findView(&dictation, QStringLiteral("tavo.workbench.dictation.hands-free-shortcut"));
    auto* visual = qobject_cast<TavoVoiceStateVisual*>(
        findView(&dictation, QStringLiteral("tavo.workbench.dictation.voice-visual")));
    if (!configured || !isTextField(configured) ||
        textOf(configured) != QStringLiteral("Configured shortcut: ") + instruction || !handsFree ||
        !isTextField(handsFree) ||
        textOf(handsFree) !=
            QStringLiteral("Hands-free toggle: press Ctrl+Alt+D to start; press it again to stop and insert.") ||
        !visual || !visual->isVisibleTo(&dictation) || !isDecorative(visual))
        fail(QStringLiteral("Dictation surface must distinguish configured and hands-free shortcuts"));

    // 5. Compact dictation page.
    dictation.resize(700, 560);
    // The three views found at 900 wide are tested again at 700 without a new lookup; the page has
    // to rearrange them, not rebuild them.
    layOut(dictation);
    // isHidden() is true when the visual itself has been hidden, so this requires the page to have
    // switched it off and not merely squeezed or covered it.
    if (!visual->isHidden() || !configured->isVisibleTo(&dictation) || !handsFree->isVisibleTo(&dictation))
        fail(QStringLiteral("Dictation voice visual must yield to shortcut guidance at compact widths"));

    // 6. Capability glyphs.
    const std::array<QString, 4> capabilityIds{QStringLiteral("dictation"), QStringLiteral("meeting"),
                                               QStringLiteral("audio"), QStringLiteral("voice")};
    for (const QString& id : capabilityIds) {
        auto* glyph = qobject_cast<TavoCapabilityGlyphView*>(
            findView(&home, QStringLiteral("tavo.workbench.home.capability.") + id + QStringLiteral(".visual")));
        if (!glyph || !isDecorative(glyph))
            fail(QStringLiteral("Home capability visuals must be present and decorative"));
    }

    // 7. Practice action.
    auto* practice = qobject_cast<TavoActionButton*>(findView(&home, QStringLiteral("tavo.workbench.home.dictation")));
    if (!practice || practice->title() != QStringLiteral("Try Dictation"))
        fail(QStringLiteral("Incomplete setup must offer a working practice dictation"));

    // 8. Hero.
    if (!qobject_cast<TavoDecorativeImageView*>(findView(&home, QStringLiteral("tavo.workbench.home.hero"))))
        fail(QStringLiteral("Home hero artwork must be decorative"));

    // 9. Readiness actions open the right places.
    auto log = std::make_shared<QStringList>();
    home.onOpenCheckup = [log] { *log << QStringLiteral("checkup"); };
    home.onOpenModels = [log] { *log << QStringLiteral("models"); };
    home.onStartDictation = [log] { *log << QStringLiteral("dictation"); };
    const std::array<std::pair<QString, QString>, 2> actions{
        {{QStringLiteral("tavo.workbench.home.readiness.shortcut.action"), QStringLiteral("checkup")},
         {QStringLiteral("tavo.workbench.home.readiness.model.action"), QStringLiteral("models")}}};
    // Entries pile up and the last one is compared. As the two words differ, the entry from the
    // first click cannot make the second one pass.
    for (const auto& [identifier, word] : actions) {
        auto* button = qobject_cast<TavoActionButton*>(findView(&home, identifier));
        // The click below uses the pointer without another test, so this relies on fail not
        // returning.
        if (!button) fail(QStringLiteral("Home readiness action ") + identifier);
        button->click();
        if (log->isEmpty() || log->constLast() != word)
            fail(QStringLiteral("Home readiness action ") + identifier + QStringLiteral(" must open ") + word);
    }

    // 10. Readiness grid alignment.
    if (window) layOut(*window);
    const std::array<QString, 5> rowIds{QStringLiteral("microphone"), QStringLiteral("accessibility"),
                                        QStringLiteral("model"), QStringLiteral("shortcut"),
                                        QStringLiteral("first-dictation")};
    const auto row = [](const QString& id) { return QStringLiteral("tavo.workbench.home.readiness.") + id; };
    std::vector<TavoActionButton*> buttons;
    std::vector<QWidget*> values;
    std::vector<QWidget*> titles;
    std::vector<QWidget*> rows;
    for (std::size_t i = 0; i < rowIds.size(); ++i) {
        // The fifth row, first-dictation, is left out of the button column; step 11 requires its
        // action to be hidden.
        if (i < 4) {
            if (auto* b = qobject_cast<TavoActionButton*>(findView(&home, row(rowIds[i]) + QStringLiteral(".action"))))
                buttons.push_back(b);
        }
        // Missing views are simply not added. The counts tested below turn that into a failure,
        // and equal counts also mean that values[i] and titles[i] belong to the same row.
        QWidget* value = findView(&home, row(rowIds[i]) + QStringLiteral(".value"));
        if (value && isTextField(value)) values.push_back(value);
        QWidget* title = findView(&home, row(rowIds[i]) + QStringLiteral(".title"));
        if (title && isTextField(title)) titles.push_back(title);
        if (QWidget* r = findView(&home, row(rowIds[i]))) rows.push_back(r);
    }
    std::vector<double> xs;
    std::vector<double> widths;
    std::vector<double> heights;
    for (const TavoActionButton* b : buttons) {
        xs.push_back(frameOf(b).x());
        widths.push_back(frameOf(b).width());
        heights.push_back(frameOf(b).height());
    }
    // The distance between the largest and smallest entry: 500, 501 and 500 give 1, which still
    // counts as aligned. An empty list gives 0, which would pass, so the counts have to be tested
    // alongside.
    const auto spread = [](const std::vector<double>& v) {
        return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end());
    };
    std::vector<double> valueXs;
    for (const QWidget* v : values)
        valueXs.push_back(frameOf(v).x());
    // The x positions are relative to each view's own parent, so this compares places within the
    // rows. Widths of 103 to 105 and heights of 29 to 31 pass.
    bool aligned = buttons.size() == 4 && spread(xs) <= 1 &&
                   std::all_of(widths.begin(), widths.end(), [](double w) { return near(w, 104, 1); }) &&
                   std::all_of(heights.begin(), heights.end(), [](double h) { return near(h, 30, 1); }) &&
                   values.size() == 5 && titles.size() == 5 && spread(valueXs) <= 1;
    // Entered only when there are five values and five titles, which makes indexing both lists
    // with i valid. A title ending at 150 allows its value to start at 159 at the latest.
    if (aligned) {
        for (std::size_t i = 0; i < values.size(); ++i)
            aligned = aligned && frameOf(values[i]).x() - frameOf(titles[i]).right() <= 9;
    }
    aligned = aligned && rows.size() == 5 &&
              std::all_of(rows.begin(), rows.end(), [](const QWidget* r) { return near(frameOf(r).height(), 32, 1); });
    if (!aligned)
        fail(QStringLiteral("Home readiness actions must share one aligned column x=") + describe(xs) +
             QStringLiteral(" widths=") + describe(widths) + QStringLiteral(" heights=") + describe(heights));

    // 11. First dictation row.
    auto* firstAction = qobject_cast<TavoActionButton*>(
        findView(&home, QStringLiteral("tavo.workbench.home.readiness.first-dictation.action")));
    // The action has to exist and be hidden; a missing button fails as well.
    if (!firstAction || !firstAction->isHidden())
        fail(QStringLiteral("First dictation must use the single hero action"));

    // 12. Try Dictation.
    practice->click();
    // The last entry so far was "models" from step 9, so "dictation" at the end proves that this
    // click was the one that wrote it.
    if (log->isEmpty() || log->constLast() != QStringLiteral("dictation"))
        fail(QStringLiteral("Home Try Dictation must open guided dictation"));

    // 13. Ready state.
    TavoCheckupSnapshot ready;
    ready.microphoneAuthorized = true;
    ready.inputResponding = true;
    ready.accessibilityAuthorized = true;
    ready.modelStatus = ModelPreparationStatus::ready(TranscriptionModelID::parakeetEnglish);
    ready.shortcutVerified = true;
    ready.firstDictationCompleted = true;
    home.update(ready);
    if (window) layOut(*window);
    QWidget* help = findView(&home, QStringLiteral("tavo.workbench.home.shortcut-help"));
    // The title stays as it was in the unfinished state; the permission values, the card and the
    // row actions are what must change. The button is the one found in step 7, so the update has
    // to keep it.
    bool readyHolds =
        fieldReads(&home, QStringLiteral("tavo.workbench.home.title"), QStringLiteral("Your voice, ready to work.")) &&
        fieldReads(&home, QStringLiteral("tavo.workbench.home.readiness.microphone.value"), QStringLiteral("Ready")) &&
        fieldReads(&home, QStringLiteral("tavo.workbench.home.readiness.accessibility.value"),
                   QStringLiteral("Ready")) &&
        help && textOf(help).contains(Settings::dictationShortcut().displayString()) &&
        practice->title() == QStringLiteral("Try Dictation") && readinessCard->isHidden();
    for (const QString& id : rowIds) {
        auto* action = qobject_cast<TavoActionButton*>(findView(&home, row(id) + QStringLiteral(".action")));
        // A child of a hidden parent is not itself isHidden() in Qt. Each action therefore has to
        // be hidden in its own right, even though the card around it already is.
        readyHolds = readyHolds && action && action->isHidden();
    }
    int visibleTryDictation = 0;
    bool onlyPractice = true;
    // Searches the whole page by button text, so a second "Try Dictation" under any other
    // identifier is found too. The count rules out duplicates, and the identity test makes sure
    // that the one left is the tested button.
    for (QWidget* view : descendants(&home)) {
        auto* button = qobject_cast<QAbstractButton*>(view);
        if (!button || !button->isVisibleTo(&home) || button->text() != QStringLiteral("Try Dictation")) continue;
        ++visibleTryDictation;
        onlyPractice = onlyPractice && button == practice;
    }
    if (!readyHolds || visibleTryDictation != 1 || !onlyPractice)
        fail(QStringLiteral("Ready Home must have one dictation action and status-only setup checks"));

    // 14. Capability cards.
    std::vector<double> cardHeights;
    std::vector<double> buttonHeights;
    QStringList fontNames;
    std::vector<double> fontSizes;
    QStringList renderedNames;
    std::vector<double> renderedSizes;
    int buttonsFound = 0;
    for (const QString& id :
         {QStringLiteral("dictation"), QStringLiteral("meeting"), QStringLiteral("voice"), QStringLiteral("audio")}) {
        // For "dictation" this finds the same button as `practice`, so the main action is held to
        // the same size and font as the other three.
        auto* button = qobject_cast<TavoActionButton*>(findView(&home, QStringLiteral("tavo.workbench.home.") + id));
        if (!button) continue;
        ++buttonsFound;
        buttonHeights.push_back(frameOf(button).height());
        fontNames << button->font().family();
        fontSizes.push_back(designSize(button->font()));
        // Requested and matched fonts are both collected, because buttons asking for one font
        // could still be drawn in different faces.
        const QFont rendered = renderedFont(button->font());
        renderedNames << rendered.family();
        renderedSizes.push_back(designSize(rendered));
    }
    for (const QString& id : capabilityIds) {
        if (QWidget* card = findView(&home, QStringLiteral("tavo.workbench.home.capability.") + id))
            cardHeights.push_back(frameOf(card).height());
    }
    // Counts the different entries of a list of any element type. Doubles are compared exactly, so
    // even a tiny difference in font size counts as a second size.
    const auto distinct = [](const auto& values) {
        return std::set<std::decay_t<decltype(*values.begin())>>(values.begin(), values.end()).size();
    };
    // The order matters: renderedSizes.front() is read last, after the count of four buttons has
    // shown that the list is not empty.
    const bool cardsHold =
        buttonsFound == 4 && cardHeights.size() == 4 &&
        std::all_of(cardHeights.begin(), cardHeights.end(), [](double h) { return near(h, 148, 1); }) &&
        std::all_of(buttonHeights.begin(), buttonHeights.end(), [](double h) { return near(h, 34, 1); }) &&
        distinct(fontSizes) == 1 && distinct(fontNames) == 1 && distinct(renderedSizes) == 1 &&
        distinct(renderedNames) == 1 && std::abs(renderedSizes.front() - 12.5) < 0.1;
    if (!cardsHold)
        fail(QStringLiteral("Home capability cards must share one geometry and button treatment cards=") +
             describe(cardHeights) + QStringLiteral(" heights=") + describe(buttonHeights) + QStringLiteral(" fonts=") +
             describe(fontNames) + QStringLiteral(" sizes=") + describe(fontSizes) + QStringLiteral(" renderedFonts=") +
             describe(renderedNames) + QStringLiteral(" renderedSizes=") + describe(renderedSizes));
}

// Stage 3.
void checkWorkbenchHostedResizing(GuidedWorkbenchWindowController& workbench) {
    // The page is shared with the provider, so it stays alive after this function returns, for as
    // long as the provider is installed. Its starting size is also the size given as its scrolling
    // content size.
    auto measured = std::make_shared<QWidget>();
    measured->resize(900, 620);
    workbench.onRouteChange = [measured](const GuidedWorkbenchRoute&) -> std::optional<GuidedWorkbenchSurface> {
        return GuidedWorkbenchSurface{measured.get(), GuidedWorkbenchSurfaceSizing::scroll(QSizeF(900, 620))};
    };
    QWidget* window = workbench.window();
    // The window is made clearly wider than the page's 900 before navigating, so there is spare
    // width for the page to take up.
    if (window) window->resize(1300, 820);
    navigate(workbench, GuidedWorkbenchPage::history);
    layOutWindow(workbench);
    // The resize handler is called directly so that the check does not depend on when a resize
    // event arrives. The layout before it gives it settled frames, and the one after it applies
    // what it changed.
    workbench.windowDidResize();
    layOutWindow(workbench);
    const QRectF frame = frameOf(measured.get());
    // A width of exactly 900 fails, since the page then did not grow at all, and so does anything
    // above 1215, where it would stretch with the window without limit. The height may not drop
    // below the page's own 620.
    if (!(frame.width() > 900) || frame.width() > 1215.5 || frame.height() < 620)
        fail(QStringLiteral("Workbench hosted pages must resize within a readable measure"));
}

namespace {

// A page hosted in a 960 × 900 container, pinned to its four edges. The page goes back to its
// owner (parentless) when the host goes.
class PageHost {
public:
    explicit PageHost(QWidget& page) : page_(&page) {
        container_.resize(960, 900);
        auto* pin = new QVBoxLayout(&container_);
        pin->setContentsMargins(0, 0, 0, 0);
        pin->setSpacing(0);
        page.setParent(&container_);
        pin->addWidget(&page);
        // setParent hides a widget that it moves, so the page has to be shown again explicitly, or
        // it would take no space in the layout.
        page.show();
        showOffScreen(container_);
    }
    // The destructor's body runs before the members are destroyed, so the page leaves the
    // container in time. Otherwise the container would delete it as one of its children, although
    // its owner still holds it.
    ~PageHost() { OwnedPage::giveBack(page_, &container_); }
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;

private:
    QWidget container_;
    // Turns null by itself if the page is destroyed before the host, so the destructor does not
    // pass on a dangling pointer.
    QPointer<QWidget> page_;
};

bool containsNavButton(QWidget& page) {
    const std::vector<QWidget*> all = descendants(&page);
    return std::any_of(all.begin(), all.end(), [](QWidget* view) { return qobject_cast<TavoNavButton*>(view); });
}

// The first text field in the order descendants() returns is taken for the label, so a row has to
// list its label before any other label or line edit. A row without text gives null, which the
// callers report.
QWidget* rowLabel(QWidget* row) {
    for (QWidget* view : descendants(row))
        if (isTextField(view)) return view;
    return nullptr;
}

// Label and control may sit at different depths in the row, so both are brought into the row's
// coordinates first. A label ending at 120 and a control starting at 136 give a gap of 16.
double gapIn(QWidget* row, QWidget* label, QWidget* control) {
    return frameIn(control, row).left() - frameIn(label, row).right();
}

// A free-standing view taken out to measure and handed back parentless afterwards.
class Detached {
public:
    explicit Detached(QWidget& view) : view_(&view) {}
    ~Detached() {
        if (view_) {
            // Hidden first, so that the view is not on show at the moment the attribute that keeps
            // it off the display is cleared.
            view_->hide();
            view_->setAttribute(Qt::WA_DontShowOnScreen, false);
        }
    }
    Detached(const Detached&) = delete;
    Detached& operator=(const Detached&) = delete;

private:
    QPointer<QWidget> view_;
};

} // namespace

// Stage 4.
void checkWorkbenchEmbeddedPages(QWidget& settingsGeneral, QWidget& settingsDictation, QWidget& personalizationLearning,
                                 GuidedWorkbenchAboutView& about) {
    // 1. No legacy sidebars.
    if (containsNavButton(settingsGeneral) || containsNavButton(personalizationLearning) ||
        !qobject_cast<QAbstractButton*>(
            findView(&settingsGeneral, QStringLiteral("tavo.settings.automatic-update-checks"))) ||
        !qobject_cast<QAbstractButton*>(
            findView(&settingsGeneral, QStringLiteral("tavo.settings.automatic-update-downloads"))))
        fail(QStringLiteral("Workbench content must not embed legacy sidebars"));

    // 2. About page.
    about.resize(900, 830);
    // Showing off screen and undoing it belong together: the Detached object below restores the
    // view on every way out of this function, including an exception.
    showOffScreen(about);
    const Detached aboutShown(about);
    QWidget* checkup = findView(&about, QStringLiteral("tavo.workbench.about.checkup"));
    QWidget* updates = findView(&about, QStringLiteral("tavo.workbench.about.check-updates"));
    QWidget* footer = findView(&about, QStringLiteral("tavo.workbench.about.corvantle-footer"));
    auto* logo =
        qobject_cast<QAbstractButton*>(findView(&about, QStringLiteral("tavo.workbench.about.corvantle-logo")));
    QWidget* productLabel = findView(&about, QStringLiteral("tavo.workbench.about.corvantle-product-label"));
    // Null tests come before each measurement, so a missing view gives false and the single
    // failure message below. Step 3 uses `logo` and `footer` without testing them again, which is
    // sound only because this has passed.
    const auto aboutHolds = [&] {
        if (!checkup || !updates || !near(frameOf(checkup).width(), frameOf(updates).width(), 0.5) ||
            !near(frameOf(checkup).height(), frameOf(updates).height(), 0.5))
            return false;
        if (!footer || !logo) return false;
        const QRectF logoFrame = frameOf(logo);
        // At 285 wide the ratio asks for a height of 60.8; whole heights from 58 to 63 stay within
        // the tolerance.
        if (!near(logoFrame.width(), 285, 0.5) || !near(logoFrame.height() / logoFrame.width(), 16.0 / 75.0, 0.01) ||
            !hasAction(*logo))
            return false;
        // The label sits above the logo, 14 between them (y grows downwards here).
        if (!productLabel || !isTextField(productLabel) || !near(designSize(productLabel->font()), 12, 0.5) ||
            !near(logoFrame.top() - frameOf(productLabel).bottom(), 14, 0.5))
            return false;
        const std::optional<QColor> background = backgroundOf(footer);
        // No background at all and a nearly transparent one both count as clear.
        return !background || background->alphaF() <= 0.01;
    };
    if (!aboutHolds())
        fail(QStringLiteral("About actions and Corvantle footer must keep one button size, a 285-point logo at 16:75 "
                            "and a 12-point label 14 points above it on a clear footer"));

    // 3. Compact footer.
    about.resize(700, about.height());
    layOut(about);
    // The logo's right edge is in its parent's coordinates while the limit is the footer's own
    // width, so the comparison relies on that parent starting at the footer's left edge.
    if (!near(frameOf(logo).width(), 220, 0.5) || frameOf(logo).right() > QRectF(footer->rect()).right() + 0.5)
        fail(QStringLiteral("Corvantle footer must scale down without overflow compactLogo=") +
             describe(frameOf(logo).width()) + QStringLiteral(" footer=") + describe(frameOf(footer).width()));

    // 4. Personalization suggestion editor.
    const PageHost learningHost(personalizationLearning);
    // The editor is looked up and measured after hosting, because its frame depends on the
    // 960-wide container the page has just been laid out in.
    QWidget* editor = findView(&personalizationLearning, QStringLiteral("tavo.personalization.suggestion-editor"));
    if (!editor) fail(QStringLiteral("Personalization suggestion editor surface"));
    const QRectF editorFrame = frameIn(editor, &personalizationLearning);
    const QRectF page(personalizationLearning.rect());
    // The editor has to be 520 to 560 wide, lie inside the page on all four sides and be as tall
    // as its content needs at that width. The last test catches an editor that is in place but has
    // its lower controls cut off.
    if (editorFrame.width() < 520 || editorFrame.width() > 560 || editorFrame.x() < -0.5 || editorFrame.y() < -0.5 ||
        editorFrame.right() > page.right() + 0.5 || editorFrame.bottom() > page.bottom() + 0.5 ||
        editorFrame.height() < fittingHeight(editor) - 1)
        fail(QStringLiteral("Personalization suggestion editor must remain visible at narrow widths frame=") +
             describe(editorFrame) + QStringLiteral(" page=") + describe(page));

    // 5. Listening display position.
    const PageHost dictationHost(settingsDictation);
    // The label and the control are searched for inside the row and not in the whole page, so a
    // control that has moved to another row is reported as missing.
    QWidget* positionRow = findView(&settingsDictation, QStringLiteral("tavo.settings.listening-position-row"));
    QWidget* positionLabel = positionRow ? rowLabel(positionRow) : nullptr;
    QWidget* position =
        positionRow ? findView(positionRow, QStringLiteral("tavo.listening-display-position")) : nullptr;
    if (!positionLabel || !position) fail(QStringLiteral("Listening display position row"));
    const double positionGap = gapIn(positionRow, positionLabel, position);
    if (positionGap > 18)
        fail(QStringLiteral("Listening display label and menu must stay grouped gap=") + describe(positionGap));

    // 6. Grouped settings rows.
    const PageHost generalHost(settingsGeneral);
    // Each entry names the page to search as well as the row, since the rows are spread over two
    // pages. Both pages have to be hosted by the time the loop measures them, and both hosts live
    // to the end of the function.
    struct GroupedRow {
        QWidget* page;
        const char* row;
        const char* control;
    };
    const std::array<GroupedRow, 5> groupedRows{{
        {&settingsGeneral, "tavo.settings.sound-row", "tavo.sound-style"},
        {&settingsGeneral, "tavo.settings.microphone-row", "tavo.settings.microphone"},
        {&settingsDictation, "tavo.settings.shortcut-row", "tavo.dictation-shortcut"},
        {&settingsDictation, "tavo.settings.behavior-row", "tavo.activation-mode"},
        {&settingsDictation, "tavo.settings.speech-profile-row", "tavo.speech-profile"},
    }};
    for (const GroupedRow& grouped : groupedRows) {
        const QString rowId = QString::fromLatin1(grouped.row);
        QWidget* rowView = findView(grouped.page, rowId);
        QWidget* label = rowView ? rowLabel(rowView) : nullptr;
        QWidget* control = rowView ? findView(rowView, QString::fromLatin1(grouped.control)) : nullptr;
        if (!label || !control) fail(QStringLiteral("Grouped settings control ") + rowId);
        // The same limit of 18 as for the listening position: a control pushed to the far edge of
        // a wide row would leave a much larger gap.
        const double gap = gapIn(rowView, label, control);
        if (gap > 18)
            fail(QStringLiteral("Settings label and control must stay grouped row=") + rowId + QStringLiteral(" gap=") +
                 describe(gap));
    }
}

void checkGuidedWorkbench() {
    // Comes before any window is built, since everything below needs a screen to work with.
    requireWindowCheckScreen();
    GuidedWorkbenchWindowController shell;
    // Set before the window is first shown and resized, so that the setting is in force for all
    // the size changes the stages make.
    shell.autosavesFrame = false;
    showOffScreen(*shell.window());
    checkWorkbenchShell(shell);

    // A second controller keeps the home provider apart from the shell, which stage 3 uses again.
    // It is declared before the views on purpose: locals are destroyed in reverse order, so each
    // view goes first and leaves its parent, while a host that went first would delete a view it
    // holds as a child.
    GuidedWorkbenchWindowController host;
    host.autosavesFrame = false;
    showOffScreen(*host.window());
    GuidedWorkbenchHomeView home;
    GuidedWorkbenchHomeView wideHome;
    GuidedWorkbenchDictationView dictation;
    checkWorkbenchHomeAndDictation(host, home, wideHome, dictation);

    checkWorkbenchHostedResizing(shell);

    // The settings and personalization controllers own the pages that stage 4 borrows, so they
    // have to outlive the call. The page hosts inside it hand each page back before returning, and
    // the controllers are then destroyed with their pages intact.
    SettingsWindowController settings{SettingsServices{}};
    const PersonalizationWindowController::Stores stores = PersonalizationWindowController::sharedStores();
    PersonalizationWindowController personalization(stores, PersonalizationWindowController::Importers{});
    GuidedWorkbenchAboutView about;
    checkWorkbenchEmbeddedPages(*settings.workbenchPage(SettingsWindowController::general),
                                *settings.workbenchPage(SettingsWindowController::dictation),
                                *personalization.workbenchPage(std::nullopt, PersonalizationWindowController::learning),
                                about);
}

} // namespace tavo::FeatureDiagnostics
