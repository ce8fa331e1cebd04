/*
 * Runs the workbench window around one current route, a section plus a subpage. The sidebar, the
 * subpage control and show() all go through changeRoute, which stores the route, refreshes the
 * navigation, swaps the hosted page and then adjusts the window's size limits. Pages come from
 * onRouteChange and stay their supplier's: the controller hosts them either directly or in a
 * scroll view that it creates and deletes itself. The readiness line runs apart from routing,
 * recomputed whenever one of its three inputs is set.
 */
#include "workbench/GuidedWorkbenchWindowController.h"

#include "core/Settings.h"
#include "ui/OwnedPage.h"
#include "ui/TavoApplication.h"
#include "ui/TavoFocusableSegmentedControl.h"
#include "ui/TavoFont.h"
#include "ui/TavoLabel.h"
#include "ui/TavoMotion.h"
#include "ui/TavoPalette.h"
#include "ui/TavoScrollView.h"
#include "ui/TavoSurfaces.h"
#include "ui/WindowPlacement.h"
#include "workbench/WorkbenchBand.h"
#include "workbench/WorkbenchNavigationButton.h"
#include "workbench/WorkbenchReadiness.h"
#include "workbench/WorkbenchScrollDocument.h"
#include "workbench/WorkbenchWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tavo {
namespace {

namespace P = TavoPalette;

// The strip of subpage tabs under the title, when a section has more than one page.
constexpr int tabRailHeight = 44;

TavoLabel* label(const QString& text, qreal size, QFont::Weight weight, const QColor& color) {
    auto* l = new TavoLabel(text, TavoLabel::Mode::singleLine);
    l->setFont(TavoFont::system(size, weight));
    l->setTextColor(color);
    return l;
}

// Falls back to the primary screen when the window is null or has no screen. The result can still
// be null, so callers must test it.
QScreen* screenOf(const QWidget* window) {
    QScreen* screen = window ? window->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

// An area of 1366 × 728 gives 1174.76 × 655.2, which ends as 1174 × 720: the width is truncated
// and the height raised to its lower limit. With no screen the fallback equals the same shares of
// a 1440 × 900 area.
QSize GuidedWorkbenchWindowController::initialContentSize(std::optional<QRect> area) {
    const QSizeF size = area ? QSizeF(area->width() * 0.86, area->height() * 0.9) : QSizeF(1238.4, 810);
    return {int(std::clamp(size.width(), 1020.0, 1240.0)), int(std::clamp(size.height(), 720.0, 840.0))};
}

GuidedWorkbenchWindowController::GuidedWorkbenchWindowController(QObject* parent)
    : QObject(parent), window_(std::make_unique<WorkbenchWindow>()) {
    window_->setWindowTitle(QStringLiteral("Tavo Workbench"));
    window_->setObjectName(QStringLiteral("tavo.workbench.window"));
    window_->setMinimumSize(900, 650);
    const QScreen* screen = QGuiApplication::primaryScreen();
    window_->resize(initialContentSize(screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt));
    // The default size is set first so that it remains when nothing is stored or the stored bytes
    // can't be restored. A restored frame brings its own position, so the first show must not
    // centre over it.
    const QByteArray saved = UserDefaults::standard().data(frameAutosaveName);
    if (!saved.isEmpty() && window_->restoreGeometry(saved)) shouldCenterOnFirstShow_ = false;
    // The handler is looked up at closing time, so it may be set after construction. Without one
    // the window may close.
    window_->onCanClose = [this] { return !onCanClose || onCanClose(); };
    window_->installEventFilter(this);
    buildContent();
}

// The order matters. The filter goes first so that events sent during teardown don't reach this
// half-destroyed object. The page is handed back while the window still exists, because the window
// would delete it along with its other children. The frame is saved here because the filter can no
// longer do it.
GuidedWorkbenchWindowController::~GuidedWorkbenchWindowController() {
    window_->removeEventFilter(this);
    detachCurrentPage();
    saveFrame();
}

void GuidedWorkbenchWindowController::buildContent() {
    auto* backdrop = new TavoBackdropView;
    auto* outer = new QHBoxLayout(window_.get());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(backdrop);
    auto* row = new QHBoxLayout(backdrop);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    sidebar_ = WorkbenchSidebar::make();
    row->addWidget(sidebar_.view);
    for (const auto& [section, item] : sidebar_.items) {
        // The tag is the section's index in allSections(); navigate() reads it back to find the
        // section.
        item->setProperty("tag", GuidedWorkbench::indexOf(section));
        connect(item, &QAbstractButton::clicked, this, [this, button = item] { navigate(button); });
    }

    auto* main = new QWidget;
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    row->addWidget(main, 1);

    // Context bar: group and title on the left, readiness and "FULLY LOCAL" on the right.
    auto* bar = new WorkbenchBand(P::surface());
    bar->setObjectName(QStringLiteral("tavo.workbench.context-bar"));
    bar->setFixedHeight(74);
    sectionLabel_ = label(QStringLiteral("WORKSPACE"), 10, QFont::Bold, P::accentText());
    titleLabel_ = label(QStringLiteral("Home"), 15, QFont::DemiBold, P::primaryText());
    readinessLabel_ = label(QString(), 11, QFont::DemiBold, P::accentText());
    auto* local = label(QStringLiteral("FULLY LOCAL"), 10, QFont::Bold, P::tertiaryText());
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(24, 0, 24, 14);
    barRow->setSpacing(10);
    barRow->addWidget(sectionLabel_, 0, Qt::AlignBottom);
    barRow->addWidget(titleLabel_, 0, Qt::AlignBottom);
    barRow->addStretch(1);
    barRow->addWidget(readinessLabel_, 0, Qt::AlignBottom);
    barRow->addSpacing(3);
    barRow->addWidget(local, 0, Qt::AlignBottom);
    column->addWidget(bar);

    // Tab rail with the subpage control (collapsed for single-page sections).
    tabRail_ = new WorkbenchBand(P::withAlpha(P::sidebar(), 0.56));
    tabRail_->setObjectName(QStringLiteral("tavo.workbench.tab-rail"));
    tabRail_->setFixedHeight(tabRailHeight);
    subnavigation_ = new TavoFocusableSegmentedControl;
    subnavigation_->setObjectName(QStringLiteral("tavo.workbench.subnavigation"));
    auto* railRow = new QHBoxLayout(tabRail_);
    railRow->setContentsMargins(22, 0, 22, 0);
    railRow->addWidget(subnavigation_, 0, Qt::AlignVCenter);
    railRow->addStretch(1);
    connect(subnavigation_, &TavoFocusableSegmentedControl::segmentActivated, this,
            &GuidedWorkbenchWindowController::subnavigationChanged);
    column->addWidget(tabRail_);

    contentHost_ = new QWidget;
    contentHost_->setObjectName(QStringLiteral("tavo.workbench.content"));
    auto* hostLayout = new QVBoxLayout(contentHost_);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(contentHost_, 1);
    updateReadinessStatus();
    // The line opens with the initial() wording instead of one worked out from the default
    // members. The next setter call replaces it.
    const WorkbenchReadiness start = WorkbenchReadiness::initial();
    readinessLabel_->setText(start.text);
    readinessLabel_->setTextColor(start.color);
}

WorkbenchNavigationButton* GuidedWorkbenchWindowController::navButton(GuidedWorkbenchSection section) const {
    const auto found = sidebar_.items.find(section);
    return found == sidebar_.items.end() ? nullptr : found->second;
}

// The route changes before the window is shown, so on a first show applyWindowPolicy sees a hidden
// window and can apply the section's full minimum size.
void GuidedWorkbenchWindowController::show(GuidedWorkbenchSection section, int subpage) {
    changeRoute(GuidedWorkbenchRoute(section, subpage));
    window_->show();
    // Centring happens once, after the page and the size are settled. Later shows leave the window
    // where the user put it.
    if (shouldCenterOnFirstShow_) {
        WindowPlacement::centre(*window_);
        shouldCenterOnFirstShow_ = false;
    }
    WindowPlacement::bringToFront(*window_);
}

void GuidedWorkbenchWindowController::show(GuidedWorkbenchPage page) {
    const GuidedWorkbenchRoute at(page);
    show(at.section, at.subpage);
}

// The route outlives hiding, so visibility is tested too. Without a subpage, any page of the
// section counts.
bool GuidedWorkbenchWindowController::isShowing(GuidedWorkbenchSection section, std::optional<int> subpage) const {
    return window_->isVisible() && route.section == section && (!subpage || route.subpage == *subpage);
}

bool GuidedWorkbenchWindowController::isShowing(GuidedWorkbenchPage page) const {
    const GuidedWorkbenchRoute at(page);
    return isShowing(at.section, at.subpage);
}

// The route is stored first because the steps below read it. updateNavigation shows or hides the
// subpage control, which reloadSurface then checks when it builds the Tab order. applyWindowPolicy
// comes last because it measures the layout with the new page in it.
void GuidedWorkbenchWindowController::changeRoute(GuidedWorkbenchRoute next) {
    route = next;
    updateNavigation();
    reloadSurface();
    applyWindowPolicy(route.section);
}

// A null button or a tag outside the section list is ignored. A section chosen in the sidebar
// opens at its first subpage, and the window is told which button started the change before the
// page is replaced.
void GuidedWorkbenchWindowController::navigate(WorkbenchNavigationButton* item) {
    const int tag = item ? item->property("tag").toInt() : -1;
    if (tag < 0 || tag >= int(GuidedWorkbench::allSections().size())) return;
    window_->setPendingSidebarOrigin(item, CurrentEvent::isLeftMouse());
    changeRoute(GuidedWorkbenchRoute(GuidedWorkbench::allSections()[std::size_t(tag)], 0));
}

// A negative index, meaning no segment, is taken as the first subpage.
void GuidedWorkbenchWindowController::subnavigationChanged(int index) {
    changeRoute(GuidedWorkbenchRoute(route.section, std::max(index, 0)));
}

void GuidedWorkbenchWindowController::updateNavigation() {
    for (const auto& [section, item] : sidebar_.items)
        item->setSelectedPage(section == route.section);
    const GuidedWorkbenchSectionInfo& info = GuidedWorkbench::info(route.section);
    sectionLabel_->setText(info.group.toUpper());
    titleLabel_->setText(info.title);
    subnavigation_->setSegments(info.subpages);
    subnavigation_->setSelectedSegment(route.subpage);
    // A screen reader announces the rail as the section's pages.
    subnavigation_->setAccessibleName(info.title);
    // One subpage hides the rail and sets its height to 0; two or more bring it back at 44 pixels.
    const bool rail = info.subpages.size() >= 2;
    subnavigation_->setVisible(rail);
    tabRail_->setVisible(rail);
    tabRail_->setFixedHeight(rail ? tabRailHeight : 0);
}

void GuidedWorkbenchWindowController::detachCurrentPage(const QWidget* next) {
    // The page belongs to its supplier: it goes back before the wrapper goes, unless it is
    // the one shown next.
    if (hostedPage_ && hostedPage_ == next)
        OwnedPage::letGo(hostedPage_, contentHost_);
    else
        OwnedPage::giveBack(hostedPage_, contentHost_);
    // The filter is removed before the scroll view is deleted, so that its teardown can't trigger
    // another layout of the document.
    if (scrollViewport_) scrollViewport_->removeEventFilter(this);
    scrollViewport_ = nullptr;
    // Set only for scrolled pages. It is deleted at once, not later, so the host layout no longer
    // holds the old wrapper when the next one is added. The document inside goes with it, which is
    // why the page had to leave first.
    if (ownedScroll_) delete ownedScroll_.data();
    currentWrapper_ = nullptr;
    hostedPage_ = nullptr;
    document_ = nullptr;
}

// Both early returns come before detachCurrentPage, which is what leaves the earlier page hosted
// when no new one is supplied.
void GuidedWorkbenchWindowController::reloadSurface() {
    if (!onRouteChange) return;
    const std::optional<GuidedWorkbenchSurface> surface = onRouteChange(route);
    if (!surface || !surface->view) return;
    QWidget* page = surface->view;
    // Passing the new page lets the detach step notice that the supplier returned the widget
    // already hosted.
    detachCurrentPage(page);
    auto* hostLayout = static_cast<QVBoxLayout*>(contentHost_->layout());
    if (!surface->sizing.isScrolled()) {
        page->setParent(contentHost_);
        hostLayout->addWidget(page);
        page->show();
        currentWrapper_ = page;
    } else {
        auto* scroll = new TavoScrollView;
        scroll->setFillsBackground(false);
        scroll->setWidgetResizable(false);
        // Sideways only when the window is narrower than the page can be.
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        auto* document = new WorkbenchScrollDocument(page, surface->sizing.size);
        scroll->setWidget(document);
        hostLayout->addWidget(scroll);
        scroll->show();
        scroll->viewport()->installEventFilter(this);
        scrollViewport_ = scroll->viewport();
        ownedScroll_ = scroll;
        document_ = document;
        currentWrapper_ = scroll;
        // The layout has to run now so that the viewport has its real size when windowDidResize
        // reads it. That call also needs the scroll view, document and wrapper members set above;
        // later size changes arrive through the event filter.
        contentHost_->layout()->activate();
        windowDidResize();
    }
    hostedPage_ = page;
    contentHost_->layout()->activate();
    TavoMotion::revealStateChange(currentWrapper_);
    updateRouteKeyViewBoundary(page);
}

// Does nothing for a page hosted directly, since there is no scroll document to lay out.
void GuidedWorkbenchWindowController::windowDidResize() {
    if (ownedScroll_ && document_ && currentWrapper_ == ownedScroll_.data())
        document_->updateViewport(QSizeF(ownedScroll_->viewport()->size()));
}

// Suppose a section asks for 1100 × 700, the visible window is 1000 × 680 and the layout needs a
// height of 720. The minimum drops to 1000 × 680, rises to 1000 × 720, and the window grows by 40
// pixels in height only.
void GuidedWorkbenchWindowController::applyWindowPolicy(GuidedWorkbenchSection section) {
    QSize minimum = GuidedWorkbench::info(section).minimumWindowSize.toSize();
    // A window on screen keeps its size when the user moves to another section: growing it would
    // move what lies under the pointer. The hosted page scrolls to whatever it lacks instead.
    if (window_->isVisible()) minimum = minimum.boundedTo(window_->size());
    // A page pinned to the content area brings its own minimum height: a shorter window would
    // squeeze its views over one another instead of showing them whole.
    if (QLayout* layout = window_->layout())
        minimum.setHeight(std::max(minimum.height(), layout->totalMinimumSize().height()));
    const QScreen* screen = screenOf(window_.get());
    // Applied after the other limits so that it wins: the minimum never exceeds the free area of
    // the screen.
    if (screen) minimum = minimum.boundedTo(screen->availableGeometry().size());
    window_->setMinimumSize(minimum);
    const QSize current = window_->size();
    if (current.width() + 0.5 < minimum.width() || current.height() + 0.5 < minimum.height()) {
        window_->resize(current.expandedTo(minimum));
        if (screen && window_->isVisible()) {
            // Keep the grown window on its screen, its top-left corner where it can stay.
            const QRect area = screen->availableGeometry();
            QRect frame = window_->frameGeometry();
            // Right and bottom are corrected before left and top, so a frame larger than the area
            // keeps its top-left corner visible. In an area 1920 wide starting at 0, a frame 1100
            // wide at 1000 moves left to 820.
            frame.moveRight(std::min(frame.right(), area.right()));
            frame.moveBottom(std::min(frame.bottom(), area.bottom()));
            frame.moveLeft(std::max(frame.left(), area.left()));
            frame.moveTop(std::max(frame.top(), area.top()));
            window_->move(frame.topLeft());
        }
    }
}

// Builds the keyboard order for the current route: the sidebar buttons as one list, the page's
// focusable views as the other, and the active section's button as the link between them.
void GuidedWorkbenchWindowController::updateRouteKeyViewBoundary(QWidget* page) {
    std::vector<QPointer<QWidget>> keys = WorkbenchWindow::collectKeyViews(page);
    if (route.section == GuidedWorkbenchSection::home) {
        QWidget* dictation = page->objectName() == QLatin1String("tavo.workbench.home.dictation")
                                 ? page
                                 : page->findChild<QWidget*>(QStringLiteral("tavo.workbench.home.dictation"));
        const auto at = std::find(keys.begin(), keys.end(), dictation);
        // Moves the dictation view to the front and keeps the rest in order: a, b, dictation, c
        // becomes dictation, a, b, c. The null test matters because a search for null could match
        // an entry whose widget is gone.
        if (dictation && at != keys.end()) std::rotate(keys.begin(), at, std::next(at));
    }
    // isHidden() reports the control's own state, so this also works before the window is first
    // shown, when isVisible() would be false.
    if (!subnavigation_->isHidden() && (subnavigation_->focusPolicy() & Qt::TabFocus) &&
        std::find(keys.begin(), keys.end(), subnavigation_) == keys.end())
        keys.insert(keys.begin(), subnavigation_);
    std::vector<QPointer<QWidget>> items;
    // Follows the order of allSections(), not that of the sidebar's map, and skips sections
    // without a button.
    for (const GuidedWorkbenchSection section : GuidedWorkbench::allSections())
        if (WorkbenchNavigationButton* item = navButton(section)) items.emplace_back(item);
    window_->setRouteKeyViewBoundary(std::move(items), std::move(keys), navButton(route.section));
}

void GuidedWorkbenchWindowController::setDictationState(DictationState state) {
    dictationState_ = state;
    updateReadinessStatus();
}

void GuidedWorkbenchWindowController::setCheckupSnapshot(std::optional<TavoCheckupSnapshot> snapshot) {
    checkupSnapshot_ = std::move(snapshot);
    updateReadinessStatus();
}

void GuidedWorkbenchWindowController::setActivity(WorkbenchActivity activity) {
    activity_ = activity;
    updateReadinessStatus();
}

void GuidedWorkbenchWindowController::updateReadinessStatus() {
    const WorkbenchReadiness readiness = WorkbenchReadiness::of(dictationState_, checkupSnapshot_, activity_);
    readinessLabel_->setText(readiness.text);
    readinessLabel_->setTextColor(readiness.color);
}

// The geometry is stored in Qt's own format, which the constructor passes to restoreGeometry.
void GuidedWorkbenchWindowController::saveFrame() const {
    if (window_ && autosavesFrame) UserDefaults::standard().set(frameAutosaveName, window_->saveGeometry());
}

// Only observes: each event goes on to the base class, so none is swallowed here.
bool GuidedWorkbenchWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.get() && (event->type() == QEvent::Hide || event->type() == QEvent::Close)) saveFrame();
    if (scrollViewport_ && watched == scrollViewport_.data() && event->type() == QEvent::Resize) windowDidResize();
    return QObject::eventFilter(watched, event);
}

} // namespace tavo
