/*
 * Checks the update path in three layers: the verdict on a feed's bytes, the fetch of a feed over
 * loopback HTTP, and the controller that decides when to look and whether to show or merely
 * announce the answer. The controller tests share one fixture, whose vectors record what was
 * presented, which pages were opened and how the announcement changed. A test publishes a feed,
 * triggers a look, runs the event loop until the records change and then compares them. Publishing
 * must come before the look that should see it.
 */
#include "app/UpdateController.h"
#include "app/ReleaseFeed.h"
#include "app/UpdateChecker.h"
#include "core/Settings.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include "app/UpdateAlert.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QMessageBox>
#include <QTcpServer>

using namespace tavo;

namespace {

// Joins the pieces without JSON escaping, so the arguments must not contain quotes or backslashes.
// feed("1.0") yields an object with the version "1.0" and the default page.
QByteArray feed(const char* version, const char* page = "https://example.org/tavo/download") {
    return QByteArray("{\"version\":\"") + version + "\",\"downloadURL\":\"" + page + "\"}";
}

TEST(ReleaseFeedTest, ComparesTheFeedWithTheRunningVersion) {
    using Kind = UpdateCheckResult::Kind;
    struct Case {
        QByteArray body;
        const char* running;
        Kind expected;
    };
    // Versions compare part by part as numbers and a missing part counts as zero: 0.10.0 beats
    // 0.9.3 because 10 > 9, and 0.1 equals 0.1.0. An empty running version is older than a
    // release. A feed needs both fields as strings, a purely numeric version, and a page on HTTPS
    // or, for loopback addresses, plain HTTP.
    const Case cases[] = {
        {feed("0.2.0"), "0.1.0", Kind::updateAvailable},
        {feed("0.10.0"), "0.9.3", Kind::updateAvailable}, // numbers, not text
        {feed("1.0"), "0.9.9", Kind::updateAvailable},
        {feed("0.1.0"), "0.1.0", Kind::upToDate},
        {feed("0.1"), "0.1.0", Kind::upToDate},
        {feed("0.0.9"), "0.1.0", Kind::upToDate}, // an older release is no update
        {feed("0.2.0"), "", Kind::updateAvailable},
        {"not json", "0.1.0", Kind::failed},
        {"[1,2]", "0.1.0", Kind::failed},
        {"{\"version\":\"0.2.0\"}", "0.1.0", Kind::failed},
        {"{\"version\":2,\"downloadURL\":\"https://example.org\"}", "0.1.0", Kind::failed},
        {feed("0.2.0-beta"), "0.1.0", Kind::failed},
        {feed("latest"), "0.1.0", Kind::failed},
        // The page goes to the desktop to open: only web addresses.
        {feed("0.2.0", "file:///etc/passwd"), "0.1.0", Kind::failed},
        {feed("0.2.0", "http://example.org/download"), "0.1.0", Kind::failed},
        {feed("0.2.0", "javascript:alert(1)"), "0.1.0", Kind::failed},
        {feed("0.2.0", "http://127.0.0.1:8080/download"), "0.1.0", Kind::updateAvailable},
    };
    for (const Case& c : cases) {
        const UpdateCheckResult result = ReleaseFeed::evaluate(c.body, QString::fromLatin1(c.running));
        EXPECT_EQ(result.kind, c.expected) << c.body.constData() << " vs " << c.running;
        // Whatever made the feed unusable, the user gets the same sentence.
        if (result.kind == Kind::failed) {
            EXPECT_EQ(result.message, QStringLiteral("The release feed could not be read."));
        }
    }
    // The table compares kinds; this one case also pins the version and page that travel with the
    // verdict.
    const UpdateCheckResult newer = ReleaseFeed::evaluate(feed("0.2.0"), QStringLiteral("0.1.0"));
    EXPECT_EQ(newer.release,
              (ReleaseInfo{QStringLiteral("0.2.0"), QUrl(QStringLiteral("https://example.org/tavo/download"))}));
}

class UpdateCheckTest : public ::testing::Test {
protected:
    UpdateCheckResult check(const QUrl& url, const QString& running = QStringLiteral("0.1.0")) {
        // A new checker per call, so no answer is carried over from an earlier check. It lives
        // until the wait ends, since the callback writes to the local result.
        UpdateChecker checker(url, running);
        std::optional<UpdateCheckResult> result;
        checker.check([&](const UpdateCheckResult& r) { result = r; });
        EXPECT_TRUE(test::waitUntil([&] { return result.has_value(); }, std::chrono::seconds(40)));
        // After a timeout the expectation above has already failed the test; the default result
        // merely lets the caller go on without reading an empty optional.
        return result.value_or(UpdateCheckResult{});
    }
    // The feed a release server would publish.
    void publish(QByteArray body, int status = 200) {
        // The path stays the same on each call, so a later publish replaces the answer that the
        // next check will get.
        test::LoopbackHttpServer::Response response;
        response.status = status;
        response.body = std::move(body);
        server.serve(QStringLiteral("/feed.json"), response);
    }
    QUrl feedURL() const { return server.url(QStringLiteral("/feed.json")); }
    test::LoopbackHttpServer server;
};

TEST_F(UpdateCheckTest, NewerSameMalformedAndUnreachable) {
    publish(feed("0.2.0"));
    UpdateCheckResult result = check(feedURL());
    EXPECT_EQ(result.kind, UpdateCheckResult::Kind::updateAvailable);
    EXPECT_EQ(result.release.version, QStringLiteral("0.2.0"));

    publish(feed("0.1.0"));
    EXPECT_EQ(check(feedURL()).kind, UpdateCheckResult::Kind::upToDate);

    // Cut off after the second key: the transfer succeeds with status 200 and the parsing fails,
    // hence the "could not be read" message and not the "could not reach" one.
    publish("{\"version\": \"0.2.0\", \"downloadURL\": ");
    result = check(feedURL());
    EXPECT_EQ(result.kind, UpdateCheckResult::Kind::failed);
    EXPECT_EQ(result.message, QStringLiteral("The release feed could not be read."));

    // The body is a valid, newer release, so the failure can come from the status alone.
    publish(feed("0.2.0"), 404);
    result = check(feedURL());
    EXPECT_EQ(result.kind, UpdateCheckResult::Kind::failed);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("Tavo could not reach the release feed.")))
        << result.message.toStdString();

    // A port nobody listens on.
    QTcpServer closed;
    // Listening without a port number lets the system pick a free one. Closing the socket again
    // leaves a port where the connection should be refused at once.
    closed.listen(QHostAddress::LocalHost);
    const quint16 port = closed.serverPort();
    closed.close();
    result = check(QUrl(QStringLiteral("http://127.0.0.1:%1/feed.json").arg(port)));
    EXPECT_EQ(result.kind, UpdateCheckResult::Kind::failed);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("Tavo could not reach the release feed.")));
}

