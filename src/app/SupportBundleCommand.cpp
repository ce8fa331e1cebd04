/*
 * Carries a support bundle from the question where to save it to the display of the result. run()
 * asks for a path, takes a report and hands both to the desktop queue, whose job returns an error
 * text or, on success, nothing; the follow-up picks the alert or the reveal from that. The windows
 * go through three replaceable functions in Dialogs, and ofThisDesktop() supplies the real ones.
 */
#include "app/SupportBundleCommand.h"

#include "core/Log.h"
#include "core/TavoError.h"
#include "desktop/DesktopServices.h"
#include "diagnostics/SupportBundleBuilder.h"
#include "platform/FileManager.h"
#include "ui/FileDialogFolders.h"
#include "ui/TavoHooks.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

namespace tavo {

SupportBundleCommand::Dialogs SupportBundleCommand::Dialogs::ofThisDesktop(std::shared_ptr<FileManager> files) {
    Dialogs dialogs;
    dialogs.chooseDestination = []() -> std::optional<QString> {
        using FileDialogFolders::Kind;
        QString path = QFileDialog::getSaveFileName(
            nullptr, QStringLiteral("Create Tavo Support Bundle"),
            QDir(FileDialogFolders::startFolder(Kind::fileToSave)).filePath(QStringLiteral("Tavo-Support.zip")),
            QStringLiteral("Zip archives (*.zip)"));
        // An empty path is how Qt reports a cancelled dialog; it becomes nullopt, which makes
        // run() stop.
        if (path.isEmpty()) return std::nullopt;
        FileDialogFolders::remember(Kind::fileToSave, path);
        // The ending is added only when it is absent in any letter case: "logs" becomes
        // "logs.zip", while "logs.ZIP" stays as it is.
        if (!path.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive)) path += QStringLiteral(".zip");
        return path;
    };
    dialogs.showError = [](const QString& message) {
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tavo could not create the support bundle"),
                                    message, QMessageBox::Ok);
        // open() returns at once and the box has no parent, so it has to delete itself when
        // closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    };
    // The file manager selects the archive when it offers the freedesktop interface for it;
    // otherwise the folder opens.
    dialogs.reveal = [files = std::move(files)](const QString& path) {
        // The answer comes through a callback, so path is captured by value: the referenced string
        // may be gone by then.
        files->reveal(path, [path](bool shown) {
            if (shown) return;
            if (TavoHooks::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()))) return;
            // Without a file manager the user would not know the bundle was written, nor where.
            Log::error(QStringLiteral("Support"), QStringLiteral("Could not show the support bundle in its folder."));
            TavoHooks::inform(QStringLiteral("The support bundle was saved."), path);
        });
    };
    return dialogs;
}

SupportBundleCommand::SupportBundleCommand(Dialogs dialogs, QObject* parent)
    : QObject(parent), dialogs_(std::move(dialogs)) {}

void SupportBundleCommand::run(bool modelReady, DesktopServices& desktop, std::function<bool()> microphoneAuthorized) {
    if (!dialogs_.chooseDestination) return;
    const std::optional<QString> destination = dialogs_.chooseDestination();
    if (!destination) return;
    // Settings and the private session are read here, on the main thread; the permission states
    // and the files on the desktop queue.
    SupportBundleReport report = SupportBundleBuilder::currentReport(modelReady, {});
    // desktop is captured by reference and must stay alive until the job has run. The job is
    // mutable because it completes its own copy of the report, whose permission states were left
    // empty above.
    desktop.perform(
        this,
        [&desktop, microphoneAuthorized = std::move(microphoneAuthorized), report,
         path = *destination]() mutable -> std::optional<QString> {
            // A missing check counts as denied, the same as one that returns false.
            report.permissionStatus.microphone = microphoneAuthorized && microphoneAuthorized()
                                                     ? QStringLiteral("authorized")
                                                     : QStringLiteral("denied");
            report.permissionStatus.accessibility = desktop.isTrusted();
            try {
                SupportBundleBuilder::createArchive(path, report);
                return std::nullopt;
            } catch (const TavoError& error) {
                return error.message();
            }
        },
        [this, path = *destination](std::optional<QString> error) {
            if (error) {
                if (dialogs_.showError) dialogs_.showError(*error);
            } else if (dialogs_.reveal) {
                dialogs_.reveal(path);
            }
        });
}

} // namespace tavo
