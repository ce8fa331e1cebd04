#include "app/NormalStart.h"

#include "app/AppDelegate.h"
#include "app/ApplicationMenu.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "app/linux/ThisDesktop.h"
#include "platform/FileManager.h"
#include "platform/SoundServer.h"
#include "ui/TavoHooks.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace tavo {

int runAsTrayApplication(QApplication& application) {
    SingleInstance instance;
    switch (instance.claim()) {
    case SingleInstance::Claim::handedOver: return 0;
    case SingleInstance::Claim::failed:
        std::fputs("Error: Tavo is already running but does not answer.\n", stderr);
        return 1;
    case SingleInstance::Claim::primary: break;
    }
    // A run that ended abruptly may have left the output muted.
    SoundServer::restoreOutputSilencedByEarlierRun();

    // Pages show a file they wrote in the desktop's file manager, or open its folder.
    const std::shared_ptr<FileManager> files = ThisDesktop::fileManager();
    TavoHooks::setFileRevealer([files](const QString& path) {
        files->reveal(path, [folder = QFileInfo(path).absolutePath()](bool shown) {
            if (!shown) TavoHooks::openUrl(QUrl::fromLocalFile(folder));
        });
    });
    AppDelegate::Parts parts = AppDelegate::partsForThisDesktop();
    parts.activation->setPolicy(ActivationPolicy::accessory);
    AppDelegate delegate(std::move(parts));
    instance.onReopen = [&delegate] { delegate.applicationShouldHandleReopen(); };
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    quitOnTerminationSignals();
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    // The menu's commands reach only windows, and windows come after the tray icon: building the
    // menu (which asks the session bus for a global menu) waits until the icon is up. Windows
    // already shown by then take its commands as they are built.
    QTimer::singleShot(0, &delegate, [] { ApplicationMenu::install(); });
    application.exec();
    TavoHooks::setFileRevealer({});
    return 0;
}

} // namespace tavo
