#pragma once

#include "workbench/GuidedWorkbenchRoute.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

namespace tavo {

class UserDefaults;

// The windows a launch opens by itself: the workbench when asked for or when Tavo was started
// from its own window, the sections named by environment variables, and once per version the
// About page with what is new.
namespace LaunchWindows {

inline constexpr std::chrono::milliseconds workbenchDelay{200};
inline constexpr std::chrono::milliseconds sectionDelay{250};
inline constexpr std::chrono::milliseconds whatsNewDelay{700};

// The workbench home opens when TAVO_OPEN_WORKBENCH is "1", an argument is
// "--preview-workbench", or Tavo itself was in front at launch.
bool opensWorkbenchHome(const QProcessEnvironment& environment, const QStringList& arguments, bool selfInFront);

// The sections whose variable (TAVO_OPEN_VOICE_STUDIO, _CHECKUP, _FOOTPRINTS, _MODELS, _MEETING)
// is exactly "1", in that order.
std::vector<GuidedWorkbenchPage> sectionsAskedFor(const QProcessEnvironment& environment);

// The version whose news should be shown now, once per version: nothing when
// TAVO_SUPPRESS_WHATS_NEW is "1" or (unless TAVO_FORCE_WHATS_NEW is "1") it was seen already.
// A version to show is recorded as seen at once. A build without a version counts as "New".
std::optional<QString> whatsNewVersionToShow(const QProcessEnvironment& environment, UserDefaults& defaults,
                                             const QString& applicationVersion);

} // namespace LaunchWindows
} // namespace tavo
