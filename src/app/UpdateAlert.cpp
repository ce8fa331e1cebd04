/*
 * Shows the result of an update check as a message box that deletes itself when closed. present()
 * closes an earlier box, fills the new one by the kind of result and connects its signals to the
 * two callbacks. box_ is a QPointer, so it turns null by itself once the box is deleted, and
 * window() and the destructor rely on that.
 */
#include "app/UpdateAlert.h"

#include "core/Installation.h"

#include <QPushButton>

namespace tavo {

UpdateAlert::~UpdateAlert() {
    if (box_) box_->deleteLater();
}

void UpdateAlert::present(const UpdateCheckResult& result, const QString& runningVersion,
                          std::function<void()> openDownloadPage, std::function<void()> dismissed) {
    // Closing a box still on screen emits its finished signal, so the earlier dismissed callback
    // runs before the new box is made.
    if (box_) box_->close();
    auto* box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("tavo.update.alert"));
    box->setWindowTitle(QStringLiteral("Software Update"));
    // Stays null for the kinds without a download button, which keeps openDownloadPage from
    // running for them.
    QPushButton* open = nullptr;
    switch (result.kind) {
    case UpdateCheckResult::Kind::updateAvailable:
        box->setIcon(QMessageBox::Information);
        box->setText(QStringLiteral("A new version of Tavo is available!"));
        // The three-argument arg() replaces in one pass, so a "%2" inside an inserted text is not
        // taken for a placeholder.
        box->setInformativeText(QStringLiteral("Tavo %1 is now available — you have %2. %3")
                                    .arg(result.release.version, runningVersion,
                                         Installations::whereNewVersionsComeFrom(Installations::current())));
        open = box->addButton(QStringLiteral("Open Download Page"), QMessageBox::AcceptRole);
        box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
        box->setDefaultButton(open);
        break;
    case UpdateCheckResult::Kind::upToDate:
        box->setIcon(QMessageBox::Information);
        box->setText(QStringLiteral("You’re up to date!"));
        box->setInformativeText(
            QStringLiteral("Tavo %1 is currently the newest version available.").arg(runningVersion));
        box->addButton(QMessageBox::Ok);
        break;
    case UpdateCheckResult::Kind::noFeed:
        box->setIcon(QMessageBox::Information);
        box->setText(Installations::noFeedTitle(Installations::current()));
        box->setInformativeText(Installations::noFeedDetail(Installations::current()));
        box->addButton(QMessageBox::Ok);
        break;
    case UpdateCheckResult::Kind::failed:
        box->setIcon(QMessageBox::Warning);
        box->setText(QStringLiteral("Update Error!"));
        box->setInformativeText(result.message);
        box->addButton(QMessageBox::Ok);
        break;
    }
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [open, openDownloadPage = std::move(openDownloadPage)](QAbstractButton* button) {
                         if (open && button == open && openDownloadPage) openDownloadPage();
                     });
    // finished comes after buttonClicked and also when the window is closed without a click, so
    // dismissed covers both and runs after openDownloadPage.
    QObject::connect(box, &QDialog::finished, box, [dismissed = std::move(dismissed)] {
        if (dismissed) dismissed();
    });
    box_ = box;
    box->show();
    box->raise();
    box->activateWindow();
}

} // namespace tavo
