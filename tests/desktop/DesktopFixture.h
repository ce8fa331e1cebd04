#pragma once

#include "app/linux/ThisDesktop.h"
#include "desktop/DesktopServices.h"
#include "desktop/TestFieldApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>

// A real desktop for a test: the X server, the accessibility bus (switched on, as a screen
// reader would) and the accessible test application in front.
class DesktopFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tavo::test::hasXServer()) GTEST_SKIP() << "needs an X server (run through scripts/test.sh)";
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs a session bus with the accessibility bus";
        ASSERT_TRUE(services->focusedText->enable()) << "the accessibility bus does not answer";
        ASSERT_TRUE(app.start()) << app.error().toStdString();
    }

    // Runs the event loop until `done`; fails the test on timeout.
    static void waitFor(const std::function<bool()>& done, const char* what,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        ASSERT_TRUE(tavo::test::waitUntil(done, timeout)) << "timed out waiting for " << what;
    }
    // Runs the event loop for a while (lets queued work and the clipboard settle).
    static void spin(std::chrono::milliseconds time) {
        tavo::test::waitUntil([] { return false; }, time);
    }

    // Made with the fixture, so a test's members can be built on it.
    std::unique_ptr<tavo::DesktopServices> services = tavo::ThisDesktop::desktopServices();
    TestFieldApp app;
};
