#include "app/SingleInstance.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocalServer>

using namespace tavo;

namespace {

TEST(SingleInstanceTest, ASecondClaimReopensTheFirst) {
    const QString path = test::makeScratchDir() + QStringLiteral("/tavo.instance");
    SingleInstance first(path);
    int reopened = 0;
    first.onReopen = [&] { ++reopened; };
    ASSERT_EQ(first.claim(), SingleInstance::Claim::primary);
    ASSERT_TRUE(first.isListening());

    // The second launch runs in another process in real life; here its blocking knock needs
    // the first one's event loop, so it runs on a thread of its own.
    std::atomic<int> claim = -1;
    std::thread second([&] {
        SingleInstance other(path);
        claim = static_cast<int>(other.claim());
    });
    ASSERT_TRUE(test::waitUntil([&] { return claim != -1; }));
    second.join();
    EXPECT_EQ(claim, static_cast<int>(SingleInstance::Claim::handedOver));
    ASSERT_TRUE(test::waitUntil([&] { return reopened == 1; }));
}

TEST(SingleInstanceTest, ASocketLeftBehindIsTakenOver) {
    const QString path = test::makeScratchDir() + QStringLiteral("/tavo.instance");
    {
        // An instance that died without cleaning up leaves its socket file.
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    SingleInstance instance(path);
    EXPECT_EQ(instance.claim(std::chrono::milliseconds(500)), SingleInstance::Claim::primary);
    EXPECT_TRUE(instance.isListening());
}

TEST(SingleInstanceTest, AnInstanceThatDoesNotAnswerFails) {
    const QString path = test::makeScratchDir() + QStringLiteral("/tavo.instance");
    QLocalServer mute; // accepts, never answers
    ASSERT_TRUE(mute.listen(path));
    std::atomic<int> claim = -1;
    std::thread second([&] {
        SingleInstance other(path);
        claim = static_cast<int>(other.claim(std::chrono::milliseconds(300)));
    });
    ASSERT_TRUE(test::waitUntil([&] { return claim != -1; }));
    second.join();
    EXPECT_EQ(claim, static_cast<int>(SingleInstance::Claim::failed));
}

} // namespace
