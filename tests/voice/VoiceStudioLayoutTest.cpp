// The Voice Studio page laid out at its size: the hero and the workflow rail's geometry, that
// every control can be clicked where it is drawn, and PNG files of its main states to look at.
#include "VoiceStudioPageFixture.h"
#include "ui/TavoDecorativeImageView.h"
#include "ui/TavoFont.h"
#include "ui/TavoPalette.h"
#include "ui/TavoSurfaces.h"
#include "voice/studio/VoiceStudioWorkflowRail.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QStackedLayout>
#include <QTextEdit>

namespace tavo::test {
namespace {

// Adds the application's look and the standalone window's size to the page fixture. Layout follows
// font metrics, so the checks hold only with the font set here.
class VoiceStudioLayoutTest : public VoiceStudioPageTest {
protected:
    void SetUp() override {
        // The base prepares folders, model server and hooks but builds no page. The palette and
        // font are therefore in force before build() creates the first widget.
        VoiceStudioPageTest::SetUp();
        // The look the application sets for all its windows.
        QApplication::setPalette(TavoPalette::applicationPalette());
        QApplication::setFont(TavoFont::system(13));
    }
    // The page as the standalone window shows it.
    void lay() {
        // Must come before show(): the window is then shown and laid out as usual without
        // appearing on the screen.
        page->window()->setAttribute(Qt::WA_DontShowOnScreen);
        page->window()->show();
        page->window()->resize(VoiceStudioWindowController::pageWidth, 930);
        // The content gets its own full height, whatever the window's 930 leaves room for, so that
        // frames and pictures cover the whole page.
        page->contentView()->resize(VoiceStudioWindowController::pageWidth, VoiceStudioWindowController::pageHeight);
        // The first pass delivers the pending resize and layout events, activate() settles what
        // they invalidated, and the second pass brings the new sizes to the children.
        QApplication::processEvents();
        page->contentView()->layout()->activate();
        QApplication::processEvents();
    }
    // Lays the page out even when no picture folder is set, so each state passes through the
    // layout in an ordinary run too.
    void shoot(const QString& name) {
        lay();
        const QString folder = qEnvironmentVariable("TAVO_GALLERY_DIR");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        // A failed assertion leaves only this helper; the calling test is marked as failed but
        // goes on to its next state.
        ASSERT_TRUE(page->contentView()->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
    // Brings widgets with different parents into the content view's coordinates so that they can
    // be compared. The widget must be a descendant of that view.
    QRect frameOf(const QWidget* widget) const {
        return QRect(widget->mapTo(page->contentView(), QPoint(0, 0)), widget->size());
    }
};

TEST_F(VoiceStudioLayoutTest, HeroRailAndClickableControls) {
    build();
    lay();
    QWidget* hero = view<QWidget>("tavo.voice.studio-hero");
    auto* artwork = view<TavoDecorativeImageView>("tavo.voice.studio-hero-artwork");
    QWidget* copy = view<QWidget>("tavo.voice.studio-hero-copy");
    EXPECT_GE(hero->width(), 1000);
    EXPECT_GE(hero->height(), 225);
    EXPECT_GE(artwork->width(), 610);
    EXPECT_GE(artwork->height(), 225);
    EXPECT_FALSE(artwork->image().isNull());
    EXPECT_TRUE(isDecorative(artwork));
    EXPECT_GE(copy->x(), 0);
    // QRect::right() is the last column inside the rectangle: in a hero 1000 wide, copy that
    // starts at 0 may reach column 500.
    EXPECT_LE(copy->geometry().right(), hero->width() / 2);
    EXPECT_EQ(view<QWidget>("tavo.voice.workflow")->height(), 72);
    // Looked up directly because view() records a failure for a missing widget, and here the
    // absence is what is expected.
    EXPECT_EQ(page->contentView()->findChild<QWidget*>(QStringLiteral("tavo.voice.enrollment-mode")), nullptr);
    EXPECT_NE(view<TavoInsetPanelView>("tavo.voice.enrollment-panel"), nullptr);
    EXPECT_NE(view<QTextEdit>("tavo.voice.enrollment-script"), nullptr);
    EXPECT_DOUBLE_EQ(button("tavo.voice.delete")->borderWidth(), 1.0);

    for (const char* part : {"record", "engine", "create", "output"}) {
        SCOPED_TRACE(part);
        const QString base = QStringLiteral("tavo.voice.workflow.") + QLatin1String(part);
        auto* step = page->contentView()->findChild<QWidget*>(base);
        ASSERT_NE(step, nullptr);
        QWidget* badge = step->findChild<QWidget*>(base + QStringLiteral(".badge"));
        QWidget* stepCopy = step->findChild<QWidget*>(base + QStringLiteral(".copy"));
        // The glyphs share one object name across the steps, so the search starts at this step's
        // badge and not at the page.
        auto* glyph = badge->findChild<QLabel*>(QStringLiteral("tavo.voice.workflow.badge.glyph"));
        ASSERT_TRUE(badge && stepCopy && glyph);
        EXPECT_NEAR(badge->width(), 22, 1);
        EXPECT_NEAR(badge->height(), 22, 1);
        // QRect::center() rounds to whole pixels: rows 25 to 46 give 35, not 35.5. One pixel of
        // tolerance absorbs that.
        EXPECT_NEAR(frameOf(badge).center().y(), frameOf(stepCopy).center().y(), 1);
        EXPECT_NEAR(frameOf(badge).center().y(), frameOf(step).center().y(), 1);
        // geometry() is relative to the parent and rect() starts at 0,0, so both sides are in the
        // badge's own coordinates and need no mapping.
        EXPECT_NEAR(glyph->geometry().center().x(), badge->rect().center().x(), 1);
        EXPECT_NEAR(glyph->geometry().center().y(), badge->rect().center().y(), 1);
    }

    // Each visible, enabled control receives a click at its centre: nothing covers it.
    saveVoice();
    installModel();
    // The voice and the model were written to disk after the page was built; presenting it again
    // makes it read them, which opens controls that were locked.
    page->prepareForEmbeddedDisplay(QStringLiteral("Something to read."));
    lay();
    int checked = 0;
    for (QWidget* control : page->contentView()->findChildren<QWidget*>()) {
        // Check boxes count as abstract buttons. Text fields and plain views are left out.
        const bool acts = qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control);
        if (!acts || !control->isVisibleTo(page->contentView()) || !control->isEnabled()) continue;
        const QPoint centre = control->mapTo(page->contentView(), control->rect().center());
        // childAt() returns the deepest visible child, which may be a label inside the button, so
        // a descendant of the control counts as a hit too.
        QWidget* hit = page->contentView()->childAt(centre);
        EXPECT_TRUE(hit == control || control->isAncestorOf(hit)) << control->objectName().toStdString();
        ++checked;
    }
    // Without a minimum, a page on which the loop found no control would pass.
    EXPECT_GE(checked, 6);
}

// Hosted in the workbench the page is as wide as the viewport: at the default window (about
// 980) and at the section's smallest (about 842) every card keeps its controls inside, no text
// is cut, and the page says each instruction once.
TEST_F(VoiceStudioLayoutTest, ThePageFitsTheWorkbenchsViewports) {
    build();
    QWidget* content = page->takeContentForEmbedding();
    const auto frame = [&](const QWidget* widget) {
        return QRect(widget->mapTo(content, QPoint(0, 0)), widget->size());
    };
    for (const int width : {842, 980, VoiceStudioWindowController::pageWidth}) {
        SCOPED_TRACE(width);
        EXPECT_LE(content->minimumSizeHint().width(), width);
        // A new host for each width; it becomes the content's parent, and so its owner, until the
        // end of the pass.
        QWidget host;
        host.setAttribute(Qt::WA_DontShowOnScreen);
        content->setParent(&host);
        content->setGeometry(0, 0, width, VoiceStudioWindowController::pageHeight);
        host.resize(width, VoiceStudioWindowController::pageHeight);
        host.show();
        content->show();
        QApplication::processEvents();
        content->layout()->activate();
        QApplication::processEvents();
        // setGeometry() respects a widget's minimum size, so content that cannot shrink this far
        // would be wider than asked. The measurements below would then describe another width.
        ASSERT_EQ(content->width(), width);
        if (const QString folder = qEnvironmentVariable("TAVO_GALLERY_DIR"); !folder.isEmpty()) {
            QDir().mkpath(folder);
            content->grab().save(folder + QStringLiteral("/hosted-%1.png").arg(width));
        }
        QStringList shown;
        for (QWidget* widget : content->findChildren<QWidget*>()) {
            // Popups such as a combo box's list are children in the object tree but windows on
            // their own; their geometry is not relative to the parent, so the containment check
            // cannot apply.
            if (!widget->isVisibleTo(content) || widget->isWindow()) continue;
            const QWidget* parent = widget->parentWidget();
            // Every view lies inside its parent (the cards inside the page).
            EXPECT_TRUE(QRect(QPoint(0, 0), parent->size()).contains(widget->geometry()))
                << widget->metaObject()->className() << " " << widget->objectName().toStdString() << " at "
                << widget->x() << "," << widget->y() << " " << widget->width() << "×" << widget->height() << " in "
                << parent->objectName().toStdString() << " " << parent->width() << "×" << parent->height();
            // Collects the visible, non-empty label texts of this width for the repetition checks
            // below.
            if (auto* label = qobject_cast<TavoLabel*>(widget)) {
                EXPECT_FALSE(label->isTruncated()) << label->text().toStdString();
                if (!label->text().isEmpty()) shown << label->text();
            }
        }
        EXPECT_FALSE(frame(view<QWidget>("tavo.voice.studio-hero-copy"))
                         .intersects(frame(view<QWidget>("tavo.voice.studio-hero-artwork"))));
        // Cards of the same row do not overlap.
        EXPECT_FALSE(
            frame(view<QWidget>("tavo.voice.voice-card")).intersects(frame(view<QWidget>("tavo.voice.engine-card"))));
        // This compares whole texts, so two labels that share one sentence but differ elsewhere
        // pass. The filter below searches inside the texts for that reason.
        for (const QString& line : shown)
            EXPECT_EQ(shown.count(line), 1) << "said twice: " << line.toStdString();
        EXPECT_EQ(shown.filter(QStringLiteral("Read all three sentences")).size(), 1) << shown.join(u'|').toStdString();
        // One introduction in the voice card.
        int introductions = 0;
        // Each visible label that contains the word adds 1, the others 0. The search is
        // case-sensitive.
        for (const TavoLabel* label : view<QWidget>("tavo.voice.voice-card")->findChildren<TavoLabel*>())
            introductions += label->isVisibleTo(content) && label->text().contains(QStringLiteral("private"));
        EXPECT_EQ(introductions, 1);
        // The host deletes its children when it goes out of scope; taking the content back first
        // keeps it alive for the next width.
        content->setParent(nullptr);
    }
}

// One session photographed step by step. Each state grows out of the one before, so the steps
// cannot be reordered or run singly.
TEST_F(VoiceStudioLayoutTest, MainStatesAsPictures) {
    build();
    shoot(QStringLiteral("01-no-voice"));

    view<QCheckBox>("tavo.voice.consent")->click();
    button("tavo.voice.record")->click();
    // speak() waits for the microphone to run, so the click above needs no wait of its own. Twelve
    // seconds is past the 8 the page asks for.
    microphone.speak(12, 0.08f);
    button("tavo.voice.record")->click();
    shoot(QStringLiteral("02-take-accepted"));

    button("tavo.voice.save")->click();
    shoot(QStringLiteral("03-voice-saved-engine-missing"));

    button("tavo.voice.engine-button")->click();
    shoot(QStringLiteral("04-installing"));
    // The next picture shows a ready page, so the installation has to finish first.
    ASSERT_TRUE(waitUntil([&] { return !page->isInstalling(); }));

    page->prefillEditor(QStringLiteral("Thanks for joining the call today. Here is a short summary of what we decided, "
                                       "and what each of us will do before Friday."));
    page->refreshState();
    shoot(QStringLiteral("05-ready-with-selection"));

    SyntheticVoiceRuntime::Settings slow;
    slow.tokenDelay = std::chrono::milliseconds(30);
    // The page holds the same runtime object, so the change reaches it without a new build. At 30
    // ms a token, generation lasts long enough to be photographed.
    runtime->settings_ = slow;
    button("tavo.voice.generate")->click();
    // The status first speaks of loading and verifying the engine; this prefix appears once
    // synthesis itself has begun.
    ASSERT_TRUE(waitUntil([&] { return text("tavo.voice.generation-status").startsWith(QStringLiteral("Generating")); },
                          std::chrono::seconds(20)));
    shoot(QStringLiteral("06-generating"));
    ASSERT_TRUE(waitUntil([&] { return !page->isGenerating(); }, std::chrono::seconds(60)));
    shoot(QStringLiteral("07-output-playing"));

    // Exactly one voice: saved with the quick passage, so the full mode shows nowhere.
    EXPECT_EQ(page->selectedEnrollmentMode(), VoiceEnrollmentMode::quick);
}

} // namespace
} // namespace tavo::test
