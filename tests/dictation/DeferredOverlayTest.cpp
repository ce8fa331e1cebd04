// The listening overlay made after start: hidden and unmade until the event loop has turned or
// the controller first needs it, with nothing the controller told it before lost.
#include "dictation/DeferredListeningOverlay.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tavo {
namespace {

// The fake overlay writes into this record through a reference, so a test can read it without
// holding the overlay, which belongs to the wrapper. It has to outlive the wrapper, so both tests
// declare it first.
struct Made {
    int overlays = 0;
    std::vector<QString> calls;
    std::function<std::optional<QRect>()> caret;
};

class RecordingOverlay final : public ListeningOverlay {
public:
    explicit RecordingOverlay(Made& made) : made_(made) { ++made_.overlays; }
    void show(const QString& message) override { made_.calls.push_back(QStringLiteral("message: ") + message); }
    void showListening(const std::optional<QString>&) override { made_.calls.push_back(QStringLiteral("listening")); }
    void showTranscribing(const std::optional<QString>&) override {
        made_.calls.push_back(QStringLiteral("transcribing"));
    }
    void showModelPreparation(const ModelPreparationStatus&) override {
        made_.calls.push_back(QStringLiteral("model"));
    }
    // Level feeds leave no entry in calls, so a test that sends one can't see it there.
    void showWaveform(std::span<const float>, bool) override {}
    void showSignalMeter(std::span<const float>, bool) override {}
    void hide() override { made_.calls.push_back(QStringLiteral("hidden")); }
    bool isVisibleOnScreen() const override { return true; }
    // Stored without an entry in calls. The first test can then call the locator itself, and its
    // exact comparison of calls isn't upset.
    void setCaretLocator(std::function<std::optional<QRect>()> locator) override { made_.caret = std::move(locator); }
    void refreshPlacement() override { made_.calls.push_back(QStringLiteral("placed")); }

private:
    Made& made_;
};

TEST(DeferredListeningOverlayTest, AKeyPressedBeforeTheOverlayIsMadeShowsItWithTheCaretNamedEarlier) {
    Made made;
    DeferredListeningOverlay overlay([&] { return std::make_unique<RecordingOverlay>(made); });
    overlay.setCaretLocator([] { return std::optional<QRect>(QRect(40, 50, 2, 16)); });
    // The event loop has not run since construction, so an overlay counted here could only come
    // from one of these calls.
    overlay.hide();
    overlay.refreshPlacement();
    EXPECT_FALSE(overlay.isVisibleOnScreen());
    EXPECT_EQ(made.overlays, 0) << "taking away or placing an overlay nobody saw made it";

    overlay.showListening(std::nullopt);
    EXPECT_EQ(made.overlays, 1);
    // An exact match: the earlier hide and refreshPlacement are not replayed on the new overlay,
    // while the locator is handed on.
    EXPECT_EQ(made.calls, std::vector<QString>{QStringLiteral("listening")});
    ASSERT_TRUE(made.caret) << "the caret named before the overlay was made was lost";
    EXPECT_EQ(made.caret(), std::optional<QRect>(QRect(40, 50, 2, 16)));
    EXPECT_TRUE(overlay.isVisibleOnScreen());
    overlay.refreshPlacement();
    overlay.hide();
    EXPECT_EQ(made.calls,
              (std::vector<QString>{QStringLiteral("listening"), QStringLiteral("placed"), QStringLiteral("hidden")}));
    EXPECT_EQ(made.overlays, 1);
}

TEST(DeferredListeningOverlayTest, LeftAloneItIsMadeOnceTheEventLoopHasTurned) {
    Made made;
    DeferredListeningOverlay overlay([&] { return std::make_unique<RecordingOverlay>(made); });
    EXPECT_FALSE(overlay.isMade());
    // Making the overlay is left to the event loop, so isMade() has to be polled and can't be
    // checked straight after construction.
    ASSERT_TRUE(test::waitUntil([&] { return overlay.isMade(); }));
    EXPECT_EQ(made.overlays, 1);
    EXPECT_TRUE(made.calls.empty()) << "made, not shown";
    overlay.show(QStringLiteral("Ready"));
    // Showing uses the overlay the event loop made. A count of 2 would mean a second one.
    EXPECT_EQ(made.overlays, 1);
}

} // namespace
} // namespace tavo
