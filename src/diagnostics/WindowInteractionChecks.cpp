/*
 * Builds the workbench key loop and the application's pages, and examines their controls, colours,
 * sizes and texts without putting the windows on screen. checkWindowInteractions drives it all: it
 * fills one WindowInteractionObjects, checks pages as it makes them, then gathers the windows for
 * the checks they share. The small helpers find a view and fail with the caller's message when it
 * is missing or of the wrong class. Callers use the result untested, so they rely on fail not
 * returning. The controllers must outlive the window list, which holds plain pointers.
 */
#include "diagnostics/WindowInteractionChecks.h"
#include "diagnostics/WindowInteractionSteps.h"

#include "core/Settings.h"
#include "diagnostics/FeatureDiagnostics.h"
#include "diagnostics/SoundServerMeetingCapture.h"
#include "dictation/VoiceLevelMeter.h"
#include "meetings/pages/FileDropView.h"
#include "meetings/pages/FileTranscriptionWindowController.h"
#include "meetings/pages/MeetingSpeakerEditorWindowController.h"
#include "meetings/pages/MeetingWindowController.h"
#include "platform/AudioRecorder.h"
#include "platform/SoundServer.h"
#include "processing/CustomDictionaryStore.h"
#include "processing/FootprintsStore.h"
#include "processing/TranscriptionHistoryStore.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoDataSurfaces.h"
#include "ui/TavoDecorativeImageView.h"
#include "ui/TavoKineticVisuals.h"
#include "ui/TavoLabel.h"
#include "ui/TavoPalette.h"
#include "voice/studio/VoiceStudioWindowController.h"
#include "windows/CustomDictionaryWindowController.h"
#include "windows/FootprintsWindowController.h"
#include "windows/HistoryWindowController.h"
#include "windows/SettingsWindowController.h"
#include "workbench/TavoCheckupWindowController.h"
#include "workbench/WhatsNewWindowController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QTableView>

#include <array>
#include <charconv>
#include <cmath>

