// The two overlay self-tests pass on the real overlay and controller, and each names what is
// wrong with an overlay that does not hide, a download without its progress, or a message whose
// deadline never comes.
#include "diagnostics/DiagnosticDictationController.h"
#include "diagnostics/OverlayModes.h"
#include "dictation/HUDPanel.h"
#include "support/TestSupport.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cstdio>

namespace tavo {
namespace {

using Captured = test::CapturedStream;

// The rest of HUDPanel is left as it is, so hiding is the one step that can go wrong and the error
// line can be pinned to it.
struct OverlayThatStays : HUDPanel {
    void hide() override {}
};

struct DownloadWithoutProgress : HUDPanel {
    void showModelPreparation(const ModelPreparationStatus& status) override {
        // The call is passed on with the same model but as a loading status, so the panel still
        // shows preparation for the right model and only the download progress is lost.
        HUDPanel::showModelPreparation(ModelPreparationStatus::loading(status.model()));
    }
};

// A clock whose timers never fire: a message's fall-back never comes.
struct StoppedClock : DictationClock {
    // Time itself goes on here. A message's deadline therefore passes by the clock while the
    // dismissal that should meet it is never run.
    QDateTime now() override { return QDateTime::currentDateTime(); }
    // The callback is dropped, not stored, so nothing scheduled through this clock can run later.
    void after(std::chrono::milliseconds, QObject*, std::function<void()>) override {}
};

TEST(OverlaySelfTestsTest, OverlayFormsOnTheRealOverlayAndBrokenOnes) {
    {
        HUDPanel overlay;
        Captured out, err;
        // The self-test's own error text is streamed into the assertion, because the exit code
        // alone would not tell which display failed.
        EXPECT_EQ(runOverlaySelfTest(overlay, out.stream(), err.stream()), 0) << err.text().toStdString();
        EXPECT_EQ(out.text(), QStringLiteral("Tavo listening displays passed: model download, model loading, "
                                             "transcript, voice halo, signal meter, hidden\n"));
    }
    {
        OverlayThatStays overlay;
        Captured out, err;
        // The stream must hold this one line and nothing else, and standard output must stay
        // empty, so a failed run cannot also report a pass.
        EXPECT_EQ(runOverlaySelfTest(overlay, out.stream(), err.stream()), 1);
        EXPECT_EQ(err.text(), QStringLiteral("Error: Tavo listening display did not hide.\n"));
        EXPECT_EQ(out.text(), QString());
    }
    {
        DownloadWithoutProgress overlay;
        Captured out, err;
        EXPECT_EQ(runOverlaySelfTest(overlay, out.stream(), err.stream()), 1);
        EXPECT_EQ(err.text(), QStringLiteral("Error: Tavo model download progress is not visible or accurate.\n"));
    }
}

TEST(OverlaySelfTestsTest, TransientMessageMeetsItsDeadline) {
    {
        const auto controller = makeDiagnosticDictationController();
        Captured out, err;
        EXPECT_EQ(runTransientMessageSelfTest(*controller, out.stream(), err.stream()), 0) << err.text().toStdString();
        EXPECT_EQ(out.text(), QStringLiteral("Tavo paste fallback HUD dismissed after its deadline\n"));
    }
    {
        // The controller takes ownership of the clock. Without an argument, as in the block above,
        // it runs on its default clock and the message is dismissed.
        const auto controller = makeDiagnosticDictationController(std::make_unique<StoppedClock>());
        Captured out, err;
        EXPECT_EQ(runTransientMessageSelfTest(*controller, out.stream(), err.stream()), 1);
        EXPECT_EQ(err.text(),
                  QStringLiteral("Error: Tavo paste fallback HUD remained visible after its dismissal deadline.\n"));
    }
}

} // namespace
} // namespace tavo