TEST_F(UpdateCheckTest, RefusesFeedsThatAreNotSecureOrTooLarge) {
    // Plain HTTP leaves the computer only over HTTPS; no request is made.
    UpdateCheckResult result = check(QUrl(QStringLiteral("http://example.org/feed.json")));
    EXPECT_EQ(result.kind, UpdateCheckResult::Kind::failed);
    EXPECT_EQ(result.message, QStringLiteral("The release feed address is not a secure web address."));
    // A build without a feed has nothing to look at: not an error, its updates come as packages.
    result = check(QUrl());
    EXPECT_EQ(result.kind, UpdateCheckResult::Kind::noFeed);
    EXPECT_TRUE(result.message.contains(QStringLiteral("no release feed")));

    // Leading spaces are valid JSON whitespace, so this body would parse and offer 0.2.0 if it
    // were read in full. Its size is what makes it fail.
    publish(QByteArray(UpdateChecker::maximumFeedSize + 1024, ' ') + feed("0.2.0"));
    result = check(feedURL());
    EXPECT_EQ(result.kind, UpdateCheckResult::Kind::failed);
    EXPECT_EQ(result.message, QStringLiteral("The release feed could not be read."));
}

// One answer handed to the presenter, with its two callbacks kept so that a test can play the
// user: open() for going to the download page, dismissed() for closing the message.
struct Presented {
    UpdateCheckResult result;
    std::function<void()> open;
    std::function<void()> dismissed;
};

