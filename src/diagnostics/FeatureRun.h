#pragma once

#include <QString>

#include <cstdio>
#include <functional>
#include <span>

namespace tavo {

// One check of the feature self-test.
struct FeatureCheck {
    QString name;
    std::function<void()> run; // returns when it passed, throws when it failed
};

// The feature checks this build has, in the fixed order of the feature self-test. Checks of
// windows this build does not have yet are left out until those windows exist.
std::span<const FeatureCheck> featureChecks();

// Runs `checks` in order and stops at the first failure: its error line on `err`, status 1.
// When every check passes, the pass line on `out`, status 0.
int runFeatureChecks(std::span<const FeatureCheck> checks, std::FILE* out = stdout, std::FILE* err = stderr);

} // namespace tavo
