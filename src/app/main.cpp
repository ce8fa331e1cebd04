#include "app/ApplicationMenu.h"
#include "app/CommandLine.h"
#include "app/CommandTable.h"
#include "app/IsolatedUserData.h"
#include "app/MetalResources.h"
#include "app/NormalStart.h"
#include "app/TerminationSignals.h"
#include "core/NativePath.h"
#include "core/ProcessEnd.h"
#include "platform/atspi/AtspiSession.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11OverlayWindowSystem.h"

#include "ui/BundleResources.h"
#include "ui/TavoApplication.h"
#include "ui/TavoFont.h"
#include "ui/TavoReduceMotion.h"

#include <QIcon>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// A file named on the command line is bytes: one whose name a QString cannot hold is given to the
// tools as a link to it, which `links` keeps for as long as the process runs.
QStringList argumentList(int argc, char** argv, std::vector<tavo::NativePath>& links) {
    QStringList list;
    for (int i = 0; i < argc; ++i) {
        tavo::NativePath path{QByteArray(argv[i])};
        list << path.path();
        if (path.linked()) links.push_back(std::move(path));
    }
    return list;
}

bool hasDisplay() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM"); }

// Qt ends the process with an abort (and a core dump) when it cannot reach the X server; a user
// who starts Tavo outside a desktop session gets a sentence instead.
std::optional<QString> missingDisplay() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb")) return std::nullopt;
    if (platform.isEmpty() && !qgetenv("WAYLAND_DISPLAY").isEmpty()) return std::nullopt;
    if (tavo::X11Display::open()) return std::nullopt;
    const QString display = qEnvironmentVariable("DISPLAY");
    return display.isEmpty()
               ? QStringLiteral("Tavo needs a desktop session, and none was found (DISPLAY is not set). Start Tavo "
                                "from your desktop.")
               : QStringLiteral("Tavo needs a desktop session, but could not connect to the display \"%1\". Start "
                                "Tavo from your desktop.")
                     .arg(display);
}

} // namespace

int main(int argc, char** argv) {
    tavo::MetalResources::configure();
    std::vector<tavo::NativePath> argumentLinks;
    tavo::storeArguments(argumentList(argc, argv, argumentLinks));

    const tavo::CommandRow* command = tavo::matchCommand(tavo::args(), tavo::commandTable());
    // A session that ends while the application is still starting must still end it cleanly.
    // Previews run until they are ended from outside: they end cleanly too, scratch folders and all.
    const bool endsOnSignal = !command || command->kind == tavo::CommandKind::preview;
    if (endsOnSignal) tavo::catchTerminationSignals();
    // Tools and self-tests also run on machines without a desktop.
    if (command && command->headless && !hasDisplay()) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (const auto problem = missingDisplay()) {
        std::fprintf(stderr, "%s\n", qPrintable(*problem));
        return 1;
    }
    std::optional<tavo::IsolatedUserData> isolation;
    if (command && command->isolated) isolation.emplace();

    QApplication::setOrganizationName(QStringLiteral("Tavo"));
    QApplication::setApplicationName(QStringLiteral("Tavo"));
    QApplication::setApplicationVersion(QStringLiteral(TAVO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("tavo"));
    tavo::AtspiSession::GuiLoopGuard guiLoop;
    std::optional<tavo::TavoApplication> app(std::in_place, argc, argv);
    guiLoop.applicationCreated();
    tavo::TavoReduceMotion::setSystemSource(&tavo::X11OverlayWindowSystem::systemPrefersReducedMotion);

    if (command) {
        tavo::ApplicationMenu::install();
        if (endsOnSignal) tavo::quitOnTerminationSignals();
        return command->handler(tavo::args());
    }

    const QImage icon = tavo::BundleResources::image(QStringLiteral("ApplicationIcon"));
    if (!icon.isNull()) QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    QApplication::setFont(tavo::TavoFont::system(13));

    const int status = tavo::runAsTrayApplication(*app);
    // The end of a session may come while an engine pass runs on a queue that was let go of: the
    // process ends without the destructors of static objects, which would tear down the engine's
    // own under it. The application object goes first, handing the clipboard to the clipboard
    // manager; the stores then make their last writes.
    app.reset();
    tavo::ProcessEnd::endProcess(status);
}
