/*
 * Shows the Voice Studio window by itself: the data folders are pointed at a temporary directory,
 * the dark look and font are set, and the event loop runs until the application quits.
 */
#include "app/VoiceStudioPreview.h"

#include "app/Appearance.h"
#include "ui/TavoFont.h"
#include "voice/studio/VoiceStudioWindowController.h"

#include <QApplication>
#include <QTemporaryDir>

namespace tavo {

int runPreviewVoiceStudio(const QStringList&) {
    // A preview runs on scratch folders: the user's voice and settings stay out of it.
    QTemporaryDir scratch;
    if (scratch.isValid()) {
        qputenv("XDG_DATA_HOME", scratch.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toUtf8());
        qunsetenv("TAVO_VOICE_PROFILE_ROOT");
        qunsetenv("TAVO_VOICE_MODEL_ROOT");
    }
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (application) {
        Appearance::applyDark(*application);
        QApplication::setFont(TavoFont::system(13));
    }
    // Made after scratch and so destroyed before it: the temporary folder outlives the window.
    VoiceStudioWindowController studio;
    studio.show(std::nullopt);
    return QApplication::exec();
}

} // namespace tavo
