// The listening overlay's previews and its two self-tests. None of them creates the application
// shell: no tray icon, hot keys or model preparation exist in these modes.
#include "diagnostics/OverlayModes.h"

#include "core/ErrorLine.h"
#include "core/ModelPreparationStatus.h"
#include "diagnostics/DiagnosticCommands.h"
#include "diagnostics/DiagnosticDictationController.h"
#include "dictation/HUDPanel.h"
#include "dictation/HeadTruncatingLabel.h"
#include "platform/x11/X11OverlayWindowSystem.h"
#include "ui/DarkAppearance.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <memory>

namespace tavo {

namespace OverlayPreview {

// The envelope in brackets runs from 0.35 to 1, so no sample goes beyond `level` in either
// direction. The carrier repeats about every 20 samples and the envelope about every 85, which
// puts roughly nine swells into one frame. Sample 0 is always 0.
std::vector<float> syntheticFrame(float level) {
    std::vector<float> frame(760);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        const float x = static_cast<float>(i);
        frame[i] = std::sin(0.31F * x) * level * (0.35F + 0.65F * std::abs(std::sin(0.037F * x)));
    }
    return frame;
}

// Builds the whole text anew from the tick count, so equal counts give equal text and no state is
// kept between calls. Zero ticks give an empty string.
QString transcriptAfter(int ticks) {
    QString text;
    for (int tick = 0; tick < ticks; ++tick) {
        if (!text.isEmpty()) text += QLatin1Char(' ');
        // The remainder wraps around the four phrases: five ticks use tick 0 to 4, and tick 4
        // picks phrase 0 again, so the transcript keeps growing by repeating itself.
        text += phrases[static_cast<std::size_t>(tick) % phrases.size()];
    }
    return text;
}

} // namespace OverlayPreview

namespace {

QApplication& application() { return *qobject_cast<QApplication*>(QCoreApplication::instance()); }

// The overlay previews run in the dark look, like the application.
std::unique_ptr<HUDPanel> previewOverlay() {
    // The look goes onto the application before the panel is built, so the panel is created under
    // it.
    Appearance::applyDark(application());
    auto overlay = std::make_unique<HUDPanel>();
    overlay->setWindowSystem(std::make_shared<X11OverlayWindowSystem>());
    return overlay;
}

// Shows the next sample level on every tick, from index 1: the first tick shows 0.28.
int previewLevels(void (HUDPanel::*show)(std::span<const float>, bool)) {
    // Takes the display method as a member pointer, so both level previews share one timer loop.
    // The panel is owned here and stays alive because this function does not return before the
    // loop ends.
    const std::unique_ptr<HUDPanel> overlay = previewOverlay();
    ((*overlay).*show)(OverlayPreview::syntheticFrame(OverlayPreview::levels[0]), true);
    // The timer's handler holds this index and the overlay by reference. That works only because
    // the event loop runs inside this function.
    std::size_t index = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
        // Index 7 wraps to 0, so the eight levels take 8 × 110 = 880 ms before they repeat.
        index = (index + 1) % OverlayPreview::levels.size();
        ((*overlay).*show)(OverlayPreview::syntheticFrame(OverlayPreview::levels[index]), false);
    });
    timer.start(110);
    return QApplication::exec();
}

// Ends a self-test that runs the event loop with a fixed failure sentence of its own.
void failWith(std::FILE* err, const char* sentence) {
    // Asking the loop to exit does not stop the running callback. Callers therefore write `return
    // failWith(...)`; without the return, the later steps would still run and could print the pass
    // line or replace the exit status.
    writeText(err, QString::fromUtf8(sentence) + QLatin1Char('\n'));
    QCoreApplication::exit(1);
}

} // namespace

int runPreviewWaveform(const QStringList&) { return previewLevels(&HUDPanel::showWaveform); }

int runPreviewSignalMeter(const QStringList&) { return previewLevels(&HUDPanel::showSignalMeter); }

