// The workbench previews: the home page with every check passed, the dictation page idle or
// listening, and the Checkup with a model being prepared. Sample data, and this computer's
// microphones in the Checkup's picker; no application shell, microphone monitor, hot keys or
// model preparation exist in these modes.
#include "core/MainThread.h"
#include "core/SerialQueue.h"
#include "core/Settings.h"
#include "diagnostics/DiagnosticCommands.h"
#include "dictation/VoiceLevelMeter.h"
#include "platform/AudioRecorder.h"
#include "platform/SoundServer.h"
#include "ui/DarkAppearance.h"
#include "ui/WindowPlacement.h"
#include "workbench/GuidedWorkbenchDictationView.h"
#include "workbench/GuidedWorkbenchHomeView.h"
#include "workbench/GuidedWorkbenchWindowController.h"
#include "workbench/TavoCheckupWindowController.h"
#include "workbench/WorkbenchWindow.h"

#include <QApplication>
#include <QPointer>

namespace tavo {

namespace {

void prepareWindowPreview() {
    UserDefaults::standard().set(SettingsKey::appearanceMode, rawValue(AppAppearanceMode::dark));
    Appearance::applyDark(*qobject_cast<QApplication*>(QCoreApplication::instance()));
}

TavoCheckupSnapshot readySnapshot() {
    return {true, true, true, ModelPreparationStatus::ready(TranscriptionModelID::parakeetEnglish), true, true};
}

// The workbench on `shown`, its other pages empty, at 1240 × 840; its header says what `state`
// says, with every check passed.
int runWorkbenchOn(GuidedWorkbenchPage shown, QWidget& page, DictationState state) {
    GuidedWorkbenchWindowController workbench;
    workbench.setCheckupSnapshot(readySnapshot());
    workbench.setDictationState(state);
    workbench.onRouteChange = [&page,
                               shown](const GuidedWorkbenchRoute& route) -> std::optional<GuidedWorkbenchSurface> {
        if (route.page() != shown) return std::nullopt;
        return GuidedWorkbenchSurface{&page, GuidedWorkbenchSurfaceSizing::fill()};
    };
    workbench.route = GuidedWorkbenchRoute(shown);
    workbench.updateNavigation();
    workbench.reloadSurface();
    workbench.applyWindowPolicy(workbench.route.section);
    workbench.window()->resize(1240, 840);
    WindowPlacement::bringToFront(*workbench.window());
    // The page belongs to the caller: the window gives it back as it goes.
    return QApplication::exec();
}

// Fills the Checkup's picker with this computer's microphones as the application does: the sound
// server is asked on a queue of its own and the answer comes back to the main thread.
void listMicrophones(SerialQueue& queue, TavoCheckupWindowController& checkup) {
    queue.async([target = QPointer<TavoCheckupWindowController>(&checkup)] {
        const auto devices = SoundServer::makeInputDevices();
        std::vector<AudioInputDeviceDescriptor> microphones =
            devices ? devices->available() : std::vector<AudioInputDeviceDescriptor>();
        postToMain([target, microphones = std::move(microphones)] {
            if (!target) return;
            const auto picked = AudioInputDevice::selected(microphones, Settings::microphoneDeviceUID());
            target->setMicrophones(microphones, picked ? std::optional<QString>(picked->uniqueID) : std::nullopt);
        });
    });
}

} // namespace

int runPreviewReadyHome(const QStringList&) {
    prepareWindowPreview();
    GuidedWorkbenchHomeView home;
    home.update(readySnapshot());
    return runWorkbenchOn(GuidedWorkbenchPage::home, home, DictationState::idle);
}

int runPreviewDictation(const QStringList& arguments) {
    prepareWindowPreview();
    GuidedWorkbenchDictationView dictation;
    const bool listening = arguments.size() > 1 && arguments.at(1) == QStringLiteral("--preview-dictation-listening");
    const DictationState state = listening ? DictationState::recording : DictationState::idle;
    dictation.update(state, false);
    return runWorkbenchOn(GuidedWorkbenchPage::dictationLive, dictation, state);
}

int runPreviewCheckupModelPreparation(const QStringList& arguments) {
    prepareWindowPreview();
    constexpr auto model = TranscriptionModelID::whisperBaseEnglish;
    TavoCheckupSnapshot snapshot = readySnapshot();
    const bool loading = arguments.size() > 2 && arguments.at(2) == QStringLiteral("loading");
    snapshot.modelStatus =
        loading ? ModelPreparationStatus::loading(model) : ModelPreparationStatus::downloading(model, 0.42);
    TavoCheckupWindowController checkup(std::make_unique<AudioRecorder>(SoundServer::makeCapture()),
                                        &VoiceLevelMeter::normalizedLevel);
    checkup.update(snapshot);
    SerialQueue soundServer(QStringLiteral("tavo.preview.microphones"));
    listMicrophones(soundServer, checkup);
    QWidget* window = checkup.window();
    WindowPlacement::showCentred(*window);
    return QApplication::exec();
}

} // namespace tavo