// Shows nothing and appends to the fixture's list. The log is held by reference, so the list must
// outlive the controller that owns this presenter; the controllers are locals of the test bodies
// and go before the fixture does.
class RecordingPresenter : public UpdatePresenter {
public:
    explicit RecordingPresenter(std::vector<Presented>& log) : log_(log) {}
    void present(const UpdateCheckResult& result, const QString&, std::function<void()> open,
                 std::function<void()> dismissed) override {
        log_.push_back({result, std::move(open), std::move(dismissed)});
    }

private:
    std::vector<Presented>& log_;
};

class UpdateControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A settings file in a scratch folder keeps the user's own settings out of the test and
        // the test's values out of them.
        UserDefaults::useFile(test::makeScratchDir(QStringLiteral("defaults")) + QStringLiteral("/Tavo.conf"));
        publish(feed("0.2.0"));
    }
    void publish(QByteArray body, int status = 200) {
        test::LoopbackHttpServer::Response response;
        response.status = status;
        response.body = std::move(body);
        server.serve(QStringLiteral("/feed.json"), response);
    }
    // Builds a controller for version 0.1.0 on the published feed. `active` stands for the user
    // working in Tavo at the moment an answer arrives, which decides between showing a scheduled
    // update and announcing it.
    std::unique_ptr<UpdateController> make(bool active = false) { return make(active, feedURL()); }
    QUrl feedURL() const { return server.url(QStringLiteral("/feed.json")); }
    std::unique_ptr<UpdateController> make(bool active, const QUrl& feed) {
        auto controller = std::make_unique<UpdateController>(UpdateController::Environment{
            feed, QStringLiteral("0.1.0"), std::make_unique<RecordingPresenter>(presented),
            [this](const QUrl& url) {
                opened.push_back(url);
                return true;
            },
            [active] { return active; }});
        // Set after construction, which loses no announcement as long as a controller makes no
        // request before its first use; the first test below checks that.
        controller->onUpdateAvailable = [this](bool available) { announcements.push_back(available); };
        return controller;
    }

    test::LoopbackHttpServer server;
    std::vector<Presented> presented;
    std::vector<QUrl> opened;
    // The history of the announcement: true when an update is announced, false when there is
    // nothing to announce any more. Comparing the whole vector also catches repeated calls.
    std::vector<bool> announcements;
};

TEST_F(UpdateControllerTest, NoUpdaterUntilFirstUseAndAUserCheckShowsTheAnswer) {
    auto controller = make();
    EXPECT_FALSE(controller->hasUpdater());
    // Gives work queued by the constructor a chance to run, so that a request started there would
    // be counted on the next line.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requestCount(), 0);

    controller->checkForUpdates();
    EXPECT_TRUE(controller->hasUpdater());
    ASSERT_TRUE(test::waitUntil([&] { return presented.size() == 1; }));
    EXPECT_EQ(presented[0].result.kind, UpdateCheckResult::Kind::updateAvailable);
    EXPECT_EQ(announcements, std::vector<bool>{false}); // shown: nothing left to announce
    presented[0].open();
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QStringLiteral("https://example.org/tavo/download"))});

    // A second check reuses the updater and asks the feed again.
    controller->checkForUpdates();
    ASSERT_TRUE(test::waitUntil([&] { return presented.size() == 2; }));
    EXPECT_EQ(server.requestCount(), 2);
    // Never set, the automatic setting reads as on; the next scheduled look is a day after this one.
    EXPECT_TRUE(controller->automaticallyChecksForUpdates());
    // The condition never holds, so this simply runs the event loop for 300 ms. A look that was
    // wrongly scheduled for now would raise the request count in that time.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(server.requestCount(), 2);
}