int runPreviewFullTranscript(const QStringList&) {
    const std::unique_ptr<HUDPanel> overlay = previewOverlay();
    // Starts without a transcript, the state before anything has been said. The first sentence
    // follows after 900 ms, since the counter is raised before it is used.
    overlay->showListening(std::nullopt);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &timer,
                     [&] { overlay->showListening(OverlayPreview::transcriptAfter(++ticks)); });
    timer.start(900);
    return QApplication::exec();
}

int runPreviewModelPreparation(const QStringList& arguments) {
    const std::unique_ptr<HUDPanel> overlay = previewOverlay();
    constexpr auto model = TranscriptionModelID::whisperBaseEnglish;
    // Only a third argument that is exactly "loading" picks the loading form. With no argument or
    // any other word the overlay shows a download at 42%.
    const bool loading = arguments.size() > 2 && arguments.at(2) == QStringLiteral("loading");
    overlay->showModelPreparation(loading ? ModelPreparationStatus::loading(model)
                                          : ModelPreparationStatus::downloading(model, 0.42));
    return QApplication::exec();
}

// The steps are nested timers, each started only after the step before it passed, so the first
// failure ends the chain. The callbacks use the label pointers by reference, which stay valid
// because this function waits in the event loop. The overlay is the timers' context object, so
// they do not fire once it is gone.
int runOverlaySelfTest(HUDPanel& overlay, std::FILE* out, std::FILE* err) {
    QWidget* window = overlay.window();
    // The parts are looked up by object name and type, so renaming one in the panel makes the test
    // fail here. The loop is not running yet, which is why this failure returns 1 directly instead
    // of going through failWith.
    auto* status = window->findChild<QLabel*>(QStringLiteral("tavo.overlay.status"));
    auto* progress = window->findChild<QProgressBar*>(QStringLiteral("tavo.overlay.progress"));
    auto* transcript = window->findChild<HeadTruncatingLabel*>(QStringLiteral("tavo.overlay.transcript"));
    if (!status || !progress || !transcript) {
        writeText(err, QStringLiteral("Error: Tavo listening display is missing its labels.\n"));
        return 1;
    }
    constexpr auto model = TranscriptionModelID::whisperBaseEnglish;
    overlay.showModelPreparation(ModelPreparationStatus::downloading(model, 0.42));

    // The check waits 350 ms so that the event loop can bring the window up before its visibility
    // is read.
    QTimer::singleShot(350, &overlay, [&, err, out] {
        // Measured against the bar's own range, so the test does not depend on its scale: 42 in 0
        // to 100 and 420 in 0 to 1000 both give 0.42. The tolerance of 0.001 absorbs
        // floating-point error.
        const double fraction =
            static_cast<double>(progress->value() - progress->minimum()) / (progress->maximum() - progress->minimum());
        if (!overlay.isVisibleOnScreen() ||
            status->text() != QStringLiteral("Downloading Whisper Base — English · 42%") || progress->isHidden() ||
            std::abs(fraction - 0.42) > 0.001)
            return failWith(err, "Error: Tavo model download progress is not visible or accurate.");
        overlay.showModelPreparation(ModelPreparationStatus::loading(model));

        // Loading has no known fraction, so here the bar must be gone, where the step before
        // demanded that it be there.
        QTimer::singleShot(350, &overlay, [&, err, out] {
            if (!overlay.isVisibleOnScreen() || status->text() != QStringLiteral("Loading Whisper Base — English…") ||
                !progress->isHidden())
                return failWith(err, "Error: Tavo model loading state is ambiguous.");

            // From here to the hide, the steps follow one another without a wait, because they
            // read the labels' text right after setting it.
            overlay.showListening(std::nullopt);
            if (!transcript->text().contains(QStringLiteral("to stop and insert")))
                return failWith(err, "Error: Tavo listening state does not explain how to finish dictation.");

            overlay.showListening(QStringLiteral("Live transcription window test"));
            if (!overlay.isVisibleOnScreen())
                return failWith(err, "Error: Tavo full transcription window is not visible on any screen.");

            // The text comes to 521 characters, meant to be far wider than the label, so that it
            // has to be shortened. Its first and last sentences are distinct, which lets the check
            // tell which end was cut.
            QString longText = QStringLiteral("Opening words that should leave the visible edge. ");
            for (int i = 0; i < 12; ++i)
                longText += QStringLiteral("Ongoing speech keeps moving forward. ");
            longText += QStringLiteral("These are the newest words.");
            overlay.showListening(longText);
            // Reads what is displayed rather than the full text. It must start with the ellipsis
            // character, must have lost "Opening words" and must end in the newest sentence, so
            // shortening at the tail or in the middle fails.
            const QString shown = transcript->displayedText();
            if (!shown.startsWith(QChar(0x2026)) || shown.contains(QStringLiteral("Opening words")) ||
                !shown.endsWith(QStringLiteral("These are the newest words.")))
                return failWith(err, "Error: Tavo full transcript does not keep the newest speech visible.");

            // A constant frame of 760 samples, the length the previews use. Both level forms are
            // shown before the hide, so the last step hides the overlay from a level display and
            // not from the transcript.
            const std::vector<float> quiet(760, 0.08F);
            overlay.showWaveform(quiet, false);
            overlay.showSignalMeter(quiet, true);
            overlay.hide();
            // Hiding gets 100 ms to take effect before visibility is read again.
            QTimer::singleShot(100, &overlay, [&, err, out] {
                if (overlay.isVisibleOnScreen()) return failWith(err, "Error: Tavo listening display did not hide.");
                writeText(out, QStringLiteral("Tavo listening displays passed: model download, model loading, "
                                              "transcript, voice halo, signal meter, hidden\n"));
                QCoreApplication::exit(0);
            });
        });
    });
    return QApplication::exec();
}

