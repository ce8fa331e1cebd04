#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The few places where a page hands control to the desktop: opening an address, asking the
// user to confirm and telling them of a failure. The application keeps the real ones; checks and previews install their
// own so nothing waits on a modal dialog or starts a browser.
namespace tavo::TavoHooks {

using UrlOpener = std::function<bool(const QUrl&)>;
using Confirmation = std::function<bool(const QString& message, const QString& detail, const QString& confirmTitle)>;

// Opens `url` in the default browser; false when it could not be handed over.
bool openUrl(const QUrl& url);
// Installs an opener; an empty function restores the desktop's.
void setUrlOpener(UrlOpener opener);

// Asks a modal yes/no question whose first button is `confirmTitle` and second "Cancel".
bool confirm(const QString& message, const QString& detail, const QString& confirmTitle);
// Installs a confirmation; an empty function restores the real dialog.
void setConfirmation(Confirmation confirmation);

using Alert = std::function<void(const QString& message, const QString& detail)>;

// Tells the user that something failed, in a modal warning with the single button "OK".
void alert(const QString& message, const QString& detail);
// Installs an alert; an empty function restores the real dialog.
void setAlert(Alert alert);

using Information = std::function<void(const QString& message, const QString& detail)>;
// Tells the user something in a modal alert with one button "OK".
void inform(const QString& message, const QString& detail);
void setInformation(Information information);

using SaveChooser = std::function<std::optional<QString>(const QString& message, const QString& defaultName,
                                                         const QString& nameFilter)>;
// Asks where to save a file (a modal save dialog limited to `nameFilter`, e.g. "WAV audio
// (*.wav)"); nothing when the user cancels.
std::optional<QString> chooseSaveLocation(const QString& message, const QString& defaultName,
                                          const QString& nameFilter);
void setSaveChooser(SaveChooser chooser);

using FileRevealer = std::function<void(const QString& path)>;
// Shows the file selected in the desktop's file manager, or opens its folder when the file
// manager cannot select files. Returns at once.
void revealFile(const QString& path);
void setFileRevealer(FileRevealer revealer);

} // namespace tavo::TavoHooks
