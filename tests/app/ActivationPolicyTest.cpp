#include "app/ActivationPolicyCoordinator.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

using namespace tavo;

namespace {

class RecordingActivation : public ApplicationActivation {
public:
    ActivationPolicy policy() const override { return policy_; }
    bool setPolicy(ActivationPolicy policy) override {
        changes.push_back(policy);
        if (refuse) return false;
        policy_ = policy;
        return true;
    }
    void activate(QWidget* window) override { activated.push_back(window); }

    ActivationPolicy policy_ = ActivationPolicy::accessory;
    bool refuse = false;
    std::vector<ActivationPolicy> changes;
    std::vector<QWidget*> activated;
};

class ActivationPolicyTest : public ::testing::Test {
protected:
    static void makeKey(QWidget& window) {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == &window; }));
    }
    static void closeAndSettle(QWidget& window) {
        window.close();
        test::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    }
    RecordingActivation activation;
    ActivationPolicyCoordinator coordinator{activation};
};

TEST_F(ActivationPolicyTest, WhichWindowsCount) {
    QWidget titled;
    EXPECT_TRUE(ActivationPolicyCoordinator::isManagementWindow(&titled));
    QWidget overlay(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    EXPECT_FALSE(ActivationPolicyCoordinator::isManagementWindow(&overlay));
    QWidget frameless(nullptr, Qt::FramelessWindowHint);
    EXPECT_FALSE(ActivationPolicyCoordinator::isManagementWindow(&frameless));
    QWidget child(&titled);
    EXPECT_FALSE(ActivationPolicyCoordinator::isManagementWindow(&child));
    EXPECT_FALSE(ActivationPolicyCoordinator::isManagementWindow(nullptr));
}

TEST_F(ActivationPolicyTest, RegularExactlyWhileAManagementWindowIsOpen) {
    coordinator.start();
    EXPECT_EQ(activation.policy(), ActivationPolicy::accessory);
    EXPECT_TRUE(activation.changes.empty()); // already accessory: nothing to change

    QWidget first;
    QWidget second;
    makeKey(first);
    EXPECT_EQ(activation.policy(), ActivationPolicy::regular);
    ASSERT_EQ(activation.activated.size(), 1u);
    EXPECT_EQ(activation.activated[0], &first);
    makeKey(second);
    EXPECT_EQ(coordinator.openManagementWindowCount(), 2u);

    // Hiding keeps a window counted; only closing counts it out.
    first.hide();
    EXPECT_EQ(coordinator.openManagementWindowCount(), 2u);
    closeAndSettle(first);
    EXPECT_EQ(activation.policy(), ActivationPolicy::regular);
    closeAndSettle(second);
    EXPECT_EQ(activation.policy(), ActivationPolicy::accessory);
    EXPECT_EQ(coordinator.openManagementWindowCount(), 0u);
}

TEST_F(ActivationPolicyTest, OverlayNeverSwitchesAndStopForgets) {
    coordinator.start();
    coordinator.start(); // once
    QWidget overlay(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    overlay.setAttribute(Qt::WA_ShowWithoutActivating);
    overlay.show();
    overlay.activateWindow();
    test::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(activation.policy(), ActivationPolicy::accessory);

    // A window destroyed without closing leaves the set.
    {
        QWidget shortLived;
        coordinator.registerWindow(&shortLived);
        coordinator.reconcileActivationPolicy();
        EXPECT_EQ(activation.policy(), ActivationPolicy::regular);
    }
    EXPECT_EQ(coordinator.openManagementWindowCount(), 0u);
    EXPECT_EQ(activation.policy(), ActivationPolicy::accessory);

    QWidget window;
    makeKey(window);
    EXPECT_EQ(activation.policy(), ActivationPolicy::regular);
    coordinator.stop();
    EXPECT_FALSE(coordinator.isObserving());
    closeAndSettle(window);
    EXPECT_EQ(activation.policy(), ActivationPolicy::regular); // stop() changes nothing, nor does a close after it
}

TEST_F(ActivationPolicyTest, ARefusedChangeIsNotRetriedUntilTheNextEvent) {
    coordinator.start();
    activation.refuse = true;
    QWidget window;
    coordinator.registerWindow(&window);
    coordinator.reconcileActivationPolicy();
    EXPECT_EQ(activation.policy(), ActivationPolicy::accessory);
    EXPECT_TRUE(activation.activated.empty());
    activation.refuse = false;
    makeKey(window);
    EXPECT_EQ(activation.policy(), ActivationPolicy::regular);
}

TEST(TrayApplicationActivationTest, KeepsRunningWithNoWindow) {
    QApplication::setQuitOnLastWindowClosed(true);
    TrayApplicationActivation activation;
    ASSERT_TRUE(activation.setPolicy(ActivationPolicy::accessory));
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    EXPECT_EQ(activation.policy(), ActivationPolicy::accessory);
}

} // namespace
