#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace tavo {

// The modal questions a page asks the desktop: an alert, a save dialog and an open dialog.
// Each page holds its own set, the desktop's by default; checks and previews install answers
// of their own so that nothing waits on a dialog.
struct PageDialogs {
    // Shows `message` with `detail` and the buttons in order; the index of the chosen button,
    // or -1 when the alert was dismissed or could not be shown.
    std::function<int(QWidget* parent, const QString& message, const QString& detail, const QStringList& buttons)>
        alert;
    // Asks where to save; `proposedName` is the file name offered, `mimeType` the only type
    // allowed (empty: any). Nothing when the user cancels.
    std::function<std::optional<QString>(QWidget* parent, const QString& proposedName, const QString& mimeType)> save;
    // Asks for one existing file of the given MIME type patterns ("audio/*"). Nothing when
    // the user cancels.
    std::function<std::optional<QString>(QWidget* parent, const QString& message, const QStringList& mimeFilters)> open;

    // QMessageBox and QFileDialog.
    static PageDialogs desktop();
    // The name patterns the open dialog lists for MIME families ("audio/*"): the common audio and
    // video types first, then every other installed type of those families.
    static QStringList namePatterns(const QStringList& mimeFilters);
};

} // namespace tavo
