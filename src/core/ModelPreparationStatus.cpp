/*
 * Turns a preparation state into wording for three places and compares two states. Each wording
 * switches on the kind, and the fraction or the failure message is read just for the kind that
 * carries it. The downloading texts share one rounding rule, so they show the same number for the
 * same state.
 */
#include "core/ModelPreparationStatus.h"

#include <algorithm>
#include <cmath>

namespace tavo {

int ModelPreparationStatus::percentage(double fraction) {
    const double floored = std::floor(fraction * 100.0);
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(floored > 0)) return 0;
    // The cap comes before the cast, since converting a double beyond int's range is undefined. A
    // fraction of 0.996 gives 99, so 100 does not appear early; 1.2 gives 100.
    return static_cast<int>(std::min(floored, 100.0));
}

QString ModelPreparationStatus::compactTitle() const {
    const QString name = displayName(model_);
    switch (kind_) {
    case Kind::unavailable: return name + QStringLiteral(" is unavailable");
    case Kind::downloading:
        return QStringLiteral("Downloading ") + name + QStringLiteral(" · ") + QString::number(percentage(fraction_)) +
               QLatin1Char('%');
    case Kind::loading: return QStringLiteral("Loading ") + name + QStringLiteral("…");
    case Kind::ready: return name + QStringLiteral(" is ready");
    case Kind::failed: return QStringLiteral("Could not prepare ") + name;
    }
    return {};
}

QString ModelPreparationStatus::checkupDetail() const {
    switch (kind_) {
    case Kind::unavailable: return QStringLiteral("Unavailable");
    case Kind::downloading: return QStringLiteral("Downloading · %1%").arg(percentage(fraction_));
    case Kind::loading: return QStringLiteral("Loading into memory");
    case Kind::ready: return QStringLiteral("Ready and local");
    case Kind::failed: return QStringLiteral("Setup failed");
    }
    return {};
}

QString ModelPreparationStatus::modelsDetail() const {
    switch (kind_) {
    case Kind::unavailable: return QStringLiteral("Unavailable on this computer");
    case Kind::downloading: return QStringLiteral("Downloading · %1%").arg(percentage(fraction_));
    case Kind::loading: return QStringLiteral("Loading into memory…");
    case Kind::ready: return QStringLiteral("Ready and local");
    case Kind::failed: return QStringLiteral("Could not prepare model: ") + message_;
    }
    return {};
}

// Compares the raw fraction, not the percentage shown: downloads at 0.501 and 0.509 differ
// although both read 50%.
bool operator==(const ModelPreparationStatus& a, const ModelPreparationStatus& b) {
    if (a.kind_ != b.kind_ || a.model_ != b.model_) return false;
    if (a.kind_ == ModelPreparationStatus::Kind::downloading) return a.fraction_ == b.fraction_;
    if (a.kind_ == ModelPreparationStatus::Kind::failed) return a.message_ == b.message_;
    return true;
}

} // namespace tavo
