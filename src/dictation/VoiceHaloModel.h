#pragma once

namespace tavo {

// The two rings of the voice halo ease toward the voice level: the inner ring quickly, the outer
// one more slowly, and both rise faster than they fall.
struct VoiceHaloModel {
    double innerLevel = 0;
    double outerLevel = 0;
    double targetLevel = 0;

    // One animation tick.
    void advance();
};

// How one ring is drawn: a backing stroke in the canvas colour under an accent stroke.
struct HaloRing {
    double radius = 0;
    double backingWidth = 0;
    double accentWidth = 0;
    double accentAlpha = 0;
};

struct HaloRings {
    HaloRing outer;
    HaloRing inner;
};

// Under reduce motion the radii stay fixed and only the colour strength follows the voice.
HaloRings haloRings(const VoiceHaloModel& model, bool reduceMotion);

} // namespace tavo