TEST_F(UpdateControllerTest, ScheduledUpdateIsAnnouncedUntilTheUserLooks) {
    auto controller = make(/*active=*/false);
    // Switching automatic checks on creates the updater, stores the setting and looks now
    // (no look was ever recorded).
    controller->setAutomaticallyChecksForUpdates(true);
    EXPECT_TRUE(controller->hasUpdater());
    EXPECT_TRUE(UserDefaults::standard().boolValue(SettingsKey::automaticallyChecksForUpdates));
    ASSERT_TRUE(test::waitUntil([&] { return !announcements.empty(); }));
    EXPECT_EQ(announcements, std::vector<bool>{true});
    // The controller was made with active = false, so the scheduled find is announced and no
    // window comes up uninvited.
    EXPECT_TRUE(presented.empty());
    ASSERT_TRUE(controller->announcedRelease().has_value());
    EXPECT_EQ(controller->announcedRelease()->version, QStringLiteral("0.2.0"));
    // The look leaves its time behind; the next scheduled one is reckoned from it.
    EXPECT_TRUE(UserDefaults::standard().object(UpdateController::lastCheckTimeKey).toDateTime().isValid());

    // The user chooses "Update Available": the answer is shown and the title goes back.
    controller->checkForUpdates();
    ASSERT_TRUE(test::waitUntil([&] { return presented.size() == 1; }));
    EXPECT_EQ(announcements.back(), false);
    EXPECT_FALSE(controller->announcedRelease().has_value());
    // Dismissing the message must not bring the announcement back, because the user has seen the
    // release.
    presented[0].dismissed();
    EXPECT_EQ(announcements.back(), false);
}

TEST_F(UpdateControllerTest, SchedulingFollowsTheSettingsAndTheLastLook) {
    // Looked an hour ago: the next scheduled look is a day after that, not now.
    UserDefaults::standard().set(UpdateController::lastCheckTimeKey, QDateTime::currentDateTimeUtc().addSecs(-3600));
    // With the last look 3600 s ago, 23 hours of the day remain, so switching a setting on makes
    // no request within the 300 ms below.
    auto controller = make();
    controller->setAutomaticallyDownloadsUpdates(true);
    EXPECT_TRUE(UserDefaults::standard().boolValue(SettingsKey::automaticallyDownloadsUpdates));
    test::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(server.requestCount(), 0);

    // Off: a scheduled update found while the user works in Tavo is shown at once.
    auto active = make(/*active=*/true);
    // Without a recorded look the next one is due immediately. The controllers of this test share
    // one settings file, so the key has to be removed before each look that should happen now.
    UserDefaults::standard().remove(UpdateController::lastCheckTimeKey);
    active->setAutomaticallyChecksForUpdates(true);
    ASSERT_TRUE(test::waitUntil([&] { return presented.size() == 1; }));
    EXPECT_EQ(announcements.back(), false);

    // A scheduled look that fails keeps an earlier announcement.
    auto quiet = make();
    UserDefaults::standard().remove(UpdateController::lastCheckTimeKey);
    // Drops what the controllers above announced, so the comparison below sees this controller's
    // calls alone.
    announcements.clear();
    quiet->setAutomaticallyChecksForUpdates(true);
    ASSERT_TRUE(test::waitUntil([&] { return announcements == std::vector<bool>{true}; }));
    publish(feed("0.2.0"), 500);
    UserDefaults::standard().remove(UpdateController::lastCheckTimeKey);
    quiet->setAutomaticallyChecksForUpdates(true);
    const int before = server.requestCount();
    ASSERT_TRUE(test::waitUntil([&] { return server.requestCount() > before; }));
    // The server counts the request before the controller has dealt with the answer. The extra 200
    // ms let the failure arrive, or the checks below would pass too early.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(announcements, std::vector<bool>{true});
    EXPECT_TRUE(quiet->announcedRelease().has_value());
}

