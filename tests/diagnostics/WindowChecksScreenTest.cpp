// On a screen smaller than the window checks need (1280 x 800, the test X server's size), the
// checks say so instead of failing a correct page with a geometry line.
#include "CheckFailure.h"
#include "core/TavoError.h"
#include "diagnostics/WindowInteractionChecks.h"
#include "dictation/VoiceLevelMeter.h"
#include "platform/AudioRecorder.h"
#include "platform/SoundServer.h"
#include "support/TestSupport.h"
#include "workbench/TavoCheckupWindowController.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

using test::failureOf;

TEST(WindowChecksScreenTest, ASmallScreenIsNamedWithItsSize) {
    const QString line = QStringLiteral(
        "Feature diagnostic failed: window checks need a screen of at least 1240 x 840; this screen is 1280 x 800");
    EXPECT_EQ(failureOf(&FeatureDiagnostics::requireScreenForWindowChecks), line);
    TavoCheckupWindowController checkup(std::make_unique<AudioRecorder>(SoundServer::makeCapture()),
                                        &VoiceLevelMeter::normalizedLevel);
    EXPECT_EQ(failureOf([&] { FeatureDiagnostics::checkCheckupPage(checkup); }), line);
}

} // namespace
} // namespace tavo
