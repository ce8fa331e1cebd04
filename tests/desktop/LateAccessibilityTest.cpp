// The accessibility bus launcher answering late, as on a desktop with every core busy: the
// switch it reports is never taken for "off", a field Tavo cannot see keeps nothing, and the
// switch is followed through its change signal. The test runs a session bus and launcher of its
// own, as the launcher is stopped (SIGSTOP) to make it late.
#include "app/linux/ThisDesktop.h"
#include "desktop/ContextCapture.h"
#include "desktop/DesktopServices.h"
#include "desktop/TestFieldApp.h"
#include "desktop/TextInserter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <cstdlib>

using namespace tavo;
using namespace std::chrono_literals;

namespace {

const QString launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");

class LateAccessibilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::hasXServer()) GTEST_SKIP() << "needs an X server";
        if (!QFile::exists(launcher) || QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "needs dbus-daemon and at-spi-bus-launcher";
        // A session bus of this test's own, before anything of Tavo's talks to one. Without the
        // display, for it and the launcher it may start, so the shared X server keeps pointing
        // other tests at their own accessibility bus; this process and the test application are
        // pointed at this one.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        bus_.setProcessEnvironment(environment);
        bus_.setProgram(QStringLiteral("dbus-daemon"));
        bus_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        bus_.start();
        ASSERT_TRUE(bus_.waitForStarted(10000));
        ASSERT_TRUE(test::waitUntil([&] { return bus_.canReadLine(); }, 10s)) << "dbus-daemon printed no address";
        const QByteArray address = bus_.readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        launcher_.setProcessEnvironment(environment);
        launcher_.start(launcher, {QStringLiteral("--launch-immediately")});
        ASSERT_TRUE(launcher_.waitForStarted(10000));
        ASSERT_TRUE(test::waitUntil([] { return setSwitch(true); }, 10s)) << "the launcher does not answer";
        const test::ProcessResult asked =
            test::runProcess(QStringLiteral("dbus-send"),
                             {QStringLiteral("--session"), QStringLiteral("--print-reply=literal"),
                              QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                              QStringLiteral("org.a11y.Bus.GetAddress")},
                             {}, 10s);
        ASSERT_EQ(asked.exitCode, 0);
        qputenv("AT_SPI_BUS_ADDRESS", asked.out.trimmed());
        // The launcher that answers: this one, or one the bus started for the first question.
        const test::ProcessResult owner = test::runProcess(
            QStringLiteral("dbus-send"),
            {QStringLiteral("--session"), QStringLiteral("--print-reply=literal"),
             QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
             QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"), QStringLiteral("string:org.a11y.Bus")},
            {}, 10s);
        ASSERT_EQ(owner.exitCode, 0);
        launcherPid_ = QString::fromUtf8(owner.out).simplified().section(QLatin1Char(' '), -1).toInt();
        ASSERT_GT(launcherPid_, 0) << owner.out.toStdString();
        ASSERT_TRUE(app.start()) << app.error().toStdString();
    }
    void TearDown() override {
        if (launcherPid_ > 0) {
            ::kill(launcherPid_, SIGCONT);
            ::kill(launcherPid_, SIGTERM);
        }
        for (QProcess* process : {&launcher_, &bus_}) {
            process->terminate();
            if (!process->waitForFinished(5000)) process->kill();
        }
    }

    static bool setSwitch(bool on) {
        return test::runProcess(QStringLiteral("dbus-send"),
                                {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                 QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                 QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                                 QStringLiteral("string:org.a11y.Status"), QStringLiteral("string:IsEnabled"),
                                 QStringLiteral("variant:boolean:") + (on ? "true" : "false")},
                                {}, 5s)
                   .exitCode == 0;
    }
    void pauseLauncher(bool paused) {
        if (launcherPid_ > 0) ::kill(launcherPid_, paused ? SIGSTOP : SIGCONT);
    }

    // Asked on the desktop queue, as Tavo asks.
    template <typename Work> auto onQueue(Work work) {
        std::optional<std::invoke_result_t<Work&>> answer;
        services->perform(&context_, std::move(work), [&](auto result) { answer = result; });
        EXPECT_TRUE(test::waitUntil([&] { return answer.has_value(); }, 20s)) << "the desktop queue never answered";
        return answer.value_or(std::invoke_result_t<Work&>{});
    }
    AccessibilitySwitch switchNow() {
        return onQueue([this] { return services->focusedText->switchState(); });
    }
    AppContextSnapshot captureOf(const QString& field) {
        EXPECT_TRUE(app.focus(field));
        std::optional<AppContextSnapshot> snapshot;
        capture->capture([&](AppContextSnapshot taken) { snapshot = taken; });
        EXPECT_TRUE(test::waitUntil([&] { return snapshot.has_value(); }, 20s));
        return snapshot.value_or(AppContextSnapshot{});
    }

    QProcess bus_;
    QProcess launcher_;
    pid_t launcherPid_ = 0;
    TestFieldApp app;
    QObject context_;
    std::unique_ptr<DesktopServices> services;
    std::optional<ContextCapture> capture;
};

