/*
 * Eases two levels toward one target on each tick and turns them into the radii, stroke widths and
 * opacities of two rings.
 */
#include "dictation/VoiceHaloModel.h"

namespace tavo {
namespace {

// Covers a fixed share of the remaining gap, so it nears the target without overshooting: from 0
// to 1 at 0.45 it gives 0.45, then 0.6975.
double eased(double current, double target, double rising, double falling) {
    return current + (target - current) * (target > current ? rising : falling);
}

} // namespace

void VoiceHaloModel::advance() {
    innerLevel = eased(innerLevel, targetLevel, 0.45, 0.22);
    outerLevel = eased(outerLevel, targetLevel, 0.28, 0.14);
}

HaloRings haloRings(const VoiceHaloModel& model, bool reduceMotion) {
    const double o = model.outerLevel;
    const double i = model.innerLevel;
    HaloRings rings;
    rings.outer.radius = reduceMotion ? 24.5 : 24.5 + 2 * o;
    rings.outer.accentWidth = o + 1.7;
    rings.outer.backingWidth = rings.outer.accentWidth + 1.5;
    rings.outer.accentAlpha = o * 0.52 + 0.36;
    rings.inner.radius = reduceMotion ? 19.5 : 19.5 + 2.5 * i;
    rings.inner.accentWidth = i + 2;
    rings.inner.backingWidth = rings.inner.accentWidth + 1.5;
    rings.inner.accentAlpha = i * 0.46 + 0.52;
    return rings;
}

} // namespace tavo
