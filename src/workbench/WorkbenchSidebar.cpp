/*
 * Builds the sidebar column from top to bottom: brand header, heading, scrolling section list and
 * footer. make() returns a plain struct of pointers, with the navigation buttons indexed by
 * section so the caller can connect and select them. After construction a filter on the sidebar
 * keeps working by itself, hiding the footer whenever the full list and the footer do not fit
 * together.
 */
#include "workbench/WorkbenchSidebar.h"

#include "ui/BundleInformation.h"
#include "ui/CorvantleTechnologiesProductFooterView.h"
#include "ui/TavoFont.h"
#include "ui/TavoInstruments.h"
#include "ui/TavoLabel.h"
#include "ui/TavoPalette.h"
#include "ui/TavoScrollView.h"
#include "ui/TavoSurfaces.h"
#include "workbench/WorkbenchNavigationButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavo {
namespace {

namespace P = TavoPalette;

TavoLabel* label(const QString& text, qreal size, QFont::Weight weight, const QColor& color) {
    auto* l = new TavoLabel(text);
    l->setFont(TavoFont::system(size, weight));
    l->setTextColor(color);
    return l;
}

// In a short window the maker's footer gives its room to the section items, so none of them
// hides under it; it comes back once the window is tall enough for both.
class FooterMaker : public QObject {
public:
    // Owned by the sidebar. The raw pointers stay usable because the list, its document and the
    // footer live in the same widget tree.
    FooterMaker(QWidget* sidebar, QWidget* list, QWidget* document, QWidget* footer, int gap)
        : QObject(sidebar), sidebar_(sidebar), list_(list), document_(document), footer_(footer), gap_(gap) {
        sidebar->installEventFilter(this);
    }
    // Toggling the footer causes another layout request and so another fit(). This settles,
    // because the needed height does not depend on whether the footer is showing.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) fit();
        return false;
    }

private:
    void fit() {
        const QMargins margins = sidebar_->layout()->contentsMargins();
        // Measures the document's full height, not the list's, since the list can shrink and
        // scroll. With the list at y 180, a document of 400, a gap of 12, a footer of 40 and a
        // margin of 14, 646 is needed; a sidebar of 640 hides the footer.
        const int needed = list_->mapTo(sidebar_, QPoint(0, 0)).y() + document_->sizeHint().height() + gap_ +
                           footer_->sizeHint().height() + margins.bottom();
        const bool fits = sidebar_->height() >= needed;
        // isVisibleTo() ignores whether the window itself is on screen, so the comparison also
        // works before the first show, and setVisible() runs only on a change.
        if (footer_->isVisibleTo(sidebar_) != fits) footer_->setVisible(fits);
    }

    QWidget* sidebar_;
    QWidget* list_;
    QWidget* document_;
    QWidget* footer_;
    int gap_;
};

} // namespace

// The build part is appended only when hasBuild() is true, so no dangling separator is left.
QString WorkbenchSidebar::releaseLine() {
    const BundleInformation bundle = BundleInformation::current();
    const QString release = QStringLiteral("RELEASE ") + bundle.displayVersion();
    return bundle.hasBuild() ? release + QStringLiteral(" · BUILD ") + bundle.displayBuild() : release;
}

// The view is created without a parent, so the caller has to place it in a window or otherwise own
// it. Copies of the struct refer to the same widgets.
WorkbenchSidebar WorkbenchSidebar::make() {
    WorkbenchSidebar sidebar;
    sidebar.view = new TavoSidebarView;
    sidebar.view->setObjectName(QStringLiteral("tavo.workbench.sidebar"));
    sidebar.view->setFixedWidth(width);
    auto* column = new QVBoxLayout(sidebar.view);
    column->setContentsMargins(0, 0, 0, 14);
    column->setSpacing(0);

    // Brand header, 50 below the top (the window's title area on the original design).
    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 50, 16, 0);
    header->setSpacing(11);
    auto* portrait = new TavoCircularPortraitView;
    portrait->setFixedSize(48, 48);
    header->addWidget(portrait, 0, Qt::AlignVCenter);
    auto* brand = new QVBoxLayout;
    brand->setSpacing(2);
    brand->addWidget(label(QStringLiteral("Tavo"), 19, QFont::Bold, P::primaryText()));
    brand->addWidget(label(QStringLiteral("VOICE INTELLIGENCE"), 10, QFont::DemiBold, P::tertiaryText()));
    auto* release = label(releaseLine(), 10, QFont::Medium, P::khaki());
    release->setObjectName(QStringLiteral("tavo.workbench.release"));
    brand->addWidget(release);
    header->addLayout(brand, 1);
    column->addLayout(header);

    column->addSpacing(22);
    auto* heading = label(QStringLiteral("CHOOSE A WORKFLOW"), 10, QFont::Bold, P::accentText());
    heading->setContentsMargins(20, 0, 0, 0);
    column->addWidget(heading);
    column->addSpacing(12);

    // The section items under their group headers.
    auto* list = new TavoScrollView;
    list->setFillsBackground(false);
    // Items too wide for the column elide their text instead of scrolling sideways.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* document = new TavoFlippedView;
    auto* stack = new QVBoxLayout(document);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    QString group;
    for (const GuidedWorkbenchSection section : GuidedWorkbench::allSections()) {
        const GuidedWorkbenchSectionInfo& info = GuidedWorkbench::info(section);
        // A header is added whenever the group differs from the previous section's. Sections of
        // one group must therefore follow each other in allSections(), or the header and its
        // object name would appear twice.
        if (info.group != group) {
            group = info.group;
            auto* groupLabel = label(group.toUpper(), 10, QFont::Bold, P::tertiaryText());
            groupLabel->setObjectName(QStringLiteral("tavo.workbench.group.") + group.toLower());
            // 7 below a group header, 4 between items.
            groupLabel->setContentsMargins(6, 0, 0, 7 - stack->spacing());
            // The label's bottom margin of 3 and the stack's spacing of 4 add up to the 7.
            stack->addWidget(groupLabel);
        }
        auto* item = new WorkbenchNavigationButton(section);
        sidebar.items[section] = item;
        stack->addWidget(item);
    }
    // Takes up spare height, so the items stay together at the top in a tall window.
    stack->addStretch();
    list->setWidget(document);
    auto* listRow = new QHBoxLayout;
    listRow->setContentsMargins(14, 0, 14, 0);
    listRow->addWidget(list);
    // The stretch factor gives the list the remaining height, which pushes the footer to the
    // bottom.
    column->addLayout(listRow, 1);
    column->addSpacing(12);

    auto* footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(14, 0, 14, 0);
    auto* footer =
        new CorvantleTechnologiesProductFooterView(CorvantleTechnologiesProductFooterView::Placement::sidebar);
    footerRow->addWidget(footer);
    column->addLayout(footerRow);
    // The gap of 12 repeats the spacing added between list and footer above; the two must change
    // together, or fit() would misjudge the height. The sidebar's layout must exist by now, as
    // fit() reads its margins.
    new FooterMaker(sidebar.view, list, document, footer, 12);
    return sidebar;
}

} // namespace tavo
