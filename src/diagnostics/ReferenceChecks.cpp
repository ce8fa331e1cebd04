// Checks against a file the caller supplies: the splash and Voice Studio artwork must be the very
// images delivered, the built-in enrollment passage the very text, and the pages showing them
// must keep their layout.
#include "diagnostics/FeatureDiagnostics.h"
#include "diagnostics/VoiceCheckSubjects.h"

#include "core/TavoError.h"
#include "ui/TavoDecorativeImageView.h"
#include "ui/TavoSurfaces.h"
#include "voice/LocalVoiceSynthesisEngine.h"
#include "workbench/WhatsNewWindowController.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <cmath>

namespace tavo::FeatureDiagnostics {
namespace {

// Lays the window out as it would be shown, without putting it on any screen.
void layOut(QWidget* window) {
    // The attribute has to be set before show(), or the window would appear for real. A window
    // that is already visible is left as it is.
    if (!window->isVisible()) {
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->show();
    }
    // Showing alone can leave layout work queued. The inner layouts and the window's own are
    // activated, then the pending layout requests are delivered for all objects, so that the
    // geometry read afterwards is settled.
    for (QWidget* view : descendants(window)) {
        if (view->layout()) view->layout()->activate();
    }
    if (window->layout()) window->layout()->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The same picture, pixel for pixel, whatever the two images' storage formats.
bool samePicture(const QImage& a, const QImage& b) {
    // QImage compares images of different formats as unequal, so both are brought to one format
    // first. The null test is needed because two null images would otherwise count as the same
    // picture. Sizes are compared before the costlier conversion.
    return !a.isNull() && a.size() == b.size() &&
           a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// `view`'s bounds in `space`'s coordinates.
QRectF frameIn(const QWidget* view, const QWidget* space) {
    // `space` must be `view` itself or one of its ancestors, as mapTo requires. The result is a
    // QRectF, whose right edge is x plus width: a view at x 10 that is 300 wide ends at 310, where
    // QRect would say 309.
    return QRectF(QRect(view->mapTo(space, QPoint(0, 0)), view->size()));
}

// Like isTextView below, this answers false for a null view, because qobject_cast passes null
// through. A lookup that found nothing can go straight in.
bool isTextField(const QWidget* view) {
    return qobject_cast<const QLabel*>(view) || qobject_cast<const QLineEdit*>(view);
}
bool isTextView(const QWidget* view) {
    return qobject_cast<const QTextEdit*>(view) || qobject_cast<const QPlainTextEdit*>(view);
}
// Needs its own null test, since it asks the view for its layout. Horizontal and vertical box
// layouts both count.
bool isStackView(const QWidget* view) { return view && qobject_cast<QBoxLayout*>(view->layout()); }

// A file that is absent or is no image gives a null image, which the callers report as a bad
// reference rather than as wrong artwork.
QImage reference(const QString& path) {
    QImage image;
    return image.load(path) ? image : QImage();
}

} // namespace

// Checks the reference, then the picture, then the layout, each with its own failure name. The
// lines after each test use the pointers without asking again, so they depend on fail() not
// returning.
void checkSplashArtwork(const QString& referencePath, QWidget* window) {
    const QImage delivered = reference(referencePath);
    if (delivered.isNull()) fail(QStringLiteral("splash artwork reference"));

    const auto* artwork =
        qobject_cast<SplashArtworkView*>(findView(window, QStringLiteral("tavo.whats-new.splash-artwork")));
    QWidget* copy = findView(window, QStringLiteral("tavo.whats-new.copy"));
    if (!artwork || !copy || !samePicture(artwork->image(), delivered)) fail(QStringLiteral("splash artwork"));

    layOut(window);
    const QRectF artworkFrame = frameIn(artwork, window);
    // The artwork must be at least 300 wide and end strictly before the copy begins. If it spans 0
    // to 320, copy that starts at 320 fails and copy that starts at 321 passes.
    if (!(artworkFrame.width() >= 300 && artworkFrame.right() < frameIn(copy, window).left()))
        fail(QStringLiteral("splash artwork layout"));
}

void checkSplashArtwork(const QString& referencePath) {
    // This overload supplies the real window. The controller is a local, so the window exists for
    // exactly as long as the check.
    WhatsNewWindowController whatsNew;
    checkSplashArtwork(referencePath, whatsNew.window());
}

void checkVoiceStudioHero(const QString& referencePath, QWidget* window) {
    const QImage delivered = reference(referencePath);
    if (delivered.isNull()) fail(QStringLiteral("voice studio hero reference"));

    QWidget* hero = findView(window, QStringLiteral("tavo.voice.studio-hero"));
    // A view with the right name but another type turns into null here and fails with the artwork
    // check below.
    const auto* artwork =
        qobject_cast<TavoDecorativeImageView*>(findView(window, QStringLiteral("tavo.voice.studio-hero-artwork")));
    QWidget* copy = findView(window, QStringLiteral("tavo.voice.studio-hero-copy"));
    if (!hero || !artwork || !copy || !samePicture(artwork->image().toImage(), delivered))
        fail(QStringLiteral("voice studio hero artwork"));

    layOut(window);
    const QRectF heroFrame = frameIn(hero, window);
    const QRectF artworkFrame = frameIn(artwork, window);
    const QRectF copyFrame = frameIn(copy, window);
    // The ratio is taken from the delivered image, not from the view: 2000 × 800 gives 2.5 and
    // passes, 1800 × 800 gives 2.25 and fails. Dividing as double keeps the fraction. The copy
    // must stay within the left half of the hero, so in a hero spanning 0 to 1000 it may reach 500
    // at most.
    const bool holds = heroFrame.width() >= 1000 && heroFrame.height() >= 225 &&
                       double(delivered.width()) / delivered.height() >= 2.5 && artworkFrame.width() >= 610 &&
                       artworkFrame.height() >= 225 && copyFrame.left() >= heroFrame.left() &&
                       copyFrame.right() <= heroFrame.center().x();
    if (!holds) fail(QStringLiteral("voice studio hero layout"));
}

void checkVoiceStudioHero(const QString& referencePath) {
    VoiceStudioWindowController page;
    checkVoiceStudioHero(referencePath, page.window());
}

// The passage, the sectioning and the window all come from the caller, so each can be swapped for
// a broken one. The text checks come first, then the presence of the controls, then their
// geometry.
void checkVoiceEnrollment(const QString& fullScriptReferencePath, const QString& fullScript, const Sectioning& sections,
                          QWidget* window) {
    QFile file(fullScriptReferencePath);
    // An unreadable reference is reported with its path and the system's reason, so it is not
    // confused with a passage that differs.
    if (!file.open(QIODevice::ReadOnly))
        throw TavoError(QStringLiteral("Tavo could not read %1: %2.").arg(fullScriptReferencePath, file.errorString()));
    QString passage = QString::fromUtf8(file.readAll());
    // Only line breaks around the passage are forgiven; a stray space is a different passage.
    const auto isNewline = [](QChar c) {
        return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x0B) || c == QChar(0x0C) ||
               c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029);
    };
    // Trims the end, then the front. "\nText \r\n" becomes "Text " with its space kept, so it does
    // not match "Text". The empty test stops both loops on a file holding nothing but line breaks.
    while (!passage.isEmpty() && isNewline(passage.back()))
        passage.chop(1);
    while (!passage.isEmpty() && isNewline(passage.front()))
        passage.remove(0, 1);
    if (passage != fullScript) fail(QStringLiteral("full voice enrollment script"));

