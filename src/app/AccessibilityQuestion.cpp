/*
 * Builds the dialog that asks for accessibility, shows it without blocking, and turns whichever
 * way it ends into one yes or no for the caller's callback.
 */
#include "app/AccessibilityQuestion.h"

#include <QMessageBox>
#include <QPushButton>

namespace tavo::AccessibilityQuestion {

QWidget* ask(QWidget* window, std::function<void(bool)> answered) {
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Allow Tavo to Use Accessibility"),
                                QStringLiteral("Tavo uses the desktop's accessibility service to paste into the "
                                               "field you are working in."),
                                QMessageBox::NoButton, window);
    box->setObjectName(QLatin1String(dialogObjectName));
    box->setInformativeText(QStringLiteral(
        "With it, Tavo recognises password fields (a dictated password is never kept), can undo a dictation "
        "exactly, and learns from the corrections you make. Turning it on affects every application on this "
        "desktop, as a screen reader does. Without it, dictated text is left on the clipboard for you to paste."));
    QPushButton* allow = box->addButton(QStringLiteral("Turn On Accessibility"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    box->setDefaultButton(allow);
    // Qt deletes the box once it has closed, so a caller that keeps the returned pointer needs one
    // that notices, such as a QPointer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Only the accepting button counts as yes. "Not Now", Escape and closing the dialog all end in
    // `finished` with another button or none, and so answer false.
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, allow, answered = std::move(answered)] { answered(box->clickedButton() == allow); });
    box->open();
    return box;
}

} // namespace tavo::AccessibilityQuestion