TEST_F(LateAccessibilityTest, ALateAnswerIsNeverOffAndAFieldTavoCannotSeeKeepsNothing) {
    // Tavo starts while the launcher is too busy to answer: no answer yet is no "off".
    pauseLauncher(true);
    services = ThisDesktop::desktopServices();
    capture.emplace(*services);
    EXPECT_EQ(switchNow(), AccessibilitySwitch::unknown);
    EXPECT_TRUE(onQueue([this] { return services->isTrusted(); })) << "a late answer was taken for \"off\"";

    // The focused field cannot be seen yet: it may be a password one, so nothing is kept.
    const AppContextSnapshot blind = captureOf(QStringLiteral("text"));
    EXPECT_TRUE(blind.isSecureField);
    EXPECT_FALSE(blind.privacyPolicy().allowsHistory);
    TextInserter inserter(*services, nullptr);
    std::optional<TextInserter::Result> result;
    inserter.insert(QStringLiteral("hunter2"), blind, [&](TextInserter::Result r) { result = r; });
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }, 20s));
    EXPECT_EQ(*result, TextInserter::Result::inserted);
    EXPECT_TRUE(test::waitUntil([&] { return app.value(QStringLiteral("text")) == QLatin1String("hunter2"); }, 10s))
        << "the field holds \"" << app.value(QStringLiteral("text")).toStdString() << "\"";
    EXPECT_TRUE(test::waitUntil([&] { return app.clipboardText().isEmpty(); }, 10s))
        << "the dictation stayed on the clipboard: " << app.clipboardText().toStdString();

    // The answer comes; then the launcher is late again: the last answer stands.
    pauseLauncher(false);
    EXPECT_TRUE(test::waitUntil([&] { return switchNow() == AccessibilitySwitch::on; }, 20s));
    EXPECT_FALSE(captureOf(QStringLiteral("text")).isSecureField) << "a field Tavo can see is described";
    pauseLauncher(true);
    EXPECT_EQ(switchNow(), AccessibilitySwitch::on);
    EXPECT_TRUE(onQueue([this] { return services->isTrusted(); }));
    EXPECT_FALSE(captureOf(QStringLiteral("text")).isSecureField) << "a field Tavo can see is described";

    // Switched off for real: followed from the launcher's signal.
    pauseLauncher(false);
    ASSERT_TRUE(setSwitch(false));
    EXPECT_TRUE(test::waitUntil([&] { return switchNow() == AccessibilitySwitch::off; }, 20s));
    EXPECT_FALSE(onQueue([this] { return services->isTrusted(); }));
    ASSERT_TRUE(setSwitch(true));
    EXPECT_TRUE(test::waitUntil([&] { return switchNow() == AccessibilitySwitch::on; }, 20s));
}

} // namespace
