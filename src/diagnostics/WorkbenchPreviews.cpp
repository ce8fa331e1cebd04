// The workbench previews: the home page with every check passed, the dictation page idle or
// listening, and the Checkup with a model being prepared. Sample data only; no application
// shell, microphone monitor, hot keys or model preparation exist in these modes.
#include "core/Settings.h"
#include "diagnostics/DiagnosticCommands.h"
#include "dictation/VoiceLevelMeter.h"
#include "platform/AudioRecorder.h"
#include "ui/DarkAppearance.h"
#include "ui/WindowPlacement.h"
#include "workbench/GuidedWorkbenchDictationView.h"
#include "workbench/GuidedWorkbenchHomeView.h"
#include "workbench/GuidedWorkbenchWindowController.h"
#include "workbench/TavoCheckupWindowController.h"
#include "workbench/WorkbenchWindow.h"

#include <QApplication>

namespace tavo {

namespace {

void prepareWindowPreview() {
    UserDefaults::standard().set(SettingsKey::appearanceMode, rawValue(AppAppearanceMode::dark));
    Appearance::applyDark(*qobject_cast<QApplication*>(QCoreApplication::instance()));
}

// The workbench on one page of `section`, its other sections empty, at 1240 × 840.
int runWorkbenchOn(GuidedWorkbenchSection section, QWidget& page) {
    GuidedWorkbenchWindowController workbench;
    workbench.onRouteChange = [&page,
                               section](const GuidedWorkbenchRoute& route) -> std::optional<GuidedWorkbenchSurface> {
        if (route.section != section) return std::nullopt;
        return GuidedWorkbenchSurface{&page, GuidedWorkbenchSurfaceSizing::fill()};
    };
    workbench.route = GuidedWorkbenchRoute(section, 0);
    workbench.updateNavigation();
    workbench.reloadSurface();
    workbench.applyWindowPolicy(section);
    workbench.window()->resize(1240, 840);
    WindowPlacement::bringToFront(*workbench.window());
    // The page belongs to the caller: the window gives it back as it goes.
    return QApplication::exec();
}

TavoCheckupSnapshot readySnapshot() {
    return {true, true, true, ModelPreparationStatus::ready(TranscriptionModelID::parakeetEnglish), true, true};
}

} // namespace

int runPreviewReadyHome(const QStringList&) {
    prepareWindowPreview();
    GuidedWorkbenchHomeView home;
    home.update(readySnapshot());
    return runWorkbenchOn(GuidedWorkbenchSection::home, home);
}

int runPreviewDictation(const QStringList& arguments) {
    prepareWindowPreview();
    GuidedWorkbenchDictationView dictation;
    const bool listening = arguments.size() > 1 && arguments.at(1) == QStringLiteral("--preview-dictation-listening");
    dictation.update(listening ? DictationState::recording : DictationState::idle, false, false);
    return runWorkbenchOn(GuidedWorkbenchSection::dictation, dictation);
}

int runPreviewCheckupModelPreparation(const QStringList& arguments) {
    prepareWindowPreview();
    constexpr auto model = TranscriptionModelID::whisperBaseEnglish;
    TavoCheckupSnapshot snapshot = readySnapshot();
    const bool loading = arguments.size() > 2 && arguments.at(2) == QStringLiteral("loading");
    snapshot.modelStatus =
        loading ? ModelPreparationStatus::loading(model) : ModelPreparationStatus::downloading(model, 0.42);
    TavoCheckupWindowController checkup(std::make_unique<AudioRecorder>(), &VoiceLevelMeter::normalizedLevel);
    checkup.update(snapshot);
    QWidget* window = checkup.window();
    WindowPlacement::showCentred(*window);
    return QApplication::exec();
}

} // namespace tavo
