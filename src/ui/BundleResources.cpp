#include "ui/BundleResources.h"

#include <mutex>

// The resources live in a static library; nothing else references them, so they are registered
// by hand before the first lookup.
static void registerBundleResources() { Q_INIT_RESOURCE(tavo); }

namespace tavo::BundleResources {

QImage image(const QString& name, const QString& type) {
    static std::once_flag registered;
    std::call_once(registered, registerBundleResources);
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) return {};
    return QImage(QStringLiteral(":/tavo/%1.%2").arg(name, type));
}

} // namespace tavo::BundleResources