namespace tavo::FeatureDiagnostics {
namespace {

namespace P = TavoPalette;

// Lays a window out as it would be on screen without putting it there: a window that was never
// shown has no layout geometry, and nested layouts settle one posted request at a time.
void layOut(QWidget* window) {
    if (!window) return;
    // A visible window is left as it is. For another the attribute has to be set before show(), or
    // the window would appear on the screen.
    if (!window->isVisible()) {
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->show();
    }
    // Each pass delivers the layout requests posted so far, for all objects of this thread, and
    // then activates the window's own layout. That can post further requests for nested layouts,
    // which the next pass picks up.
    for (int pass = 0; pass < 4; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (QLayout* layout = window->layout()) layout->activate();
    }
}

// The window's content at the given size, laid out.
void setContentSize(QWidget* window, int width, int height) {
    // The size is set first, so the layout passes work with the new width and not the old one.
    window->resize(width, height);
    layOut(window);
}

// Turns a missing window into a failure under the caller's message, so the page checks can use the
// pointer directly.
QWidget* contentOf(QWidget* window, const QString& failure) {
    if (!window) fail(failure);
    return window;
}

template <typename View> View* lookup(QWidget* in, const QString& identifier, const QString& failure) {
    // The cast gives null both for a missing view and for one of another class, so a control that
    // keeps its identifier but changes its type fails too.
    auto* view = qobject_cast<View*>(findView(in, identifier));
    if (!view) fail(failure);
    return view;
}

// Searches by the visible title, so rewording a button means changing the check as well.
QAbstractButton* titled(QWidget* in, const QString& title, const QString& failure) {
    QAbstractButton* button = findButton(in, title);
    if (!button) fail(failure);
    return button;
}

// A text field: a label, or an editable line.
QWidget* textField(QWidget* in, const QString& identifier, const QString& failure) {
    // Returned as a plain QWidget because either class is accepted; stringValue and textColor sort
    // out which one it is.
    QWidget* view = findView(in, identifier);
    if (!qobject_cast<QLabel*>(view) && !qobject_cast<QLineEdit*>(view)) fail(failure);
    return view;
}

QString stringValue(const QWidget* field) {
    if (const auto* label = qobject_cast<const QLabel*>(field)) return label->text();
    if (const auto* line = qobject_cast<const QLineEdit*>(field)) return line->text();
    // Any other widget, or null, reads as an empty string, so a search for words in it finds
    // nothing.
    return {};
}

QColor textColor(const QWidget* field) {
    // The kit's label is asked first, as it keeps a text colour of its own. Other fields are read
    // from the palette, where a line edit draws with Text and a label with WindowText.
    if (const auto* label = qobject_cast<const TavoLabel*>(field)) return label->textColor();
    if (qobject_cast<const QLineEdit*>(field)) return field->palette().color(QPalette::Text);
    return field->palette().color(QPalette::WindowText);
}

// The colour a button tints its title (the kit's buttons) or its mark (checkboxes) with.
QColor contentTint(const QWidget* button) {
    if (const auto* action = qobject_cast<const TavoActionButton*>(button)) return action->titleColor();
    const QVariant tint = button->property("contentTintColor");
    // A button without the property gives an invalid colour, which differs from any valid colour
    // it is compared with.
    return tint.canConvert<QColor>() ? tint.value<QColor>() : QColor();
}

// A stack: a view whose children are arranged by one box layout.
QBoxLayout* stackLayout(QWidget* in, const QString& identifier, const QString& failure) {
    QWidget* view = findView(in, identifier);
    // A missing view, a view without a layout and one with a layout of another kind all end in the
    // same failure.
    auto* layout = view ? qobject_cast<QBoxLayout*>(view->layout()) : nullptr;
    if (!layout) fail(failure);
    return layout;
}

bool isVertical(const QBoxLayout* stack) {
    // The reversed direction counts too, as only the axis matters to the callers.
    return stack->direction() == QBoxLayout::TopToBottom || stack->direction() == QBoxLayout::BottomToTop;
}

// In the parent's coordinates. Sizes can be compared between any two views, but positions only
// under the same parent; boundsIn serves the other cases.
QRectF frame(const QWidget* view) { return QRectF(view->geometry()); }

// The view's bounds in `other`'s coordinates.
QRectF boundsIn(const QWidget* view, const QWidget* other) {
    // mapTo needs `other` to be an ancestor of the view. A button at x 10 in a box that sits at x
    // 30 of the row gets a left edge of 40.
    return QRectF(QPointF(view->mapTo(other, QPoint(0, 0))), QSizeF(view->size()));
}

// Exposed to assistive technologies: not a decoration, and named.
bool isAccessibilityElement(const QWidget* view) { return !isDecorative(view) && !view->accessibleName().isEmpty(); }

double fractionOf(const QProgressBar* indicator) {
    const int span = indicator->maximum() - indicator->minimum();
    // Works for any range: a bar from 10 to 60 standing at 35 gives 25 / 50 = 0.5. A bar whose
    // ends are equal, as in a busy indicator, gives 0 instead of a division by zero.
    return span > 0 ? double(indicator->value() - indicator->minimum()) / span : 0.0;
}

} // namespace

void requireScreenForWindowChecks() { requireWindowCheckScreen(); }

// Holds a rule that maps modifiers to a direction against a fixed table. Shift alone turns the
// direction round, Alt changes nothing, and Ctrl or Super must give no traversal at all.
void checkTabModifiers(const TabTraversalRule& traversal) {
    using T = WorkbenchTabTraversal;
    struct Case {
        Qt::KeyboardModifiers modifiers;
        std::optional<T> expected;
    };
    // Option is Alt here, Control the Ctrl key and Command the Super (Meta) key.
    const std::array<Case, 6> cases{{
        {Qt::NoModifier, T::forward},
        {Qt::AltModifier, T::forward},
        {Qt::ShiftModifier, T::backward},
        {Qt::ShiftModifier | Qt::AltModifier, T::backward},
        {Qt::ControlModifier, std::nullopt},
        {Qt::MetaModifier, std::nullopt},
    }};
    for (const Case& c : cases) {
        // Optionals are compared whole, so a direction returned for Ctrl fails just as a wrong
        // direction does.
        if (traversal(c.modifiers) != c.expected)
            fail(QStringLiteral("Workbench must honor standard and all-controls Tab traversal"));
    }
}

void checkRouteKeyViewTypes(const std::function<bool(const QWidget*)>& isRouteKeyViewType) {
    // The area is never shown or filled, as only its type is being judged.
    const QScrollArea scrollView;
    if (isRouteKeyViewType(&scrollView))
        fail(QStringLiteral("Workbench route traversal must register document controls, not composite containers"));
}

// Makes a small workbench with three sidebar buttons and three route buttons, moves through it
// with the given loop and compares the focused widget after each move. The window goes back to the
// caller, who decides how long it lives.
std::unique_ptr<WorkbenchWindow> checkWorkbenchKeyLoop(const KeyLoop& loop) {
    auto window = std::make_unique<WorkbenchWindow>();
    window->setWindowTitle(QStringLiteral("Tavo"));
    // The window owns this widget and the widget owns the buttons, so the plain pointers below are
    // good for as long as the window is.
    auto* content = new QWidget(window.get());
    content->setGeometry(0, 0, 500, 300);
    window->resize(500, 300);
    struct Spec {
        const char* title;
        TavoActionButton::Kind kind;
    };
    const std::array<Spec, 6> specs{{
        {"Home", TavoActionButton::Kind::hardware},
        {"Dictation", TavoActionButton::Kind::hardware},
        {"Meetings", TavoActionButton::Kind::hardware},
        {"First", TavoActionButton::Kind::primary},
        {"Second", TavoActionButton::Kind::hardware},
        {"Third", TavoActionButton::Kind::hardware},
    }};
    std::array<QWidget*, 6> buttons{};
    for (std::size_t i = 0; i < specs.size(); ++i) {
        auto* button = new TavoActionButton(QString::fromLatin1(specs[i].title), specs[i].kind, content);
        button->setGeometry(20 + 110 * int(i), 120, 100, 40);
        buttons[i] = button;
    }
    QWidget* home = buttons[0];
    QWidget* dictation = buttons[1];
    QWidget* meetings = buttons[2];
    QWidget* first = buttons[3];
    QWidget* second = buttons[4];
    QWidget* third = buttons[5];
    // Focus only lands on views of a window that is shown; this one never reaches the screen.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    // Home is passed both as a sidebar button and as the origin, the one place where the route's
    // loop passes through the sidebar.
    loop.setBoundary(*window, {home, dictation, meetings}, {first, second, third}, home);

    const QString loopText =
        QStringLiteral("Workbench route-aware key loop must traverse, wrap, and restore its sidebar origin");
    const QString reverseText =
        QStringLiteral("Workbench reverse traversal must enter the route from its sidebar origin");
    const QString arrowsText = QStringLiteral("Workbench sidebar must support standard arrow-key navigation");
    WorkbenchWindow& w = *window;
    const auto expect = [&w](bool handled, QWidget* responder, const QString& failure) {
        // The move must be reported as handled and also have landed. The window's own
        // focusWidget() is asked because it remembers the focused child even while the window
        // isn't active.
        if (!handled || w.focusWidget() != responder) fail(failure);
    };
    const auto forward = [&] { return loop.traverse(w, WorkbenchTabTraversal::forward); };
    const auto backward = [&] { return loop.traverse(w, WorkbenchTabTraversal::backward); };

    // With home as origin, five forward steps give first, second, third, home and first again,
    // which covers entry, the walk and the wrap. One step back from first must then return to
    // home.
    loop.setPendingSidebarOrigin(w, home, true);
    for (QWidget* expected : {first, second, third, home, first})
        expect(forward(), expected, loopText);
    expect(backward(), home, loopText);
    // The origin is set again so the reverse walk starts from the sidebar: it must enter the route
    // at its far end, third, and go on to second.
    loop.setPendingSidebarOrigin(w, home, true);
    expect(backward(), third, reverseText);
    expect(backward(), second, reverseText);
    // The reverse walk left the focus in the route, while arrow keys move from a sidebar button.
    // From home the steps +1, +1 and -1 give dictation, meetings and dictation.
    home->setFocus(Qt::OtherFocusReason);
    expect(loop.navigateSidebar(w, 1), dictation, arrowsText);
    expect(loop.navigateSidebar(w, 1), meetings, arrowsText);
    expect(loop.navigateSidebar(w, -1), dictation, arrowsText);
    return window;
}

MeetingTranscript diagnosticMeetingTranscript() {
    MeetingTranscript meeting;
    meeting.title = QStringLiteral("Diagnostic Meeting");
    meeting.createdAt = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    meeting.duration = 12.0;
    // The segments run from 0 to 5 and from 6 to 12 seconds, so there is a one-second gap and the
    // last one ends with the meeting. Two different speakers give the speaker editor more than one
    // name to work with.
    meeting.segments = {
        MeetingTranscriptSegment(QUuid::createUuid(), 0.0, 5.0, QStringLiteral("You"), QStringLiteral("Opening note.")),
        MeetingTranscriptSegment(QUuid::createUuid(), 6.0, 12.0, QStringLiteral("Speaker 1"),
                                 QStringLiteral("Second note.")),
    };
    return meeting;
}

// Puts the two controllers on pages 2 and 0. Only the second is examined here; the first is left
// on its page for checkModelsLayout at the end of the run.
void checkSettingsGeneral(SettingsWindowController& models, SettingsWindowController& general) {
    const QString failure = QStringLiteral("checkbox labels must use the readable accent text token");
    models.prepareForDiagnostics(2);
    general.prepareForDiagnostics(0);
    QWidget* content = contentOf(general.window(), failure);
    QAbstractButton* launchAtLogin = titled(content, QStringLiteral("Launch Tavo at login"), failure);
    if (contentTint(launchAtLogin) != P::accentText()) fail(failure);
}

// The steps share one window and build on each other, so their order matters. The shortcut button,
// for example, is read and clicked before arming the test hides it, and the column layout comes
// last because it changes the window's width.
void checkCheckupPage(TavoCheckupWindowController& checkup) {
    requireScreenForWindowChecks();
    QWidget* content = contentOf(checkup.window(), QStringLiteral("Tavo Checkup content"));
    layOut(content);
    // Read once, so the guidance before the test and the instruction after arming are compared
    // with the same shortcut.
    const DictationShortcut shortcut = Settings::dictationShortcut();

    // Controls.
    {
        const QString failure = QStringLiteral("Tavo Checkup controls");
        lookup<QComboBox>(content, QStringLiteral("tavo.checkup.microphone"), failure);
        lookup<QWidget>(content, QStringLiteral("tavo.checkup.input-meter"), failure);
        auto* test =
            lookup<TavoActionButton>(content, QStringLiteral("tavo.checkup.readiness.shortcut.action"), failure);
        if (test->title() != QStringLiteral("Test shortcut")) fail(failure);
        const QString guidance =
            stringValue(textField(content, QStringLiteral("tavo.checkup.readiness.shortcut.guidance"), failure));
        // The text must name both the button to click and the shortcut now set, which comes from
        // the settings and is not a fixed key.
        if (!guidance.contains(QStringLiteral("Click Test shortcut")) || !guidance.contains(shortcut.displayString()))
            fail(failure);
        titled(content, QStringLiteral("Try Dictation"), failure);
        titled(content, QStringLiteral("Refresh Checks"), failure);
        textField(content, QStringLiteral("tavo.checkup.readiness"), failure);
        if (textColor(textField(content, QStringLiteral("tavo.checkup.eyebrow"), failure)) != P::accentText())
            fail(failure);
    }

    // The shortcut row keeps its button whole and its texts readable at every width.
    QWidget* guidance = findView(content, QStringLiteral("tavo.checkup.readiness.shortcut.guidance"));
    // Neither pointer is tested for null: the block above has already failed if one of these views
    // is missing.
    QWidget* test = findView(content, QStringLiteral("tavo.checkup.readiness.shortcut.action"));
    {
        const QString failure = QStringLiteral("Tavo Checkup shortcut row geometry");
        QWidget* row = lookup<QWidget>(content, QStringLiteral("tavo.checkup.readiness.shortcut"), failure);
        QWidget* detail = textField(content, QStringLiteral("tavo.checkup.readiness.shortcut.detail"), failure);
        for (const int width : {850, 1000, 1240}) {
            setContentSize(content, width, 700);
            // All three are measured in the row's coordinates, as they may sit in nested
            // containers whose own coordinates can't be compared.
            const QRectF g = boundsIn(guidance, row);
            const QRectF d = boundsIn(detail, row);
            const QRectF a = boundsIn(test, row);
            const QRectF r = QRectF(row->rect());
            // The limits are pixels, with half a pixel of slack at the row's edges. A button with
            // its left edge at 700 and a width of 128 ends at 828, so the row must be at least
            // 827.5 wide.
            const bool holds = g.width() >= 160 && g.height() <= 60 && d.width() >= 80 && d.height() <= 22 &&
                               std::abs(a.width() - 128) <= 1 && a.left() >= -0.5 && a.right() <= r.right() + 0.5 &&
                               a.bottom() <= r.bottom() + 0.5;
            if (!holds)
                fail(QStringLiteral("Tavo Checkup shortcut row must resist compression at width ") + describe(width) +
                     QStringLiteral(" guidance=") + describe(g) + QStringLiteral(" detail=") + describe(d) +
                     QStringLiteral(" action=") + describe(a) + QStringLiteral(" row=") + describe(r));
        }
    }

    // The unresolved row's button starts the test.
    bool tested = false;
    checkup.onTestShortcut = [&tested] { tested = true; };
    // The cast needs no test, as the view was found as a TavoActionButton above. click() does
    // nothing on a disabled button, so this also proves that the button is enabled.
    static_cast<QAbstractButton*>(test)->click();
    // Cleared because the callback refers to a local variable and the controller outlives this
    // function.
    checkup.onTestShortcut = nullptr;
    if (!tested) fail(QStringLiteral("Tavo Checkup shortcut recovery must be actionable from its unresolved row"));

    // Once armed, the row tells the user what to press and the button steps aside.
    checkup.armShortcutTest();
    // isHidden() tells whether the button itself was hidden, whatever the state of its parents, so
    // a hidden container can't be mistaken for it.
    if (!stringValue(guidance).contains(shortcutTestInstruction(Settings::activationMode(), shortcut)) ||
        !test->isHidden())
        fail(QStringLiteral("Tavo Checkup shortcut test must explain the next physical step"));

    // Model progress.
    TavoCheckupSnapshot snapshot;
    // Everything but the model is reported as done, which leaves the download as the one open
    // item.
    snapshot.microphoneAuthorized = snapshot.inputResponding = snapshot.accessibilityAuthorized = true;
    snapshot.shortcutVerified = snapshot.firstDictationCompleted = true;
    snapshot.modelStatus = ModelPreparationStatus::downloading(TranscriptionModelID::whisperBaseEnglish, 0.42);
    checkup.update(snapshot);
    layOut(content);
    auto* progress = lookup<QProgressBar>(content, QStringLiteral("tavo.checkup.model-progress"),
                                          QStringLiteral("Tavo Checkup model download progress"));
    // The bar is judged as a fraction, so it may use any range fine enough to come within 0.001 of
    // 0.42; 0 to 100 standing at 42 does.
    if (progress->isHidden() || std::abs(fractionOf(progress) - 0.42) >= 0.001)
        fail(QStringLiteral("Tavo Checkup model download progress"));
    // Only the model status changes in the reused snapshot, so the bar's disappearance can have no
    // other cause.
    snapshot.modelStatus = ModelPreparationStatus::loading(TranscriptionModelID::whisperBaseEnglish);
    checkup.update(snapshot);
    if (!progress->isHidden()) fail(QStringLiteral("Tavo Checkup must hide download progress while loading"));

    // Practice control.
    auto* practice = lookup<TavoActionButton>(content, QStringLiteral("tavo.checkup.practice"),
                                              QStringLiteral("Tavo Checkup in-card practice control"));
    // While recording, the same button must change its title and stay enabled, since it is then
    // the way to stop. Going back to idle must restore the first title.
    checkup.updateDictationState(DictationState::recording);
    if (practice->title() != QStringLiteral("Stop & Insert") || !practice->isEnabled())
        fail(QStringLiteral("Tavo Checkup must keep Stop & Insert beside the practice field"));
    checkup.updateDictationState(DictationState::idle);
    if (practice->title() != QStringLiteral("Try Dictation") || !practice->isEnabled())
        fail(QStringLiteral("Tavo Checkup practice control must return to Try Dictation"));

    // Action hierarchy: the practice button outranks the footer's Refresh Checks.
    {
        const QString failure = QStringLiteral("Tavo Checkup action hierarchy");
        // The button's title and the model row have changed since the last layout, so the sizes
        // are settled again before they are measured.
        layOut(content);
        const QRectF refresh =
            frame(lookup<TavoActionButton>(content, QStringLiteral("tavo.checkup.footer.refresh"), failure));
        if (std::abs(refresh.width() - 140) > 1 || std::abs(refresh.height() - 36) > 1) fail(failure);
        const QRectF action = frame(lookup<QWidget>(content, QStringLiteral("tavo.checkup.practice"), failure));
        // The order of importance is read from size: Refresh Checks is about 140 by 36, and the
        // practice button must be wider than that and about 40 high.
        if (!(action.width() > refresh.width()) || std::abs(action.height() - 40) > 1) fail(failure);
    }

    // Responsive body.
    QBoxLayout* body =
        stackLayout(content, QStringLiteral("tavo.checkup.body"), QStringLiteral("Tavo Checkup responsive body"));
    // Narrow first, then wide, on the same layout object. This shows that the page turns back, and
    // it needs the page to change the layout's direction instead of replacing the layout.
    setContentSize(content, 700, 650);
    if (!isVertical(body)) fail(QStringLiteral("Tavo Checkup must stack readiness and practice at narrow widths"));
    setContentSize(content, 1000, 650);
    if (isVertical(body)) fail(QStringLiteral("Tavo Checkup must restore two columns when space is available"));
}

void checkFootprintsPage(FootprintsWindowController& footprints) {
    const QString failure = QStringLiteral("Footprints controls");
    // The page isn't laid out here, as only the presence and colours of its controls are examined
    // and no sizes.
    QWidget* content = contentOf(footprints.window(), failure);
    if (contentTint(lookup<QAbstractButton>(content, QStringLiteral("tavo.footprints.enable"), failure)) !=
        P::accentText())
        fail(failure);
    if (textColor(textField(content, QStringLiteral("tavo.footprints.eyebrow"), failure)) != P::accentText())
        fail(failure);
    lookup<QWidget>(content, QStringLiteral("tavo.footprints.summary"), failure);
    titled(content, QStringLiteral("Reset Footprints"), failure);
}

// Examines the page as it is before any meeting exists: the empty state is there, and identify,
// export and copy are all disabled.
void checkMeetingPage(MeetingWindowController& meeting) {
    const QString failure = QStringLiteral("disabled Meeting Hardware button contrast");
    QWidget* content = contentOf(meeting.window(), failure);
    layOut(content);
    // The title is spelled with the single ellipsis character, not with three full stops.
    auto* identify = qobject_cast<TavoActionButton*>(findButton(content, QStringLiteral("Identify Speakers\u2026")));
    if (!identify) fail(failure);
    auto* exportButton = lookup<TavoActionButton>(content, QStringLiteral("tavo.meeting.export"), failure);
    auto* copy = lookup<TavoActionButton>(content, QStringLiteral("tavo.meeting.copy"), failure);
    lookup<TavoEmptyStateView>(content, QStringLiteral("tavo.meeting.empty"), failure);
    if (identify->isEnabled() || exportButton->isEnabled() || copy->isEnabled()) fail(failure);
    const QRectF e = frame(exportButton);
    const QRectF c = frame(copy);
    // Export and copy must match each other and a height of 40 to within half a pixel, so a height
    // of 40.4 passes and 40.5 fails.
    if (std::abs(e.width() - c.width()) >= 0.5 || std::abs(e.height() - c.height()) >= 0.5 ||
        std::abs(e.height() - 40) >= 0.5)
        fail(failure);
    // The disabled button must keep the hardware text colour at an opacity of 0.88. The comparison
    // is exact, so the tint has to match withAlpha's result to the last step.
    if (contentTint(identify) != P::withAlpha(P::hardwareControlText(), 0.88)) fail(failure);
}

void checkFileTranscriptionPage(FileTranscriptionWindowController& page) {
    const QString failure = QStringLiteral("File transcription guided empty state");
    QWidget* content = contentOf(page.window(), failure);
    auto* exportButton = lookup<TavoActionButton>(content, QStringLiteral("tavo.file-transcript.export"), failure);
    lookup<TavoEmptyStateView>(content, QStringLiteral("tavo.file-transcript.empty"), failure);
    // The drop target must have an accessible name and not be marked as decoration, or a screen
    // reader would pass over it.
    if (!isAccessibilityElement(
            lookup<FileDropView>(content, QStringLiteral("tavo.file-transcript.drop-target"), failure)))
        fail(failure);
    lookup<TavoAudioFileStackVisual>(content, QStringLiteral("tavo.file-transcript.file-stack"), failure);
    // No file has been transcribed yet, so there is nothing to export.
    if (exportButton->isEnabled()) fail(failure);
}

void checkHistoryPage(HistoryWindowController& history) {
    QWidget* content = history.window();
    // The line names both frames as the page has them, the zero rectangle for one it lacks.
    const auto failure = [content] {
        // Runs only when a check fails, so the frames are those of that moment. It accepts a
        // missing window, because that case is reported through it as well.
        const auto frameOf = [content](const char* identifier) {
            QWidget* view = content ? findView(content, QString::fromLatin1(identifier)) : nullptr;
            return view ? frame(view) : QRectF();
        };
        return QStringLiteral("History selection-aware actions copy=") + describe(frameOf("tavo.history.copy")) +
               QStringLiteral(" delete=") + describe(frameOf("tavo.history.delete"));
    };
    if (!content) fail(failure());
    layOut(content);
    auto* copy = qobject_cast<TavoActionButton*>(findView(content, QStringLiteral("tavo.history.copy")));
    auto* remove = qobject_cast<TavoActionButton*>(findView(content, QStringLiteral("tavo.history.delete")));
    auto* table = qobject_cast<QTableView*>(findView(content, QStringLiteral("tavo.history.table")));
    if (!copy || !remove ||
        !qobject_cast<TavoDataSurfaceView*>(findView(content, QStringLiteral("tavo.history.table.surface"))) || !table)
        fail(failure());
    // Only the last column follows the width of the table.
    const QHeaderView* columns = table->horizontalHeader();
    // A table without columns gives -1, and the first test below then makes the result false
    // before a column is asked for its mode.
    const int last = columns->count() - 1;
    bool lastColumnOnly =
        last >= 0 && (columns->stretchLastSection() || columns->sectionResizeMode(last) == QHeaderView::Stretch);
    for (int column = 0; column < last; ++column)
        lastColumnOnly = lastColumnOnly && columns->sectionResizeMode(column) != QHeaderView::Stretch;
    // The vertical header's default section size is the height of a row, here 36 pixels.
    if (!lastColumnOnly || std::abs(table->verticalHeader()->defaultSectionSize() - 36) >= 0.5) fail(failure());
    const QRectF c = frame(copy);
    const QRectF d = frame(remove);
    // The two buttons must have the same size and be disabled, as this check selects no row before
    // looking at them.
    if (std::abs(c.width() - d.width()) >= 0.5 || std::abs(c.height() - d.height()) >= 0.5 ||
        std::abs(c.height() - 40) >= 0.5 || copy->isEnabled() || remove->isEnabled())
        fail(failure());
}

void checkDictionaryPage(CustomDictionaryWindowController& dictionary) {
    const QString failure = QStringLiteral("Dictionary validation and empty state");
    QWidget* content = contentOf(dictionary.window(), failure);
    auto* add = lookup<TavoActionButton>(content, QStringLiteral("tavo.dictionary.add"), failure);
    auto* remove = lookup<TavoActionButton>(content, QStringLiteral("tavo.dictionary.delete"), failure);
    lookup<TavoDataSurfaceView>(content, QStringLiteral("tavo.dictionary.table.surface"), failure);
    // Nothing has been typed or selected yet, so neither adding nor deleting may be on offer.
    if (add->isEnabled() || remove->isEnabled()) fail(failure);
}

void checkMeetingSpeakerEditor(MeetingSpeakerEditorWindowController& editor) {
    const QString failure = QStringLiteral("Meeting speaker guided workflow state");
    QWidget* content = contentOf(editor.window(), failure);
    auto* rename = lookup<TavoActionButton>(content, QStringLiteral("tavo.meeting-speakers.rename"), failure);
    auto* assign = lookup<TavoActionButton>(content, QStringLiteral("tavo.meeting-speakers.assign"), failure);
    // The editor has just been opened on its meeting and no choice has been made in it, so both
    // actions must wait.
    if (rename->isEnabled() || assign->isEnabled()) fail(failure);
}

// Defaulted here, where the controllers' headers are included: a unique_ptr needs the complete
// type of what it deletes.
WindowInteractionObjects::WindowInteractionObjects() = default;
WindowInteractionObjects::~WindowInteractionObjects() = default;

// Collects the windows in a fixed order, with the personalization windows between the speaker
// editor and file transcription. The pointers don't own anything and are good only while the
// controllers live.
std::vector<QWidget*> interactiveWindows(const WindowInteractionObjects& objects,
                                         const std::vector<QWidget*>& personalizationWindows) {
    const auto windowOf = [](const auto& controller) -> QWidget* {
        // A controller that hasn't been made adds a null pointer to the list instead of being left
        // out.
        return controller ? controller->window() : nullptr;
    };
    std::vector<QWidget*> windows = {
        windowOf(objects.models),     windowOf(objects.general),       windowOf(objects.checkup),
        windowOf(objects.footprints), windowOf(objects.whatsNew),      windowOf(objects.voiceStudio),
        windowOf(objects.meeting),    windowOf(objects.speakerEditor),
    };
    windows.insert(windows.end(), personalizationWindows.begin(), personalizationWindows.end());
    windows.insert(windows.end(),
                   {windowOf(objects.fileTranscription), windowOf(objects.history), windowOf(objects.dictionary)});
    return windows;
}

void checkWindowInteractions() {
    // Declared first and so destroyed last: the pages stay alive through the shared checks at the
    // end.
    WindowInteractionObjects objects;

    // The workbench's keyboard loop.
    checkTabModifiers(
        [](Qt::KeyboardModifiers modifiers) { return WorkbenchWindow::traversalFor(Qt::Key_Tab, modifiers); });
    checkRouteKeyViewTypes(&WorkbenchWindow::isRouteKeyViewType);
    // The window is kept with the other objects instead of being destroyed as soon as its check is
    // over.
    objects.keyLoopWindow = checkWorkbenchKeyLoop();

    // The meeting the speaker editor opens.
    objects.diagnosticMeeting = diagnosticMeetingTranscript();

    // The pages, each built as the program builds it and examined before any use.
    objects.models = std::make_unique<SettingsWindowController>(SettingsServices{});
    objects.general = std::make_unique<SettingsWindowController>(SettingsServices{});
    checkSettingsGeneral(*objects.models, *objects.general);
    objects.checkup = std::make_unique<TavoCheckupWindowController>(
        std::make_unique<AudioRecorder>(SoundServer::makeCapture()), &VoiceLevelMeter::normalizedLevel);
    checkCheckupPage(*objects.checkup);
    objects.footprints =
        std::make_unique<FootprintsWindowController>(FootprintsStore::shared(), UserDefaults::standard());
    checkFootprintsPage(*objects.footprints);
    objects.meeting = std::make_unique<MeetingWindowController>(soundServerMeetingCapture());
    checkMeetingPage(*objects.meeting);

    // The Personalization review on a correction store of the check's own, then the action rows
    // of pages 2, 3 and 4. Their four windows stay to the end, for the mouse checks.
    const std::unique_ptr<PersonalizationSubjects> personalizationSubjects = checkPersonalizationReview();
    checkPersonalizationActionRows(*personalizationSubjects);
    // These are plain pointers to windows held by the subjects, which therefore stay in scope to
    // the end of the function.
    const std::vector<QWidget*> personalization = personalizationWindows(*personalizationSubjects);

    objects.fileTranscription = std::make_unique<FileTranscriptionWindowController>();
    checkFileTranscriptionPage(*objects.fileTranscription);
    objects.history = std::make_unique<HistoryWindowController>(TranscriptionHistoryStore::shared());
    checkHistoryPage(*objects.history);
    objects.dictionary = std::make_unique<CustomDictionaryWindowController>(CustomDictionaryStore::shared());
    checkDictionaryPage(*objects.dictionary);
    // Relies on the diagnostic meeting having been stored above, as it is dereferenced here.
    objects.speakerEditor = std::make_unique<MeetingSpeakerEditorWindowController>(*objects.diagnosticMeeting);
    checkMeetingSpeakerEditor(*objects.speakerEditor);

    // Every window the user can click in, then what is drawn the same way everywhere.
    objects.whatsNew = std::make_unique<WhatsNewWindowController>();
    objects.voiceStudio = std::make_unique<VoiceStudioWindowController>();
    // Taken only after the last two controllers exist, since one made later would be null in this
    // list and miss the shared checks.
    const std::vector<QWidget*> windows = interactiveWindows(objects, personalization);
    checkNativeMouseTracking(windows);
    checkHitTesting(windows);
    // Uses the first settings window, which checkSettingsGeneral has already put on page 2.
    checkModelsLayout(*objects.models);
    checkCardDepthAndHardwareButtons();
    checkCustomButtonFocusRing();
    checkSelectAllRouting();
}

} // namespace tavo::FeatureDiagnostics
