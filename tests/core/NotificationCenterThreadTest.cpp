/*
 * Checks that the shared notification center belongs to the main thread even when a worker is the
 * first to ask for it, and that a notice posted by a worker reaches an observer through the main
 * thread.
 */
#include "core/NotificationCenter.h"
#include "support/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <thread>

using namespace tavo;

namespace {

// Alone in its program: the first use of the shared center must be the worker's.
TEST(NotificationCenterThreadTest, NoticesReachTheMainThreadWhicheverThreadAskedFirst) {
    // The join ends the worker before the main thread first touches the center, which fixes who
    // came first.
    std::thread([] { NotificationCenter::shared().postUserNotice(QStringLiteral("first, from a worker")); }).join();
    auto& center = NotificationCenter::shared();
    EXPECT_EQ(center.thread(), QCoreApplication::instance()->thread());

    QStringList heard;
    QObject observer;
    QObject::connect(&center, &NotificationCenter::userNotice, &observer, [&](const QString& text) { heard << text; });
    std::thread([] { NotificationCenter::shared().postUserNotice(QStringLiteral("a store was set aside")); }).join();
    ASSERT_TRUE(test::waitUntil([&] { return heard.contains(QStringLiteral("a store was set aside")); }));
}

} // namespace