    // The first text is 57 × 16 = 912 characters: long, but under the limit of 1200, so it must
    // stay in one section. The second is 59 × 50 = 2950 characters, so it has to be split.
    const QString natural = QStringLiteral("A natural sentence should remain in one continuous take. ").repeated(16);
    const QString longer = QStringLiteral("A much longer script still needs safe processing sections. ").repeated(50);
    if (!(natural.size() > 800 && sections(natural, 1200).size() == 1 && sections(longer, 1200).size() >= 2))
        fail(QStringLiteral("voice generation section continuity"));

    QAbstractButton* remove = findButton(window, QStringLiteral("Delete Voice"));
    const auto* consent = qobject_cast<QAbstractButton*>(findView(window, QStringLiteral("tavo.voice.consent")));
    // A missing checkbox gives an empty title here, and the `consent` test further down then fails
    // the check.
    const QString consentTitle = consent ? consent->text() : QString();
    // One flag gathers all the structural conditions, so any of them failing gives the same
    // message. Once it is false, the later lookups are skipped.
    bool interface = isStackView(findView(window, QStringLiteral("tavo.voice.workflow")));
    for (const char* step : {"record", "engine", "create", "output"})
        interface = interface && findView(window, QStringLiteral("tavo.voice.workflow.") + QLatin1String(step));
    // The enrollment-mode control must be absent, unlike the others. `consent && remove` has to
    // stand before the border is read, because that read uses the pointer. The title must avoid
    // the word "consent", although the object's name contains it, and must include both phrases in
    // any letter case.
    interface = interface && findView(window, QStringLiteral("tavo.voice.engine-card")) &&
                !findView(window, QStringLiteral("tavo.voice.enrollment-mode")) &&
                isTextField(findView(window, QStringLiteral("tavo.voice.enrollment-explanation"))) &&
                isTextView(findView(window, QStringLiteral("tavo.voice.enrollment-script"))) &&
                qobject_cast<TavoInsetPanelView*>(findView(window, QStringLiteral("tavo.voice.enrollment-panel"))) &&
                consent && remove && remove->property("borderWidth").toDouble() == 1.0 &&
                !consentTitle.contains(QStringLiteral("consent"), Qt::CaseInsensitive) &&
                consentTitle.contains(QStringLiteral("my own voice"), Qt::CaseInsensitive) &&
                consentTitle.contains(QStringLiteral("private on this computer"), Qt::CaseInsensitive);
    if (!interface) fail(QStringLiteral("voice enrollment mode interface"));

