// Renders the home, dictation, support and about pages, the Checkup and What's New in their main
// states with sample data into PNG files (TAVO_GALLERY_DIR) to be looked at.
#include "core/PrivateSessionController.h"
#include "core/Settings.h"
#include "platform/AudioRecorder.h"
#include "support/TestSupport.h"
#include "ui/DarkAppearance.h"
#include "ui/TavoApplication.h"
#include "workbench/GuidedWorkbenchAboutView.h"
#include "workbench/GuidedWorkbenchDictationView.h"
#include "workbench/GuidedWorkbenchHomeView.h"
#include "workbench/GuidedWorkbenchSupportView.h"
#include "workbench/TavoCheckupWindowController.h"
#include "workbench/WhatsNewWindowController.h"

#include <QDir>

#include <cstdio>

using namespace tavo;

namespace {

QString folder;

void save(QWidget& page, QSize size, const QString& name) {
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(size);
    page.show();
    QCoreApplication::processEvents();
    // Let pages that grow with their text settle.
    page.resize(size.width(), std::max(size.height(), page.sizeHint().height()));
    QCoreApplication::processEvents();
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    page.grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

TavoCheckupSnapshot ready() {
    return {true, true, true, ModelPreparationStatus::ready(TranscriptionModelID::parakeetEnglish), true, true};
}

} // namespace

int main(int argc, char** argv) {
    test::isolateUserFolders();
    TavoApplication app(argc, argv);
    Appearance::applyDark(app);
    folder = qEnvironmentVariable("TAVO_GALLERY_DIR", QDir::currentPath() + QStringLiteral("/gallery/pages"));
    QDir().mkpath(folder);

    {
        GuidedWorkbenchHomeView home;
        save(home, {900, 600}, QStringLiteral("home-fresh-compact"));
        save(home, {642, 600}, QStringLiteral("home-fresh-narrowest"));
        home.update(ready());
        save(home, {1000, 600}, QStringLiteral("home-ready-wide"));
        TavoCheckupSnapshot silent = ready();
        silent.inputResponding = false;
        silent.modelStatus = ModelPreparationStatus::downloading(TranscriptionModelID::parakeetEnglish, 0.42);
        home.update(silent);
        save(home, {1180, 600}, QStringLiteral("home-silent-mic-42"));
    }
    {
        GuidedWorkbenchDictationView dictation;
        save(dictation, {980, 620}, QStringLiteral("dictation-idle-wide"));
        PrivateSessionController::shared().setActive(true);
        dictation.update(DictationState::recording, false, false);
        save(dictation, {980, 620}, QStringLiteral("dictation-recording-private"));
        PrivateSessionController::shared().setActive(false);
        dictation.update(DictationState::idle, true, true);
        save(dictation, {760, 620}, QStringLiteral("dictation-idle-compact-undo"));
        dictation.update(DictationState::noModel, false, false);
        save(dictation, {980, 620}, QStringLiteral("dictation-no-model"));
    }
    {
        GuidedWorkbenchSupportView support;
        save(support, {980, 620}, QStringLiteral("support"));
        GuidedWorkbenchAboutView about;
        save(about, {980, 830}, QStringLiteral("about"));
    }
    {
        TavoCheckupWindowController checkup(std::make_unique<AudioRecorder>(),
                                            [](std::span<const float>) { return 0.0; });
        checkup.setMicrophones({{QStringLiteral("Built-in Microphone"), QStringLiteral("mic")}}, QStringLiteral("mic"));
        save(*checkup.window(), {760, 650}, QStringLiteral("checkup-new"));
        TavoCheckupSnapshot preparing = ready();
        preparing.modelStatus = ModelPreparationStatus::downloading(TranscriptionModelID::whisperBaseEnglish, 0.42);
        preparing.inputResponding = false;
        checkup.update(preparing);
        checkup.armShortcutTest();
        checkup.preparePractice();
        checkup.updateDictationState(DictationState::recording);
        checkup.inputMeter()->setLevel(0.46);
        save(*checkup.window(), {1000, 650}, QStringLiteral("checkup-downloading-armed-practice"));
        checkup.update(ready());
        checkup.setMicrophones({}, std::nullopt);
        checkup.updateDictationState(DictationState::idle);
        save(*checkup.window(), {1000, 650}, QStringLiteral("checkup-ready-no-microphone"));
    }
    {
        WhatsNewWindowController whatsNew;
        save(*whatsNew.window(), {1040, 620}, QStringLiteral("whats-new"));
    }
    return 0;
}