int runTransientMessageSelfTest(DictationController& controller, std::FILE* out, std::FILE* err) {
    // The order matters: the message has to be shown while transcribing and the switch to idle has
    // to come after it, since that switch is what could wrongly take the message down.
    controller.setState(DictationState::transcribing);
    controller.showTransientMessage(QStringLiteral("Copied — return to the original app to paste"));
    // Going idle keeps the message's own deadline.
    controller.setState(DictationState::idle);
    // Checked at once, before the event loop runs, so a message that never appeared is not
    // mistaken for one that was dismissed in time.
    if (!controller.isTransientHUDVisibleForDiagnostics()) {
        writeText(err, QStringLiteral("Error: Tavo paste fallback HUD did not appear.\n"));
        return 1;
    }
    // The dismissal itself needs a running event loop, which starts below. The callback copies the
    // stream pointers and refers to the controller, which the caller must keep alive until this
    // function returns.
    QTimer::singleShot(3250, &controller, [&controller, out, err] {
        if (controller.isTransientHUDVisibleForDiagnostics())
            return failWith(err, "Error: Tavo paste fallback HUD remained visible after its dismissal deadline.");
        writeText(out, QStringLiteral("Tavo paste fallback HUD dismissed after its deadline\n"));
        QCoreApplication::exit(0);
    });
    return QApplication::exec();
}

int runSelfTestHUD(const QStringList&) {
    // The panel lives on the stack and outlasts every timer, because the test returns only after
    // its event loop has ended. The dark look is not applied; the test reads text, progress and
    // visibility, not colours.
    HUDPanel overlay;
    overlay.setWindowSystem(std::make_shared<X11OverlayWindowSystem>());
    return runOverlaySelfTest(overlay);
}

int runSelfTestTransientHUD(const QStringList&) {
    const std::unique_ptr<DictationController> controller = makeDiagnosticDictationController();
    return runTransientMessageSelfTest(*controller);
}

} // namespace tavo