    layOut(window);
    // The four steps are known to exist from the check above; this pass looks inside each one, and
    // needs the layout to have been settled first.
    for (const char* name : {"record", "engine", "create", "output"}) {
        const QString identifier = QStringLiteral("tavo.voice.workflow.") + QLatin1String(name);
        QWidget* step = findView(window, identifier);
        QWidget* badge = findView(step, identifier + QStringLiteral(".badge"));
        QWidget* copy = findView(step, identifier + QStringLiteral(".copy"));
        QWidget* glyph = findView(badge, QStringLiteral("tavo.voice.workflow.badge.glyph"));
        if (!badge || !copy || !glyph) fail(QStringLiteral("Voice Studio workflow step structure"));
        // Badge and copy are measured in the step's coordinates and the glyph in the badge's, so
        // each difference below compares values from the same coordinate system.
        const QRectF badgeFrame = frameIn(badge, step);
        const QRectF copyFrame = frameIn(copy, step);
        const QRectF glyphFrame = frameIn(glyph, badge);
        const QRectF badgeBounds(badge->rect());
        // Each entry is a distance from the ideal and must stay under one pixel. Sizes are whole
        // numbers, so the badge must be exactly 22 × 22. Centres may fall on halves: a badge at y
        // 5 has its centre at 16, and copy at y 4 with height 25 has it at 16.5, which still
        // passes.
        const double differences[] = {badgeBounds.width() - 22,
                                      badgeBounds.height() - 22,
                                      badgeFrame.center().y() - copyFrame.center().y(),
                                      badgeFrame.center().y() - QRectF(step->rect()).center().y(),
                                      glyphFrame.center().x() - badgeBounds.center().x(),
                                      glyphFrame.center().y() - badgeBounds.center().y()};
        for (double difference : differences) {
            if (!(std::abs(difference) < 1))
                fail(QStringLiteral("Voice Studio workflow badges and copy must share a centered alignment"));
        }
    }
}

void checkVoiceEnrollment(const QString& fullScriptReferencePath) {
    // Runs the same check on the real page, the built-in passage and the engine's own chunk
    // function. The page is a local and must outlive the call, which works on its window.
    VoiceStudioWindowController page;
    checkVoiceEnrollment(fullScriptReferencePath, VoiceProfileStore::fullEnrollmentScript(),
                         &LocalVoiceSynthesisEngine::chunk, page.window());
}

} // namespace tavo::FeatureDiagnostics