TEST_F(UpdateControllerTest, AutomaticChecksLookAtLaunchAndThenDaily) {
    struct Case {
        const char* name;
        std::optional<bool> checks, downloads; // never written when absent
        bool feed;
        bool looks;
    };
    // Unset settings read as on, and automatic downloads need checks even when checks themselves
    // are off. With both off or no feed address, nothing may look.
    const Case cases[] = {
        {"never set", std::nullopt, std::nullopt, true, true},
        {"checks on", true, false, true, true},
        {"only downloads on", false, true, true, true},
        {"both off", false, false, true, false},
        {"no release feed", std::nullopt, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called by hand because gtest runs it once per test, not per case: each row needs a
        // settings file without the keys written by the row before, and the 0.2.0 feed.
        SetUp();
        announcements.clear();
        // Even a look an hour ago: every launch looks once.
        UserDefaults::standard().set(UpdateController::lastCheckTimeKey,
                                     QDateTime::currentDateTimeUtc().addSecs(-3600));
        if (c.checks) UserDefaults::standard().set(SettingsKey::automaticallyChecksForUpdates, *c.checks);
        if (c.downloads) UserDefaults::standard().set(SettingsKey::automaticallyDownloadsUpdates, *c.downloads);
        // The server lives through all the rows, so requests are counted from here and not from
        // zero.
        const int before = server.requestCount();
        auto controller = make(false, c.feed ? feedURL() : QUrl());
        controller->startAutomaticChecks();
        if (c.looks) {
            ASSERT_TRUE(test::waitUntil([&] { return announcements == std::vector<bool>{true}; }));
            EXPECT_EQ(server.requestCount(), before + 1);
        }
        // The next look is a day away.
        test::waitUntil([] { return false; }, std::chrono::milliseconds(300));
        EXPECT_EQ(server.requestCount(), before + (c.looks ? 1 : 0));
        // Rows that must not look do not create the updater either.
        EXPECT_EQ(controller->hasUpdater(), c.looks);
        EXPECT_TRUE(presented.empty());
    }
}

TEST_F(UpdateControllerTest, AFailedUserCheckKeepsTheUpdateFoundEarlier) {
    auto controller = make(/*active=*/false);
    controller->startAutomaticChecks();
    // Establishes the earlier find; without it the failed check below would have nothing to keep.
    ASSERT_TRUE(test::waitUntil([&] { return announcements == std::vector<bool>{true}; }));

    publish(feed("0.2.0"), 500);
    controller->checkForUpdates();
    ASSERT_TRUE(test::waitUntil([&] { return presented.size() == 1; }));
    EXPECT_EQ(presented[0].result.kind, UpdateCheckResult::Kind::failed);
    presented[0].dismissed();
    // The menu still says "Update Available": the release found earlier has not gone away.
    EXPECT_EQ(announcements, std::vector<bool>{true});
    ASSERT_TRUE(controller->announcedRelease().has_value());
    EXPECT_EQ(controller->announcedRelease()->version, QStringLiteral("0.2.0"));

    // An answer from the feed does replace it.
    publish(feed("0.1.0"));
    // The feed now names the running version, so the answer is "up to date": shown to the user,
    // and the announcement is withdrawn.
    controller->checkForUpdates();
    ASSERT_TRUE(test::waitUntil([&] { return presented.size() == 2; }));
    EXPECT_EQ(announcements.back(), false);
    EXPECT_FALSE(controller->announcedRelease().has_value());
}

TEST_F(UpdateControllerTest, WithoutAFeedTheUserLearnsWhereUpdatesComeFrom) {
    // Uses the real alert instead of the recorder. The two functions for opening a page and for
    // asking whether Tavo is active stay empty, as this test neither opens the page nor runs a
    // scheduled look.
    auto controller = std::make_unique<UpdateController>(UpdateController::Environment{
        QUrl(), QStringLiteral("0.1.0"), std::make_unique<UpdateAlert>(), nullptr, nullptr});
    controller->checkForUpdates();
    QMessageBox* box = nullptr;
    // The alert is reached through the application's windows, since the controller does not hand
    // it out. The cast gives null for another kind of widget, and the wait then goes on.
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("tavo.update.alert") && widget->isVisible())
                box = qobject_cast<QMessageBox*>(widget);
        return box != nullptr;
    }));
    EXPECT_EQ(box->icon(), QMessageBox::Information);
    // The test runs from its build folder, as a copy built from the source code does: no package
    // manager updates it.
    EXPECT_EQ(box->text(), QStringLiteral("This copy was built from its source code"));
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("build a newer version")));
    // For a person to look at.
    QString folder = qEnvironmentVariable("TAVO_ARTIFACTS_DIR");
    // Without TAVO_ARTIFACTS_DIR the picture goes to a scratch folder, so the drawing and saving
    // are tested either way.
    if (folder.isEmpty()) folder = test::makeScratchDir(QStringLiteral("artifacts"));
    QDir().mkpath(folder);
    EXPECT_TRUE(box->grab().save(folder + QStringLiteral("/update-without-feed.png")));
    box->close();
}

} // namespace
