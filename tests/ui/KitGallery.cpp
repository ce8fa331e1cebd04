// Renders every view of the interface kit in each of its states to PNG files (one per group)
// under TAVO_GALLERY_DIR, so a person can look at spacing, clipping and contrast.
#include "support/LayoutCheck.h"
#include "ui/BundleResources.h"
#include "ui/CorvantleTechnologiesProductFooterView.h"
#include "ui/KitTestSupport.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoCardView.h"
#include "ui/TavoDataSurfaces.h"
#include "ui/TavoFocusableSegmentedControl.h"
#include "ui/TavoFont.h"
#include "ui/TavoInfoButton.h"
#include "ui/TavoInstruments.h"
#include "ui/TavoKineticVisuals.h"
#include "ui/TavoLabel.h"
#include "ui/TavoMotion.h"
#include "ui/TavoNavButton.h"
#include "ui/TavoPalette.h"
#include "ui/TavoScrollView.h"
#include "ui/TavoSurfaces.h"
#include "ui/TavoSymbol.h"
#include "ui/TavoVoiceStateVisual.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleFactory>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

using namespace tavo;
namespace P = TavoPalette;

namespace {

// The gallery draws on the application's dark look, as the program does.
class DarkLook : public ::testing::Environment {
public:
    // Google Test runs this once before the first test of the whole program, so the look applies
    // to tests in other files too. If Qt can't create the Fusion style the current one stays, and
    // setStyle() takes ownership of the new one.
    void SetUp() override {
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
        QApplication::setPalette(TavoPalette::applicationPalette());
        QApplication::setFont(TavoFont::system(13));
    }
};
// Registers during static initialisation, because environments have to be known before the tests
// are run. No QApplication exists yet at that point, so the Qt calls belong in SetUp() and not in
// a constructor. Google Test owns and deletes the object.
const auto* const darkLook = ::testing::AddGlobalTestEnvironment(new DarkLook);

// An unset or empty variable leads to a `tavo-gallery` folder in the temporary directory. mkpath()
// also creates missing parents and accepts a folder that exists. Its result isn't looked at here:
// a folder that can't be written shows up when a picture is saved.
QString galleryDir() {
    QString dir = qEnvironmentVariable("TAVO_GALLERY_DIR");
    if (dir.isEmpty()) dir = QDir::temp().filePath(QStringLiteral("tavo-gallery"));
    QDir().mkpath(dir);
    return dir;
}

// Checks the shown stage's layout at its least size, a large one and its own size.
void check(QWidget& stage, const QString& name, const test::LayoutCheckSteps& steps = {}) {
    // The stage has to be shown before this is called. `steps` lets a caller act after each size
    // has been checked, which is how save() takes its pictures; with the default nothing extra is
    // done.
    test::expectSoundLayoutAtSizes(stage, name, test::checkedSizesOf(stage), steps);
}

// Shows `stage` off screen at `size`, checks its layout at each size and writes each to
// `name`.png (the least and the large one with a suffix).
void save(QWidget& stage, const QString& name, QSize size = {}) {
    // A default QSize is invalid (-1 x -1), so a caller that passes none keeps the stage's own
    // size.
    if (size.isValid()) stage.resize(size);
    stage.setAttribute(Qt::WA_DontShowOnScreen);
    stage.show();
    // Lets pending layout and polish events run, so that the first measurement sees the widgets
    // where they will be.
    QCoreApplication::processEvents();
    test::LayoutCheckSteps steps;
    // Called with the name of the size just checked, while the stage still has that size.
    // "default" gives `surfaces.png` for a stage named surfaces, and another name is added after a
    // hyphen.
    steps.afterCheck = [&](const QString& at) {
        const QString file = at == QLatin1String("default") ? name : name + QLatin1Char('-') + at;
        const QString path = QDir(galleryDir()).filePath(file + QStringLiteral(".png"));
        // Inside a lambda ASSERT_TRUE leaves the lambda and not the test, so a picture that can't
        // be written is reported and the remaining sizes are still tried.
        ASSERT_TRUE(stage.grab().save(path)) << path.toStdString();
    };
    check(stage, name, steps);
}

// Returned without a parent. The caller must add it to a layout on a stage, which then owns it.
TavoLabel* caption(const QString& text) {
    auto* label = new TavoLabel(text, TavoLabel::Mode::singleLine);
    label->setFont(TavoFont::system(10, QFont::Bold));
    label->setTextColor(P::accentText());
    return label;
}

// The common background and grid of most tests here. Widgets added to the grid become children of
// the stage, so the tests create them with `new` and the stage, a local variable, deletes them all
// at the end.
class Stage : public TavoBackdropView {
public:
    Stage() {
        grid = new QGridLayout(this);
        grid->setContentsMargins(24, 24, 24, 24);
        grid->setHorizontalSpacing(18);
        grid->setVerticalSpacing(14);
    }
    // Set in the constructor and owned by the stage as its layout, so it is valid for as long as
    // the stage is and must not be deleted separately.
    QGridLayout* grid;
};

// Lays out the button kinds by state, then builds one picture from several grabs. Only one widget
// can hold the focus at a time, so each focused control is grabbed in turn and its patch is
// painted over a first picture of the whole stage.
TEST(KitGallery, Buttons) {
    Stage stage;
    using Kind = TavoActionButton::Kind;
    const std::pair<Kind, QString> kinds[] = {{Kind::primary, QStringLiteral("primary")},
                                              {Kind::secondary, QStringLiteral("secondary")},
                                              {Kind::hardware, QStringLiteral("hardware")},
                                              {Kind::quiet, QStringLiteral("quiet")},
                                              {Kind::danger, QStringLiteral("danger")}};
    const QString states[] = {QStringLiteral("ENABLED"), QStringLiteral("DISABLED"), QStringLiteral("KEYBOARD FOCUS"),
                              QStringLiteral("LONG TITLE")};
    // Column 0 is left for the names of the kinds, so the state in entry 0 heads column 1. Row 0
    // is likewise taken by these headings.
    for (int c = 0; c < 4; ++c)
        stage.grid->addWidget(caption(states[c]), 0, c + 1);
    std::vector<TavoActionButton*> focused;
    for (int r = 0; r < 5; ++r) {
        stage.grid->addWidget(caption(kinds[r].second.toUpper()), r + 1, 0);
        auto* enabled = new TavoActionButton(QStringLiteral("Start Dictation"), kinds[r].first);
        auto* disabled = new TavoActionButton(QStringLiteral("Start Dictation"), kinds[r].first);
        disabled->setEnabled(false);
        auto* ring = new TavoActionButton(QStringLiteral("Start Dictation"), kinds[r].first);
        // Remembered so that the focus can be moved through these five after the stage is shown.
        focused.push_back(ring);
        auto* longTitle =
            new TavoActionButton(QStringLiteral("Download and prepare the multilingual model"), kinds[r].first);
        // Narrower than the title needs, so the picture shows how each kind copes with a title
        // that doesn't fit.
        longTitle->setMaximumWidth(190);
        stage.grid->addWidget(enabled, r + 1, 1);
        stage.grid->addWidget(disabled, r + 1, 2);
        stage.grid->addWidget(ring, r + 1, 3);
        stage.grid->addWidget(longTitle, r + 1, 4);
    }
    auto* info =
        new TavoInfoButton(QStringLiteral("Zero-wait chaining"),
                           QStringLiteral("Start the next dictation while the last one is still being transcribed."));
    stage.grid->addWidget(caption(QStringLiteral("INFO")), 6, 0);
    stage.grid->addWidget(info, 6, 1, Qt::AlignLeft);
    auto* segments = new TavoFocusableSegmentedControl;
    segments->setSegments({QStringLiteral("General"), QStringLiteral("Dictation"), QStringLiteral("Intelligence"),
                           QStringLiteral("Privacy")});
    segments->setSelectedSegment(1);
    auto* segmentsFocused = new TavoFocusableSegmentedControl;
    segmentsFocused->setSegments({QStringLiteral("Live"), QStringLiteral("Settings")});
    segmentsFocused->setSelectedSegment(0);
    stage.grid->addWidget(caption(QStringLiteral("SEGMENTS")), 7, 0);
    stage.grid->addWidget(segments, 7, 1, 1, 2, Qt::AlignLeft);
    stage.grid->addWidget(segmentsFocused, 7, 3, Qt::AlignLeft);
    stage.resize(900, 480);
    stage.setAttribute(Qt::WA_DontShowOnScreen);
    stage.show();
    // The layout is checked without save(), since the picture of this stage is put together by
    // hand below.
    check(stage, QStringLiteral("buttons"));
    // Needed before any focusing: a widget in an inactive window doesn't really receive the focus,
    // and no focus ring would be drawn.
    QApplication::setActiveWindow(&stage);
    // Each "keyboard focus" button is shot while it holds the focus it got from Tab.
    QCoreApplication::processEvents();
    // The base picture. The patches below replace just the rectangles of the focused controls, and
    // everything else stays as it was grabbed here.
    QPixmap shot = stage.grab();
    {
        // The inner block ends the painter before the pixmap is saved, so all drawing is finished
        // by then.
        QPainter painter(&shot);
        for (TavoActionButton* button : focused) {
            test::focusByTab(button);
            QCoreApplication::processEvents();
            // The same rectangle, in the stage's coordinates, is used to grab and to paint, so
            // each patch lands exactly where its button already is.
            const QRect area(button->mapTo(&stage, QPoint(0, 0)), button->size());
            painter.drawPixmap(area.topLeft(), stage.grab(area));
        }
        // Takes the focus off the last ring button first, so that the info button then gains it by
        // Tab from another control.
        segmentsFocused->setFocus(Qt::MouseFocusReason);
        test::focusByTab(info);
        QCoreApplication::processEvents();
        const QRect infoArea(info->mapTo(&stage, QPoint(0, 0)), info->size());
        painter.drawPixmap(infoArea.topLeft(), stage.grab(infoArea));
        // Unlike the buttons, the segmented control is shot with focus given for the mouse reason,
        // so the picture shows how it looks when it wasn't reached by Tab.
        segmentsFocused->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        const QRect segmentsArea(segmentsFocused->mapTo(&stage, QPoint(0, 0)), segmentsFocused->size());
        painter.drawPixmap(segmentsArea.topLeft(), stage.grab(segmentsArea));
    }
    ASSERT_TRUE(shot.save(QDir(galleryDir()).filePath(QStringLiteral("buttons.png"))));

    // Done after the main picture is saved, so the open popover can't affect it. The popover is
    // grabbed as a widget of its own and goes to a separate file.
    info->click();
    QCoreApplication::processEvents();
    // Fatal, because the popover pointer is used on the next lines.
    ASSERT_TRUE(info->infoPopover());
    ASSERT_TRUE(info->infoPopover()->grab().save(QDir(galleryDir()).filePath(QStringLiteral("info-popover.png"))));
    info->infoPopover()->close();
}

TEST(KitGallery, Navigation) {
    TavoSidebarView stage;
    auto* column = new QVBoxLayout(&stage);
    column->setContentsMargins(12, 16, 12, 16);
    column->setSpacing(4);
    // The last title is wider than the 216 pixels that are left of the 240 after the two margins
    // of 12, so the picture shows how a row deals with a title that doesn't fit.
    const std::pair<QString, QString> pages[] = {
        {QStringLiteral("General"), QStringLiteral("slider.horizontal.3")},
        {QStringLiteral("Dictation"), QStringLiteral("waveform")},
        {QStringLiteral("Models"), QStringLiteral("cpu")},
        {QStringLiteral("Intelligence"), QStringLiteral("sparkles")},
        {QStringLiteral("Privacy and a title that is far too long"), QStringLiteral("lock.shield")}};
    std::vector<TavoNavButton*> rows;
    for (const auto& [title, symbol] : pages) {
        auto* row = new TavoNavButton(title, symbol);
        rows.push_back(row);
        column->addWidget(row);
    }
    // Takes up the spare height below the rows. Without it the layout would spread them over the
    // whole column.
    column->addStretch();
    rows[1]->setSelectedPage(true);
    stage.resize(240, 260);
    stage.setAttribute(Qt::WA_DontShowOnScreen);
    stage.show();
    check(stage, QStringLiteral("navigation"));
    QApplication::setActiveWindow(&stage);
    // Focus goes to row 3 while row 1 is the selected page, so the first picture shows the two
    // marks apart. The second picture moves the focus to row 1 and shows them together.
    test::focusByTab(rows[3]);
    QCoreApplication::processEvents();
    ASSERT_TRUE(stage.grab().save(QDir(galleryDir()).filePath(QStringLiteral("navigation.png"))));
    test::focusByTab(rows[1]);
    QCoreApplication::processEvents();
    ASSERT_TRUE(stage.grab().save(QDir(galleryDir()).filePath(QStringLiteral("navigation-selected-focused.png"))));
}

TEST(KitGallery, Surfaces) {
    Stage stage;
    // `configure` is `auto` because each lambda passed in has a type of its own. It is applied
    // before the card gets its label, and the finished card has no parent until the grid takes it.
    const auto card = [](const QString& text, auto configure) {
        auto* view = new TavoCardView;
        configure(*view);
        view->setMinimumSize(180, 90);
        auto* layout = new QVBoxLayout(view);
        auto* label = new TavoLabel(text);
        label->setFont(TavoFont::system(12.5, QFont::DemiBold));
        label->setTextColor(P::primaryText());
        layout->addWidget(label);
        return view;
    };
    // An empty configuration gives the card's default look, against which the other cards can be
    // compared.
    stage.grid->addWidget(card(QStringLiteral("Card"), [](TavoCardView&) {}), 0, 0);
    stage.grid->addWidget(card(QStringLiteral("Selected"), [](TavoCardView& c) { c.setSelected(true); }), 0, 1);
    stage.grid->addWidget(card(QStringLiteral("Selected, no fill"),
                               [](TavoCardView& c) {
                                   // Selected like the card before it but with the fill turned
                                   // off, so the two side by side show what the fill adds.
                                   c.setUsesSelectionFill(false);
                                   c.setSelected(true);
                               }),
                          0, 2);
    stage.grid->addWidget(card(QStringLiteral("Hardware depth"), [](TavoCardView& c) { c.setUsesHardwareDepth(true); }),
                          1, 0);
    stage.grid->addWidget(card(QStringLiteral("Hardware, radius 1"),
                               [](TavoCardView& c) {
                                   c.setUsesHardwareDepth(true);
                                   c.setCardCornerRadius(1);
                               }),
                          1, 1);
    auto* inset = new TavoInsetPanelView;
    inset->setMinimumSize(180, 90);
    stage.grid->addWidget(inset, 1, 2);
    // Fourteen lines need far more than the minimum height of 120, so this view has something to
    // scroll. The second one, `bare`, has no document and no background of its own.
    auto* scroll = new TavoScrollView;
    auto* document = new TavoFlippedView;
    auto* lines = new QVBoxLayout(document);
    for (int i = 0; i < 14; ++i) {
        auto* line = new TavoLabel(QStringLiteral("Scrolling line %1").arg(i + 1), TavoLabel::Mode::singleLine);
        line->setTextColor(P::secondaryText());
        lines->addWidget(line);
    }
    scroll->setWidget(document);
    scroll->setMinimumSize(180, 120);
    stage.grid->addWidget(scroll, 2, 0);
    auto* bare = new TavoScrollView;
    bare->setFillsBackground(false);
    bare->setMinimumSize(180, 120);
    stage.grid->addWidget(bare, 2, 1);
    // The 660 x 420 given here is the stage's own size. The least and the large size are worked
    // out by the layout check and saved under suffixed names.
    save(stage, QStringLiteral("surfaces"), {660, 420});
}

// Puts a filled table next to an empty one inside the same kind of surface, with guided steps,
// field groups and a single table cell below. Several texts are longer than their space on
// purpose, to show where each view wraps or cuts.
TEST(KitGallery, DataSurfacesAndSteps) {
    Stage stage;
    auto* table = new QTableView;
    table->setObjectName(QStringLiteral("tavo.history.table"));
    // The table is the model's parent, so the model is freed with it. setModel() alone wouldn't
    // take ownership. It starts with no rows and two columns.
    auto* model = new QStandardItemModel(0, 2, table);
    model->setHorizontalHeaderLabels({QStringLiteral("Text"), QStringLiteral("Model")});
    const QStringList texts = {QStringLiteral("Meet at noon by the river and bring the printed agenda for everyone"),
                               QStringLiteral("Short one"), QStringLiteral("Third dictation of the morning")};
    // appendRow() hands the new items over to the model.
    for (const QString& text : texts)
        model->appendRow({new QStandardItem(text), new QStandardItem(QStringLiteral("Parakeet TDT v2 — English"))});
    table->setModel(model);
    TavoTableRowView::install(table);
    // The first column is fixed at 230 below and the last one takes whatever width remains, so the
    // table has no unused strip at its right side.
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(0, 230);
    auto* surface = new TavoDataSurfaceView(
        table, QStringLiteral("clock.arrow.circlepath"), QStringLiteral("No local history yet"),
        QStringLiteral(
            "When text-only history is enabled, completed dictations appear here. Microphone audio is never stored."));
    surface->setEmpty(false);
    surface->setMinimumSize(420, 170);
    // Selecting needs the model's rows to be there already. It brings the selected row's look into
    // the picture beside the plain rows.
    table->selectRow(0);
    auto* emptyTable = new QTableView;
    emptyTable->setObjectName(QStringLiteral("tavo.dictionary.table"));
    auto* empty = new TavoDataSurfaceView(
        emptyTable, QStringLiteral("text.book.closed"), QStringLiteral("No dictionary entries"),
        QStringLiteral("Add a spelling that Tavo should always use. This detail is deliberately long so that it must "
                       "be cut after three lines of text in the empty state, which keeps the message tidy."));
    // This table never gets a model. The surface is told that it is empty, and the message is
    // shown because of that call.
    empty->setEmpty(true);
    empty->setMinimumSize(420, 170);
    stage.grid->addWidget(surface, 0, 0);
    stage.grid->addWidget(empty, 0, 1);
    auto* stepOne =
        new TavoGuidedStepView(1, QStringLiteral("Choose who spoke"),
                               QStringLiteral("Pick a speaker label from the transcript to rename it everywhere."));
    // The second step also carries a control, while the first has text alone, so both forms appear
    // in one row.
    auto* stepTwo = new TavoGuidedStepView(
        2, QStringLiteral("Name the speaker"), QStringLiteral("Type the person's name and apply it."),
        new TavoActionButton(QStringLiteral("Apply Name"), TavoActionButton::Kind::secondary));
    stepOne->setMinimumWidth(400);
    stage.grid->addWidget(stepOne, 1, 0);
    stage.grid->addWidget(stepTwo, 1, 1);
    auto* field = new QLineEdit(QStringLiteral("Weekly planning"));
    auto* popup = new QComboBox;
    popup->addItems({QStringLiteral("Markdown"), QStringLiteral("Plain text")});
    // An empty explanation here and a very long one in the next group show the field group with
    // and without that text.
    stage.grid->addWidget(tavoFieldGroup(QStringLiteral("Meeting title"), QString(), field), 2, 0);
    stage.grid->addWidget(
        tavoFieldGroup(QStringLiteral("Export format"),
                       QStringLiteral("The brief and the transcript are written in this format; a long explanation "
                                      "wraps onto two lines at most and is cut after that."),
                       popup),
        2, 1);
    // Fixed at 200 x 34 so that the cell can't grow to fit its text and has to shorten it.
    auto* cell = new TavoTableCellView(QStringLiteral("A cell whose value is far too long for its column"),
                                       TavoFont::system(12.5), P::primaryText());
    cell->setFixedSize(200, 34);
    stage.grid->addWidget(cell, 3, 0);
    save(stage, QStringLiteral("data-surfaces"), {920, 620});
}

TEST(KitGallery, Instruments) {
    Stage stage;
    auto* dial = new TavoHardwareDialView;
    dial->setFixedSize(42, 42);
    auto* lit = new TavoHardwareDialView;
    lit->setFixedSize(42, 42);
    lit->setActive(true);
    auto* meter = new TavoAnalogMeterView;
    meter->setFixedSize(100, 34);
    auto* portrait = new TavoCircularPortraitView;
    portrait->setFixedSize(64, 64);
    // The lookup returns no image just while `bare` is being constructed, so the portrait must
    // fetch its artwork in its constructor for this to work. The portrait before it has the real
    // picture, and removing the lookup at once keeps it from later widgets.
    BundleResources::setLookup([](const QString&, const QString&) { return QImage(); });
    auto* bare = new TavoCircularPortraitView;
    BundleResources::setLookup({});
    bare->setFixedSize(64, 64);
    stage.grid->addWidget(caption(QStringLiteral("DIAL")), 0, 0);
    stage.grid->addWidget(dial, 1, 0);
    stage.grid->addWidget(caption(QStringLiteral("ACTIVE")), 0, 1);
    stage.grid->addWidget(lit, 1, 1);
    stage.grid->addWidget(caption(QStringLiteral("METER")), 0, 2);
    stage.grid->addWidget(meter, 1, 2);
    stage.grid->addWidget(caption(QStringLiteral("PORTRAIT")), 0, 3);
    stage.grid->addWidget(portrait, 1, 3);
    stage.grid->addWidget(caption(QStringLiteral("NO ARTWORK")), 0, 4);
    stage.grid->addWidget(bare, 1, 4);
    const std::pair<TavoCapabilityVisualKind, QString> kinds[] = {
        {TavoCapabilityVisualKind::dictation, QStringLiteral("DICTATION")},
        {TavoCapabilityVisualKind::meeting, QStringLiteral("MEETING")},
        {TavoCapabilityVisualKind::audioFile, QStringLiteral("AUDIO FILE")},
        {TavoCapabilityVisualKind::voiceStudio, QStringLiteral("VOICE")}};
    // Each kind takes one column, with its caption in row 2 and its glyph in row 3. The loop's 4
    // has to match the length of `kinds`.
    for (int i = 0; i < 4; ++i) {
        stage.grid->addWidget(caption(kinds[i].second), 2, i);
        stage.grid->addWidget(new TavoCapabilityGlyphView(kinds[i].first), 3, i);
    }
    auto* stack = new TavoAudioFileStackVisual;
    stack->setFixedSize(110, 70);
    stage.grid->addWidget(caption(QStringLiteral("FILES")), 4, 0);
    stage.grid->addWidget(stack, 5, 0, 1, 2);
    auto* activity = new TavoActivityIndicatorView;
    activity->startAnimating();
    auto* turned = new TavoActivityIndicatorView;
    turned->startAnimating();
    // Ten steps by hand put this indicator at a later point of its turn than the one beside it, so
    // the picture shows two phases without waiting for real time to pass.
    for (int i = 0; i < 10; ++i)
        turned->tick();
    stage.grid->addWidget(caption(QStringLiteral("ACTIVITY")), 4, 2);
    stage.grid->addWidget(activity, 5, 2);
    stage.grid->addWidget(turned, 5, 3);
    save(stage, QStringLiteral("instruments"), {620, 330});
}

// Builds a separate stage and picture for each state. The state is set before the animation is
// moved on by 17 ticks, so those ticks belong to the state being shown and the result doesn't
// depend on the clock.
TEST(KitGallery, VoiceStateVisual) {
    const std::pair<TavoVoiceVisualState, QString> states[] = {
        {TavoVoiceVisualState::unavailable, QStringLiteral("unavailable")},
        {TavoVoiceVisualState::loading, QStringLiteral("loading")},
        {TavoVoiceVisualState::ready, QStringLiteral("ready")},
        {TavoVoiceVisualState::listening, QStringLiteral("listening")},
        {TavoVoiceVisualState::transcribing, QStringLiteral("transcribing")}};
    for (const auto& [state, name] : states) {
        TavoBackdropView stage;
        auto* layout = new QVBoxLayout(&stage);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* visual = new TavoVoiceStateVisual;
        visual->setVisualState(state);
        // A moment into the animation, so the moving states show their motion.
        for (int i = 0; i < 17; ++i)
            visual->tick();
        layout->addWidget(visual);
        // With no margins the visual fills the whole 300 x 300 stage. The state's name ends the
        // file name, as in `voice-visual-ready.png`.
        save(stage, QStringLiteral("voice-visual-") + name, {300, 300});
    }
}

TEST(KitGallery, Footers) {
    // From wide to narrow, so that the pictures show how the footer rearranges itself as the room
    // shrinks. Each width gets a new stage and footer, so nothing carries over from the one
    // before.
    for (const int width : {900, 700, 500, 250}) {
        TavoBackdropView stage;
        auto* layout = new QVBoxLayout(&stage);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* footer =
            new CorvantleTechnologiesProductFooterView(CorvantleTechnologiesProductFooterView::Placement::about);
        layout->addWidget(footer);
        // The layout has no margins, so the footer's height for this width is also the height the
        // stage needs. A fixed height would clip the footer or leave a gap at some widths.
        save(stage, QStringLiteral("footer-about-%1").arg(width), {width, footer->heightForWidth(width)});
    }
    TavoSidebarView sidebar;
    auto* layout = new QVBoxLayout(&sidebar);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* footer =
        new CorvantleTechnologiesProductFooterView(CorvantleTechnologiesProductFooterView::Placement::sidebar);
    layout->addWidget(footer);
    save(sidebar, QStringLiteral("footer-sidebar"), {236, footer->heightForWidth(236)});
}

TEST(KitGallery, SymbolsAndArtwork) {
    const QStringList names = TavoSymbol::names();
    // Must agree with the list of names in the foundation test. The sheet's height is worked out
    // from the count, but this check makes sure that a symbol added or lost doesn't pass
    // unnoticed.
    ASSERT_EQ(names.size(), 38);
    // Four symbols to a row, rounded up: (38 + 3) / 4 = 10 rows of 44 pixels, plus 30 for the
    // margins, makes a sheet 470 pixels high.
    QImage sheet(760, 30 + ((int(names.size()) + 3) / 4) * 44, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it is filled before anything is drawn on it.
    sheet.fill(P::canvas());
    {
        QPainter painter(&sheet);
        painter.setFont(TavoFont::system(11));
        for (int i = 0; i < int(names.size()); ++i) {
            // Cells run from left to right and then down. Index 5 gives x = 16 + 1 x 186 = 202 and
            // y = 16 + 1 x 44 = 60. The last, index 37, starts at y = 412 and its 30-pixel drawing
            // ends at 442, inside the sheet.
            const int x = 16 + (i % 4) * 186;
            const int y = 16 + (i / 4) * 44;
            // The small drawing is set 6 pixels lower so that its 18 pixels are centred against
            // the 30 of the large one beside it: (30 - 18) / 2 = 6.
            painter.drawImage(QPointF(x, y + 6), TavoSymbol::image(names[i], QSizeF(18, 18), P::secondaryText()));
            painter.drawImage(QPointF(x + 26, y), TavoSymbol::image(names[i], QSizeF(30, 30), P::accentText(), 1));
            painter.setPen(P::tertiaryText());
            painter.drawText(QPointF(x + 64, y + 19), names[i]);
        }
    }
    ASSERT_TRUE(sheet.save(QDir(galleryDir()).filePath(QStringLiteral("symbols.png"))));
    for (const char* name : {"VoiceStudioHero", "SplashArtwork", "ApplicationIcon"}) {
        // Saved at its full stored size, without a stage, so the artwork itself can be looked at.
        const QImage art = BundleResources::image(QString::fromLatin1(name));
        ASSERT_FALSE(art.isNull()) << name;
        ASSERT_TRUE(art.save(QDir(galleryDir()).filePath(QString::fromLatin1(name) + QStringLiteral(".png"))));
    }
    TavoBackdropView stage;
    auto* row = new QHBoxLayout(&stage);
    // The same portrait at three diameters shows how the circular crop holds up when small.
    // Together they take 214 of the stage's 280 pixels, which leaves the rest for margins and
    // spacing.
    for (const int size : {30, 64, 120}) {
        auto* portrait = new TavoCircularPortraitView;
        portrait->setFixedSize(size, size);
        row->addWidget(portrait);
    }
    save(stage, QStringLiteral("portraits"), {280, 150});
}

} // namespace
