#include "app/ApplicationMenu.h"
#include "app/CommandLine.h"
#include "app/CommandTable.h"
#include "app/IsolatedUserData.h"
#include "app/MetalResources.h"
#include "app/NormalStart.h"
#include "app/TerminationSignals.h"

#include "dictation/ReducedMotion.h"
#include "ui/BundleResources.h"
#include "ui/TavoApplication.h"
#include "ui/TavoFont.h"
#include "ui/TavoReduceMotion.h"

#include <QIcon>
#include <QPixmap>

#include <cstdlib>
#include <optional>

namespace {

QStringList argumentList(int argc, char** argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

bool hasDisplay() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM"); }

} // namespace

int main(int argc, char** argv) {
    tavo::MetalResources::configure();
    tavo::storeArguments(argumentList(argc, argv));

    const tavo::CommandRow* command = tavo::matchCommand(tavo::args(), tavo::commandTable());
    // A session that ends while the application is still starting must still end it cleanly.
    // Previews run until they are ended from outside: they end cleanly too, scratch folders and all.
    const bool endsOnSignal = !command || command->kind == tavo::CommandKind::preview;
    if (endsOnSignal) tavo::catchTerminationSignals();
    // Tools and self-tests also run on machines without a desktop.
    if (command && command->headless && !hasDisplay()) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::optional<tavo::IsolatedUserData> isolation;
    if (command && command->isolated) isolation.emplace();

    QApplication::setOrganizationName(QStringLiteral("Tavo"));
    QApplication::setApplicationName(QStringLiteral("Tavo"));
    QApplication::setApplicationVersion(QStringLiteral(TAVO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("tavo"));
    tavo::TavoApplication app(argc, argv);
    tavo::TavoReduceMotion::setSystemSource(&tavo::ReducedMotion::systemPrefersReducedMotion);
    tavo::ApplicationMenu::install();

    if (command) {
        if (endsOnSignal) tavo::quitOnTerminationSignals();
        return command->handler(tavo::args());
    }

    const QImage icon = tavo::BundleResources::image(QStringLiteral("ApplicationIcon"));
    if (!icon.isNull()) QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    QApplication::setFont(tavo::TavoFont::system(13));

    return tavo::runAsTrayApplication(app);
}
