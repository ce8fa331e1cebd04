#include "diagnostics/WindowInteractionSteps.h"

#include "core/Settings.h"
#include "diagnostics/FeatureDiagnostics.h"
#include "processing/ContextVocabularyStore.h"
#include "processing/CorrectionMemoryStore.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoCardView.h"
#include "ui/TavoDataSurfaces.h"
#include "ui/TavoFocusableSegmentedControl.h"
#include "ui/TavoFont.h"
#include "ui/TavoPalette.h"
#include "windows/ModelCardState.h"
#include "windows/PersonalizationWindowController.h"
#include "windows/SettingsWindowController.h"
#include "windows/StoreTableModel.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

#include <cmath>
#include <functional>

namespace tavo::FeatureDiagnostics {

PersonalizationSubjects::PersonalizationSubjects() = default;
PersonalizationSubjects::~PersonalizationSubjects() {
    // The pages read the store: they go first.
    pages.clear();
    learning.reset();
}

namespace {

namespace P = TavoPalette;

// "(x, y)"; numbers in the shared form of the checks.
QString describe(QPointF point) {
    return QLatin1Char('(') + FeatureDiagnostics::describe(point.x()) + QStringLiteral(", ") +
           FeatureDiagnostics::describe(point.y()) + QLatin1Char(')');
}

// Lays a window out as it would be on screen, without ever putting it there: shown off screen so
// every widget gets its real size (tables stretch their columns, cards place their parts), then
// every layout again from the top, so sizes set by a parent reach the children's layouts.
void layOut(QWidget* view) {
    if (!view) return;
    QWidget* window = view->window();
    if (!window->isVisible()) {
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->show();
    }
    const std::function<void(QWidget*)> activate = [&activate](QWidget* widget) {
        if (QLayout* layout = widget->layout()) {
            layout->invalidate();
            layout->activate();
        }
        for (QWidget* child : widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!child->isWindow()) activate(child);
    };
    activate(view);
}

QPointF centreIn(const QWidget* view, const QWidget* container) {
    return view->mapTo(container, QRectF(view->rect()).center());
}

template <typename View> View* lookUp(QWidget* container, const QString& identifier, const QString& failure) {
    auto* view = qobject_cast<View*>(findView(container, identifier));
    if (!view) fail(failure);
    return view;
}

// The column of a store table whose identifier is `identifier`; -1 when it has none.
int columnWithIdentifier(const QTableView& table, const QString& identifier) {
    const auto* model = qobject_cast<const StoreTableModel*>(table.model());
    if (!model) return -1;
    const auto& columns = model->columns();
    for (int i = 0; i < static_cast<int>(columns.size()); ++i)
        if (columns[static_cast<std::size_t>(i)].identifier == identifier) return i;
    return -1;
}

// A row of buttons: a widget laid out by a box layout.
QWidget* actionRow(QWidget* container, const QString& identifier, const QString& failure) {
    QWidget* row = findView(container, identifier);
    if (!row || !qobject_cast<QBoxLayout*>(row->layout())) fail(failure);
    return row;
}

// --- Hit testing -------------------------------------------------------------------------------

// QObject::isSignalConnected is for the object itself; reaching it through a class of ours that
// makes it public is the standard way to ask from outside.
struct SignalProbe : QObject {
    using QObject::isSignalConnected;
};

// A control "has an action" when something listens to what it does: one of its own signals
// (anything beyond the signals every widget has) is connected. A button's press and release only
// drive its own pressed look; its action is the click (or the toggle).
bool hasAction(const QWidget* control) {
    const QMetaObject* meta = control->metaObject();
    const bool button = qobject_cast<const QAbstractButton*>(control);
    bool (QObject::*connected)(const QMetaMethod&) const = &SignalProbe::isSignalConnected;
    for (int i = QWidget::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Signal) continue;
        if (button && (method.methodSignature() == "pressed()" || method.methodSignature() == "released()")) continue;
        if ((control->*connected)(method)) return true;
    }
    return false;
}

// The widgets a user operates: buttons of every kind, pop-ups, text fields, spin boxes, sliders
// and segmented controls. Scroll bars belong to their scroll area and tables to their rows: neither
// is a control of the page.
bool isControl(const QWidget* widget) {
    if (qobject_cast<const QScrollBar*>(widget)) return false;
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const TavoFocusableSegmentedControl*>(widget);
}

// A control is tested when a user could mean to click it: enabled, not hidden itself (a hidden
// container does not exempt it), not faded out (opacity above 0.01) and with an action.
bool isActionable(const QWidget* control) {
    if (!isControl(control) || control->isHidden() || !control->isEnabled()) return false;
    if (const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(control->graphicsEffect());
        effect && effect->isEnabled() && effect->opacity() <= 0.01)
        return false;
    return hasAction(control);
}

QString className(const QObject* object) {
    const QString name = QString::fromLatin1(object->metaObject()->className());
    const qsizetype colons = name.lastIndexOf(QStringLiteral("::"));
    return colons < 0 ? name : name.mid(colons + 2);
}

QString label(const QWidget* control) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(control); button && !button->text().isEmpty())
        return button->text();
    if (!control->toolTip().isEmpty()) return control->toolTip();
    if (!control->objectName().isEmpty()) return control->objectName();
    return className(control);
}

} // namespace

