/*
 * Asks its sources in order on every call and keeps no answer, so a changed setting counts from
 * the next animation.
 */
#include "ui/TavoReduceMotion.h"

#include <QSettings>
#include <QStandardPaths>

#include <utility>

namespace tavo::TavoReduceMotion {
namespace {

std::function<bool()>& systemSource() {
    static std::function<bool()> source;
    return source;
}

bool kdeAnimationsOff() {
    const QString path = QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("kdeglobals"));
    if (path.isEmpty()) return false;
    const QSettings kde(path, QSettings::IniFormat);
    bool ok = false;
    const double factor = kde.value(QStringLiteral("KDE/AnimationDurationFactor")).toDouble(&ok);
    // A missing or non-numeric factor also converts to 0; `ok` keeps it from reading as animations
    // off.
    return ok && factor == 0.0;
}

} // namespace

bool isOn() {
    const QByteArray forced = qgetenv("TAVO_REDUCE_MOTION");
    if (forced == "1") return true;
    if (forced == "0") return false;
    // A source that answers false does not settle it: KDE is still asked.
    if (systemSource() && systemSource()()) return true;
    return kdeAnimationsOff();
}

void setSystemSource(std::function<bool()> source) { systemSource() = std::move(source); }

} // namespace tavo::TavoReduceMotion
