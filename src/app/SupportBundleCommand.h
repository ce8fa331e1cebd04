#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tavo {

struct DesktopServices;
class FileManager;

// "Create Support Bundle…" (status menu and the workbench's support page): asks where to save
// the bundle, writes it away from the main thread (asking the sound server and the
// accessibility bus may wait), then shows the archive in its folder or the error in an alert.
class SupportBundleCommand : public QObject {
public:
    // The save panel, the alert and the file browser; the desktop's own unless a test replaces them.
    struct Dialogs {
        std::function<std::optional<QString>()> chooseDestination;
        std::function<void(const QString& message)> showError;
        std::function<void(const QString& path)> reveal;

        static Dialogs ofThisDesktop(std::shared_ptr<FileManager> files);
    };

    explicit SupportBundleCommand(Dialogs dialogs, QObject* parent = nullptr);

    // `modelReady`: the selected model is prepared. Returns at once; the outcome follows on the
    // main thread. Does nothing when no destination is chosen.
    void run(bool modelReady, DesktopServices& desktop, std::function<bool()> microphoneAuthorized);

private:
    Dialogs dialogs_;
};

} // namespace tavo