// --- Personalization ---------------------------------------------------------------------------

std::unique_ptr<PersonalizationSubjects> makePersonalizationReviewSubjects() {
    auto subjects = std::make_unique<PersonalizationSubjects>();
    subjects->corrections =
        std::make_unique<CorrectionMemoryStore>(temporaryFile(QStringLiteral("personalization-learning.json")));
    subjects->corrections->suggest(QStringLiteral("Kaylen"), QStringLiteral("Kay"), QStringLiteral("org.gnome.Polari"));
    PersonalizationWindowController::Stores stores = PersonalizationWindowController::sharedStores();
    PersonalizationWindowController::Stores own{*subjects->corrections, stores.vocabulary, stores.snippets,
                                                stores.privateApps, stores.reviews};
    subjects->learning = std::make_unique<PersonalizationWindowController>(
        own, PersonalizationWindowController::desktopImporters(stores.vocabulary));
    subjects->learning->prepareForDiagnostics(PersonalizationWindowController::learning);
    return subjects;
}

void checkPersonalizationReview(PersonalizationSubjects& subjects) {
    const QString review = QStringLiteral("Personalization guided review state");
    QWidget* content = subjects.learning ? subjects.learning->window() : nullptr;
    if (!content || !subjects.corrections) fail(review);
    layOut(content);

    // The guided state before anything is chosen.
    auto* approve = lookUp<TavoActionButton>(content, QStringLiteral("tavo.personalization.approve"), review);
    auto* save = lookUp<TavoActionButton>(content, QStringLiteral("tavo.personalization.save-suggestion"), review);
    auto* remove = lookUp<TavoActionButton>(content, QStringLiteral("tavo.personalization.remove-suggestion"), review);
    auto* replacement = lookUp<QLineEdit>(content, QStringLiteral("tavo.personalization.replacement"), review);
    auto* scope = lookUp<QComboBox>(content, QStringLiteral("tavo.personalization.suggestion-scope"), review);
    const double height = approve->geometry().height();
    if (std::abs(height - save->geometry().height()) >= 0.5 || std::abs(height - remove->geometry().height()) >= 0.5 ||
        std::abs(height - 40) >= 0.5)
        fail(review);
    lookUp<TavoDataSurfaceView>(content, QStringLiteral("tavo.personalization.suggestions.surface"), review);
    QWidget* layoutView = lookUp<QWidget>(content, QStringLiteral("tavo.personalization.learning-layout"), review);
    QWidget* section = lookUp<QWidget>(content, QStringLiteral("tavo.personalization.suggestions-section"), review);
    auto* table = lookUp<QTableView>(content, QStringLiteral("tavo.personalization.suggestions"), review);
    const int scopeColumn = columnWithIdentifier(*table, QStringLiteral("scope"));
    if (scopeColumn < 0) fail(review);
    TavoGuidedStepView step(1, QStringLiteral("Choose what changed"), QStringLiteral("Select a suggestion to review."));
    step.setGeometry(0, 0, 400, 90);
    layOut(&step);
    QWidget* badge = lookUp<QWidget>(&step, QStringLiteral("tavo.guided-step.badge"), review);
    QWidget* number = lookUp<QWidget>(&step, QStringLiteral("tavo.guided-step.number"), review);
    if (approve->isEnabled() || save->isEnabled() || remove->isEnabled() || replacement->isEnabled()) fail(review);

    // The suggestions span the page.
    const double layoutWidth = layoutView->width();
    const double sectionWidth = section->width();
    const double appWidth = table->horizontalHeader()->sectionSize(scopeColumn);
    if (std::abs(layoutWidth - sectionWidth) >= 1 || sectionWidth <= 800 || appWidth <= 300)
        fail(QStringLiteral("full-width suggestions layout=") + describe(layoutWidth) + QStringLiteral(" section=") +
             describe(sectionWidth) + QStringLiteral(" app=") + describe(appWidth));

    // The step number sits in the middle of its badge.
    const QPointF badgeCentre = centreIn(badge, &step);
    const QPointF numberCentre = centreIn(number, &step);
    if (std::abs(badgeCentre.x() - numberCentre.x()) > 0.5 || std::abs(badgeCentre.y() - numberCentre.y()) > 0.5 ||
        number->height() >= badge->height())
        fail(QStringLiteral("centered step number badge=") + describe(badgeCentre) + QStringLiteral(" number=") +
             describe(numberCentre) + QStringLiteral(" heights=") + describe(badge->height()) + QLatin1Char('/') +
             describe(number->height()));

    // Selecting, editing, saving and removing, each through the page's own controls.
    if (subjects.corrections->suggestions().empty()) fail(QStringLiteral("Personalization selected suggestion state"));
    const CorrectionSuggestion suggestion = subjects.corrections->suggestions().front();
    table->selectionModel()->select(table->model()->index(0, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (replacement->text() != suggestion.replacement || scope->currentIndex() != 1 || !approve->isEnabled() ||
        !remove->isEnabled() || save->isEnabled())
        fail(QStringLiteral("Personalization selected suggestion state"));

    const QString edited = suggestion.replacement + QStringLiteral("den");
    replacement->setText(edited);
    if (!save->isEnabled()) fail(QStringLiteral("Personalization edited suggestion state"));

    // The page's changes are written in the background: each is looked at once written.
    save->click();
    subjects.corrections->waitForPendingWrites();
    const auto& saved = subjects.corrections->suggestions();
    if (saved.empty() || saved.front().replacement != edited || replacement->text() != edited)
        fail(QStringLiteral("Personalization suggestion edit persistence"));

    remove->click();
    subjects.corrections->waitForPendingWrites();
    if (!subjects.corrections->suggestions().empty()) fail(QStringLiteral("Personalization suggestion removal"));
}

std::unique_ptr<PersonalizationSubjects> checkPersonalizationReview() {
    std::unique_ptr<PersonalizationSubjects> subjects = makePersonalizationReviewSubjects();
    checkPersonalizationReview(*subjects);
    return subjects;
}

void checkPersonalizationActionRows(PersonalizationSubjects& subjects) {
    using C = PersonalizationWindowController;
    if (subjects.pages.empty()) {
        // Every page is opened before any is examined.
        for (int page : {C::snippets, C::privateApps, C::confidence}) {
            auto controller = std::make_unique<C>(C::sharedStores(), C::desktopImporters(C::sharedStores().vocabulary));
            controller->prepareForDiagnostics(page);
            subjects.pages.push_back(std::move(controller));
        }
    }
    const QString symmetry = QStringLiteral("Personalization action-row symmetry");
    struct Row {
        QString identifier;
        int count;
    };
    const Row rows[] = {{QStringLiteral("tavo.personalization.snippets.actions"), 2},
                        {QStringLiteral("tavo.personalization.private-apps.actions"), 2},
                        {QStringLiteral("tavo.personalization.confidence.actions"), 3}};
    if (subjects.pages.size() != std::size(rows)) fail(symmetry);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        QWidget* content = subjects.pages[i] ? subjects.pages[i]->window() : nullptr;
        if (!content) fail(symmetry);
        layOut(content);
        if (!symmetricActionRow(actionRow(content, rows[i].identifier, symmetry), rows[i].count)) fail(symmetry);
    }
    auto* clear = lookUp<TavoActionButton>(subjects.pages.back()->window(),
                                           QStringLiteral("tavo.personalization.clear-reviews"), symmetry);
    if (clear->borderWidth() != 1) fail(symmetry);
}

std::vector<QWidget*> personalizationWindows(const PersonalizationSubjects& subjects) {
    std::vector<QWidget*> windows{subjects.learning ? subjects.learning->window() : nullptr};
    for (const auto& page : subjects.pages)
        windows.push_back(page ? page->window() : nullptr);
    return windows;
}

// --- Across the windows ------------------------------------------------------------------------

void checkNativeMouseTracking(const std::vector<QWidget*>& windows, bool navigationButtonHandlesPresses) {
    const QString tracking = QStringLiteral("interactive windows must use native AppKit mouse tracking");
    for (const QWidget* window : windows) {
        // A window class that drags itself by its background says so in its class information.
        if (!window) fail(tracking);
        const QMetaObject* meta = window->metaObject();
        const int info = meta->indexOfClassInfo("movableByWindowBackground");
        if (info >= 0 && qstrcmp(meta->classInfo(info).value(), "true") == 0) fail(tracking);
    }
    if (navigationButtonHandlesPresses) fail(tracking);
}

void checkHitTesting(const std::vector<QWidget*>& windows) {
    QStringList records;
    for (QWidget* window : windows) {
        // The window is its own content: pages lay their views out directly in it.
        if (!window) fail(QStringLiteral("interactive window content"));
        layOut(window);
        const QString title =
            window->windowTitle().isEmpty() ? QStringLiteral("interactive window") : window->windowTitle();
        // A control below the fold of a scrolling page is reached by scrolling, as the user would;
        // the pages are put back where they were afterwards.
        std::vector<std::pair<QPointer<QScrollBar>, int>> scrolled;
        const auto restore = qScopeGuard([&scrolled] {
            // Backwards: the first value saved for a bar is where it was before the check.
            for (auto it = scrolled.rbegin(); it != scrolled.rend(); ++it)
                if (it->first) it->first->setValue(it->second);
        });
        for (QWidget* candidate : descendants(window)) {
            // A window of its own (a dialog or pop-up parented to the page) is not part of the content.
            if (candidate->window() != window || !isActionable(candidate)) continue;
            for (QWidget* ancestor = candidate->parentWidget(); ancestor && ancestor != window;
                 ancestor = ancestor->parentWidget()) {
                auto* scroll = qobject_cast<QScrollArea*>(ancestor);
                if (!scroll) continue;
                for (QScrollBar* bar : {scroll->verticalScrollBar(), scroll->horizontalScrollBar()})
                    scrolled.emplace_back(bar, bar->value());
                scroll->ensureWidgetVisible(candidate, 0, 0);
            }
            const QPointF centre = centreIn(candidate, window);
            QWidget* hit = window->childAt(QPoint(int(std::floor(centre.x())), int(std::floor(centre.y()))));
            if (hit && (hit == candidate || candidate->isAncestorOf(hit))) continue;
            records << title + QStringLiteral(": ") + label(candidate) + QStringLiteral(" hit ") +
                           (hit ? className(hit) : QStringLiteral("nothing"));
        }
    }
    if (!records.isEmpty()) fail(QStringLiteral("control hit testing [") + records.join(QStringLiteral("; ")) + ']');
}

void checkModelsLayout(SettingsWindowController& models) {
    const QString compact = QStringLiteral("Models must preserve the approved compact Studio Hardware layout");
    QWidget* content = models.window();
    if (!content) fail(compact);
    layOut(content);
    if (std::abs(content->width() - 682) >= 1 || std::abs(content->height() - 802) >= 1) fail(compact);
    auto* scroll = lookUp<QAbstractScrollArea>(content, QStringLiteral("tavo.models.scroll"), compact);
    // The card of the model the user has chosen: it is the one lit as active.
    const TranscriptionModelID stored = Settings::transcriptionModel();
    QWidget* card = lookUp<QWidget>(content, QStringLiteral("tavo.model.card.") + rawValue(stored), compact);
    QWidget* bay = lookUp<QWidget>(card, QStringLiteral("tavo.model.control-bay"), compact);
    QWidget* divider = lookUp<QWidget>(card, QStringLiteral("tavo.model.divider"), compact);
    QWidget* stack = lookUp<QWidget>(card, QStringLiteral("tavo.model.control-stack"), compact);
    QWidget* dial = lookUp<QWidget>(card, QStringLiteral("tavo.model.dial"), compact);
    QWidget* active = lookUp<QWidget>(card, QStringLiteral("tavo.model.active-label"), compact);
    QWidget* meter = lookUp<QWidget>(card, QStringLiteral("tavo.model.analog-meter"), compact);
    auto* action = lookUp<TavoActionButton>(card, QStringLiteral("tavo.model.action"), compact);

    // The page gives each model's card its own height and button width (the Parakeet English card
    // is the tallest and has the narrowest button).
    const auto near = [](double a, double b) { return std::abs(a - b) < 1; };
    const QPointF stackCentre = centreIn(stack, card);
    const QPointF bayCentre = centreIn(bay, card);
    const bool laidOut = near(card->width(), 440) && near(card->height(), modelCardHeight(stored)) &&
                         near(bay->width(), 72) && near(divider->width(), 1) && near(dial->width(), 42) &&
                         near(dial->height(), 42) && near(stackCentre.x(), bayCentre.x()) &&
                         near(stackCentre.y(), bayCentre.y()) && near(centreIn(dial, card).x(), stackCentre.x()) &&
                         near(centreIn(active, card).x(), stackCentre.x()) && !active->isHidden() &&
                         near(meter->width(), 100) && near(meter->height(), 34) &&
                         near(action->width(), modelCardButtonWidth(stored)) && !action->isEnabled() &&
                         action->titleColor() == P::withAlpha(P::hardwareControlText(), 0.88) && !meter->isHidden();
    if (!laidOut) fail(compact);
    // Overlay scroll bars that hide themselves when idle.
    QScrollBar* bar = scroll->verticalScrollBar();
    if (!bar->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar) ||
        scroll->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        fail(compact);
}

void checkCardDepthAndHardwareButtons(const QStringList& cardPartNames, const TavoActionButton& useModel,
                                      const TavoActionButton& disabledButton) {
    const QString treatment = QStringLiteral("Studio Hardware matte depth treatment and compact controls");
    if (!cardPartNames.contains(QStringLiteral("tavo.card.matte-depth")) ||
        !cardPartNames.contains(QStringLiteral("tavo.card.inner-border")) ||
        cardPartNames.contains(QStringLiteral("tavo.card.radial-depth")) ||
        cardPartNames.contains(QStringLiteral("tavo.card.texture")))
        fail(treatment);
    if (useModel.sizeHint().height() >= 40 || std::abs(TavoFont::designSize(useModel.font()) - 12) >= 0.1 ||
        useModel.borderWidth() != 1 || useModel.titleColor() != P::hardwareControlText())
        fail(treatment);
    if (disabledButton.titleColor() != P::withAlpha(P::hardwareControlText(), 0.88)) fail(treatment);
}

void checkCardDepthAndHardwareButtons() {
    TavoCardView card;
    card.setGeometry(0, 0, 240, 100);
    layOut(&card);
    QStringList names;
    for (const QString& name : card.paintParts().names())
        if (!name.isEmpty()) names << name;
    TavoActionButton useModel(QStringLiteral("Use Model"), TavoActionButton::Kind::hardware);
    TavoActionButton identify(QStringLiteral("Identify Speakers…"), TavoActionButton::Kind::hardware);
    identify.setEnabled(false);
    checkCardDepthAndHardwareButtons(names, useModel, identify);
}

void checkCustomButtonFocusRing(const TavoActionButton& button) {
    // The system focus frame is the one a widget asks for with this attribute.
    if (button.testAttribute(Qt::WA_MacShowFocusRect))
        fail(QStringLiteral("custom action buttons must not draw the system blue focus ring"));
}

void checkCustomButtonFocusRing() {
    TavoActionButton probe(QStringLiteral("Focus Probe"), TavoActionButton::Kind::secondary);
    checkCustomButtonFocusRing(probe);
}

void checkSelectAllRouting(const QMenuBar* mainMenu) {
    const QString routing = QStringLiteral("Command-A must route Select All through the application Edit menu");
    if (!mainMenu) fail(routing);
    for (QAction* item : mainMenu->actions())
        if (menuItem(QMenu::menuInAction(item), QStringLiteral("Select All"), QKeySequence(QStringLiteral("Ctrl+A"))))
            return;
    fail(routing);
}

void checkSelectAllRouting() {
    const QMenuBar* mainMenu = nullptr;
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("tavo.menu.main"))
            if (const auto* bar = qobject_cast<const QMenuBar*>(window)) mainMenu = bar;
    checkSelectAllRouting(mainMenu);
}

} // namespace tavo::FeatureDiagnostics
