#pragma once

#include <QImage>
#include <QString>

namespace tavo::BundleResources {

// An image shipped inside the program, looked up by name and type ("MenuBarIcon", "png").
// Null when there is no such resource or it cannot be decoded; callers degrade on their own.
QImage image(const QString& name, const QString& type = QStringLiteral("png"));

} // namespace tavo::BundleResources
