// Renders the home, dictation, support and about pages, the Checkup and What's New in their main
// states with sample data into PNG files (TAVO_GALLERY_DIR) to be looked at.
#include "core/PrivateSessionController.h"
#include "core/Settings.h"
#include "platform/AudioRecorder.h"
#include "platform/SoundServer.h"
#include "support/LayoutCheck.h"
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
QStringList faults;

// Where the workbench puts a page: in its content area (900 × 650 less the sidebar, the context
// bar and the tab rail at the window's least size), or scrolled and widened up to 1.35 times its
// preferred width; a large window gives it all the room it may take.
struct Hosting {
    bool fills = false;
    int preferredWidth = 900;
};
constexpr Hosting fill{true};
test::CheckedSizes sizesFor(Hosting hosting, QSize size) {
    if (hosting.fills) return {{642, 532}, size, {1342, 882}};
    return {{642, size.height()}, size, {std::max(size.width(), hosting.preferredWidth * 135 / 100), size.height()}};
}

// Checks the page's layout at its least, a large and its own size and writes each to a PNG file
// (the default one without a suffix).
void save(QWidget& page, QSize size, const QString& name, Hosting hosting = {}) {
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(size);
    page.show();
    QCoreApplication::processEvents();
    test::LayoutCheckSteps steps;
    // Pages that grow with their text get the height they need, as the workbench gives it.
    steps.settle = [](QWidget& p, QSize) {
        const int needed = p.hasHeightForWidth() ? p.heightForWidth(p.width()) : p.sizeHint().height();
        p.resize(p.width(), std::max({p.height(), needed, p.minimumSizeHint().height()}));
    };
    steps.afterCheck = [&](const QString& at) {
        const QString file = at == QLatin1String("default") ? name : name + QLatin1Char('-') + at;
        const QString path = folder + QLatin1Char('/') + file + QStringLiteral(".png");
        page.grab().save(path);
        std::printf("%s\n", qPrintable(path));
    };
    faults << test::layoutFaultsAtSizes(page, name, sizesFor(hosting, size), steps);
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
        save(dictation, {980, 620}, QStringLiteral("dictation-idle-wide"), fill);
        PrivateSessionController::shared().setActive(true);
        dictation.update(DictationState::recording, false);
        save(dictation, {980, 620}, QStringLiteral("dictation-recording-private"), fill);
        PrivateSessionController::shared().setActive(false);
        dictation.update(DictationState::idle, true);
        save(dictation, {760, 620}, QStringLiteral("dictation-idle-compact-undo"), fill);
        dictation.update(DictationState::noModel, false);
        save(dictation, {980, 620}, QStringLiteral("dictation-no-model"), fill);
    }
    {
        GuidedWorkbenchSupportView support;
        save(support, {980, 620}, QStringLiteral("support"), fill);
        GuidedWorkbenchAboutView about;
        save(about, {980, 830}, QStringLiteral("about"));
    }
    {
        TavoCheckupWindowController checkup(std::make_unique<AudioRecorder>(SoundServer::makeCapture()),
                                            [](std::span<const float>) { return 0.0; });
        checkup.setMicrophones({{QStringLiteral("Built-in Microphone"), QStringLiteral("mic")}}, QStringLiteral("mic"));
        save(*checkup.window(), {760, 650}, QStringLiteral("checkup-new"), {false, 760});
        TavoCheckupSnapshot preparing = ready();
        preparing.modelStatus = ModelPreparationStatus::downloading(TranscriptionModelID::whisperBaseEnglish, 0.42);
        preparing.inputResponding = false;
        checkup.update(preparing);
        checkup.armShortcutTest();
        checkup.preparePractice();
        checkup.updateDictationState(DictationState::recording);
        checkup.inputMeter()->setLevel(0.46);
        save(*checkup.window(), {1000, 650}, QStringLiteral("checkup-downloading-armed-practice"), {false, 760});
        checkup.update(ready());
        checkup.setMicrophones({}, std::nullopt);
        checkup.updateDictationState(DictationState::idle);
        save(*checkup.window(), {1000, 650}, QStringLiteral("checkup-ready-no-microphone"), {false, 760});
    }
    {
        WhatsNewWindowController whatsNew;
        save(*whatsNew.window(), {1040, 620}, QStringLiteral("whats-new"));
    }
    for (const QString& fault : faults)
        std::fprintf(stderr, "%s\n", qPrintable(fault));
    return faults.isEmpty() ? 0 : 1;
}
