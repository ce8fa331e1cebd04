// The accessibility registry, or the accessibility bus's own daemon, stopped (SIGSTOP) when a
// dictation starts, as on a desktop where they fall far behind: the list of applications cannot
// be read, so nobody can tell whether the focused field is a password one, and the dictation must
// keep nothing. A program missing from a list read whole has no accessibility (xterm), and that
// stays an answer. The buses are the test's own; libatspi is set up once per process, so every
// case shares them. The window in front is the test application's, listed on these buses or not
// (a Qt application may register on the bus its X server names): either way an unread list
// cannot say.
#include "app/linux/ThisDesktop.h"
#include "desktop/ContextCapture.h"
#include "desktop/DesktopServices.h"
#include "desktop/PrivateAccessibilityBus.h"
#include "desktop/TestFieldApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>

using namespace tavo;
using namespace std::chrono_literals;

namespace {

enum class Stalled { registry, busDaemon };

class StalledAccessibilityTest : public ::testing::TestWithParam<Stalled> {
protected:
    static void SetUpTestSuite() {
        if (!test::hasXServer() || !PrivateAccessibilityBus::isInstalled()) return;
        bus_ = std::make_unique<PrivateAccessibilityBus>();
        if (!bus_->start()) {
            failure_ = bus_->error();
            return;
        }
        // This process and the programs it starts use the test's buses from here on.
        for (const QString& entry : bus_->environment())
            qputenv(entry.section(QLatin1Char('='), 0, 0).toUtf8(), entry.section(QLatin1Char('='), 1).toUtf8());
        app_ = std::make_unique<TestFieldApp>();
        if (!app_->start()) failure_ = app_->error();
        // A program without accessibility, as xterm is.
        plain_ = std::make_unique<QProcess>();
        plain_->start(QStringLiteral("sleep"), {QStringLiteral("600")});
        if (!plain_->waitForStarted(10000)) failure_ = QStringLiteral("sleep did not start");
        services_ = ThisDesktop::desktopServices();
    }
    static void TearDownTestSuite() {
        services_.reset();
        if (plain_) {
            plain_->kill();
            plain_->waitForFinished(5000);
        }
        plain_.reset();
        app_.reset();
        bus_.reset();
    }
    void SetUp() override {
        if (!test::hasXServer()) GTEST_SKIP() << "needs an X server";
        if (!PrivateAccessibilityBus::isInstalled()) GTEST_SKIP() << "needs dbus-daemon and at-spi-bus-launcher";
        ASSERT_TRUE(failure_.isEmpty()) << failure_.toStdString();
        capture_.emplace(*services_);
        // Tavo has asked the desktop before, as at an earlier dictation.
        ASSERT_TRUE(
            test::waitUntil([&] { return answeredFor(static_cast<std::int32_t>(plain_->processId())) == true; }, 30s));
    }

    pid_t stalledPid() const { return GetParam() == Stalled::registry ? bus_->registryPid() : bus_->busDaemonPid(); }
    AppContextSnapshot captureOf(const QString& field) {
        EXPECT_TRUE(app_->focus(field));
        std::optional<AppContextSnapshot> snapshot;
        capture_->capture([&](AppContextSnapshot taken) { snapshot = taken; });
        EXPECT_TRUE(test::waitUntil([&] { return snapshot.has_value(); }, 60s)) << "the capture never answered";
        return snapshot.value_or(AppContextSnapshot{});
    }
    // Asked on the desktop queue, as Tavo asks.
    std::optional<bool> answeredFor(std::int32_t pid) {
        std::optional<bool> answered;
        services_->perform(
            &context_, [pid] { return services_->focusedText->lookUpFocusedElement(pid).answered; },
            [&](bool result) { answered = result; });
        EXPECT_TRUE(test::waitUntil([&] { return answered.has_value(); }, 60s)) << "the desktop queue never answered";
        return answered;
    }

    static inline std::unique_ptr<PrivateAccessibilityBus> bus_;
    static inline std::unique_ptr<TestFieldApp> app_;
    static inline std::unique_ptr<QProcess> plain_;
    static inline std::unique_ptr<DesktopServices> services_;
    static inline QString failure_;
    QObject context_;
    std::optional<ContextCapture> capture_;
};

TEST_P(StalledAccessibilityTest, AListOfApplicationsThatCannotBeReadKeepsNothing) {
    const pid_t pid = stalledPid();
    ASSERT_GT(pid, 0) << "the accessibility bus does not name the process to stop";
    const std::int32_t plain = static_cast<std::int32_t>(plain_->processId());
    {
        const StoppedProcess stopped(pid);
        ASSERT_TRUE(stopped.isStopped());
        const AppContextSnapshot blind = captureOf(QStringLiteral("text"));
        EXPECT_EQ(blind.processIdentifier, app_->pid());
        EXPECT_TRUE(blind.isSecureField) << "an unread list was taken for a field that is no password one";
        EXPECT_FALSE(blind.privacyPolicy().allowsHistory);
        EXPECT_EQ(answeredFor(plain), false) << "an unread list was taken for a program without accessibility";
    }

    // Going on again, a list read whole without the program says it has no accessibility.
    EXPECT_TRUE(test::waitUntil([&] { return answeredFor(plain) == true; }, 30s))
        << "a program missing from a list read whole is taken for one that may hide a password field";
    EXPECT_FALSE(captureOf(QStringLiteral("text")).isSecureField);
}

INSTANTIATE_TEST_SUITE_P(Desktop, StalledAccessibilityTest, ::testing::Values(Stalled::registry, Stalled::busDaemon),
                         [](const ::testing::TestParamInfo<Stalled>& info) {
                             return std::string(info.param == Stalled::registry ? "Registry" : "BusDaemon");
                         });

} // namespace
