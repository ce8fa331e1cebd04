/*
 * Previews the Voice Studio window. The dark look and font are applied before the window is built,
 * and the controller lives until the event loop ends.
 */
#include "diagnostics/DiagnosticCommands.h"

#include "ui/DarkAppearance.h"
#include "ui/TavoFont.h"
#include "voice/studio/VoiceStudioWindowController.h"

#include <QApplication>

namespace tavo {

int runPreviewVoiceStudio(const QStringList&) {
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        Appearance::applyDark(*application);
        QApplication::setFont(TavoFont::system(13));
    }
    VoiceStudioWindowController studio;
    studio.show(std::nullopt);
    return QApplication::exec();
}

} // namespace tavo
