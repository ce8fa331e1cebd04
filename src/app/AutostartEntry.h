#pragma once

#include <QByteArray>
#include <QString>

namespace tavo::AutostartEntry {

// What a desktop session does with an autostart entry it finds.
enum class State {
    invalid,  // not a desktop entry: the session ignores it
    active,   // started at login
    disabled, // present but turned off in the session's settings (Hidden or X-GNOME-Autostart-enabled)
};

// The entry that starts `executablePath` at login.
QByteArray contents(const QString& executablePath);

// `path` as one argument of an Exec line, quoted and escaped so that no character of it can
// change what the session runs.
QString execArgument(const QString& path);

State state(const QByteArray& contents);

} // namespace tavo::AutostartEntry
