#pragma once

#include "app/ReleaseFeed.h"
#include "app/UpdatePresenter.h"

#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tavo {

class UpdateChecker;

// Tavo's only contact with software updates. Linux installs come from packages, so nothing is
// installed here: the updater looks at the release feed, tells the user about a newer
// release and opens its download page. The updater is made at launch when automatic checks
// are on, else on first use (a check, or a change of an automatic-update setting); from then
// on it looks once a day while automatic checks are on. Main thread only.
class UpdateController : public QObject {
public:
    struct Environment {
        QUrl feed;                                  // the release feed
        QString runningVersion;                     // this build's version
        std::unique_ptr<UpdatePresenter> presenter; // shows the answer to a check the user asked for
        std::function<bool(const QUrl&)> openURL;   // hands a web page to the desktop
        std::function<bool()> applicationIsActive;  // one of Tavo's windows has the focus
    };
    // The build's release feed, this program's version, and the desktop's windows and browser.
    explicit UpdateController(QObject* parent = nullptr);
    UpdateController(Environment environment, QObject* parent = nullptr);
    ~UpdateController() override;

    // True: a newer release waits that the user has not been shown; false once they have seen it.
    std::function<void(bool)> onUpdateAvailable;

    // Looks now and shows the answer (the status menu's and the pages' "Check for Updates").
    void checkForUpdates();
    // At launch: while automatic checks are on (as they are until switched off), looks now and
    // then once a day. A build without a release feed never looks.
    void startAutomaticChecks();

    bool automaticallyChecksForUpdates();
    void setAutomaticallyChecksForUpdates(bool on);
    // Kept for the Settings page. No package can be installed from here, so it only asks for
    // the same daily look as automatic checks do.
    bool automaticallyDownloadsUpdates();
    void setAutomaticallyDownloadsUpdates(bool on);

    bool hasUpdater() const { return updater_ != nullptr; }
    // This build looks for new versions itself; without a feed they come with the package manager.
    bool hasReleaseFeed() const { return !environment_.feed.isEmpty(); }
    const std::optional<ReleaseInfo>& announcedRelease() const { return announced_; }

    static constexpr std::chrono::hours checkInterval{24};
    // When the updater last looked at the feed (its own key in the user defaults).
    static const QString& lastCheckTimeKey;
    // The feed address this build was configured with (empty when none).
    static QUrl buildFeed();

private:
    struct Updater;
    Updater& updater();
    bool automaticChecksAreOn() const;
    void scheduleNextCheck();
    void scheduledCheck();
    void present(const UpdateCheckResult& result);
    void announce(bool available);

    Environment environment_;
    std::unique_ptr<Updater> updater_;
    std::optional<ReleaseInfo> announced_;
};

} // namespace tavo
