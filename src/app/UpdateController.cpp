/*
 * Decides when to look for a newer release and whether to show the answer or only announce it.
 * updater() makes the checker and its timer on first use; the timer fires scheduledCheck(), and
 * each answer stores its time and leads back to scheduleNextCheck(), which derives the next wait
 * from that stored time. Answers to the user's own look go to the presenter, while a scheduled
 * look goes there only for a newer release found with the application active. Otherwise announced_
 * keeps the release until the feed gives a later answer.
 */
#include "app/UpdateController.h"

#include "app/UpdateAlert.h"
#include "app/UpdateChecker.h"
#include "core/Log.h"
#include "core/Settings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#ifndef TAVO_UPDATE_FEED_URL
#define TAVO_UPDATE_FEED_URL ""
#endif

namespace tavo {

const QString& UpdateController::lastCheckTimeKey = SettingsKey::lastUpdateCheckTime;

struct UpdateController::Updater {
    explicit Updater(const Environment& environment) : checker(environment.feed, environment.runningVersion) {
        // Single shot, because each wait is worked out afresh once a look has been answered.
        timer.setSingleShot(true);
        timer.setTimerType(Qt::VeryCoarseTimer);
    }
    UpdateChecker checker;
    QTimer timer;
};

QUrl UpdateController::buildFeed() { return QUrl(QStringLiteral(TAVO_UPDATE_FEED_URL)); }

UpdateController::UpdateController(QObject* parent)
    : UpdateController(Environment{
                           buildFeed(),
                           QCoreApplication::applicationVersion(),
                           std::make_unique<UpdateAlert>(),
                           [](const QUrl& url) { return QDesktopServices::openUrl(url); },
                           [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; },
                       },
                       parent) {}

UpdateController::UpdateController(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)) {}

// Defined here, where Updater is complete, because the unique_ptr needs the full type to delete
// it.
UpdateController::~UpdateController() = default;

// Making the updater also starts the schedule, so a first call may lead to a look by itself.
// updater_ must be set before scheduleNextCheck(), which returns at once without it.
UpdateController::Updater& UpdateController::updater() {
    if (!updater_) {
        updater_ = std::make_unique<Updater>(environment_);
        connect(&updater_->timer, &QTimer::timeout, this, &UpdateController::scheduledCheck);
        scheduleNextCheck();
    }
    return *updater_;
}

void UpdateController::checkForUpdates() {
    // The user's look stands in for a scheduled one due now; the schedule restarts from its answer.
    Updater& current = updater();
    current.timer.stop();
    current.checker.check([self = QPointer<UpdateController>(this)](const UpdateCheckResult& result) {
        if (!self) return;
        // Stored before scheduleNextCheck() reads it back. A failed look counts too, so the next
        // scheduled one is a full interval away.
        UserDefaults::standard().set(lastCheckTimeKey, QDateTime::currentDateTimeUtc());
        self->present(result);
        self->scheduleNextCheck();
    });
}

// Looks at launch however recent the stored time is: start(0) replaces the wait that updater() may
// just have set.
void UpdateController::startAutomaticChecks() {
    if (environment_.feed.isEmpty() || !automaticChecksAreOn()) return;
    updater().timer.start(0);
}

// Either setting alone keeps the daily look going; both must be off for the timer to stop.
bool UpdateController::automaticChecksAreOn() const {
    return Settings::automaticallyChecksForUpdates() || Settings::automaticallyDownloadsUpdates();
}

bool UpdateController::automaticallyChecksForUpdates() {
    updater();
    return Settings::automaticallyChecksForUpdates();
}

void UpdateController::setAutomaticallyChecksForUpdates(bool on) {
    updater();
    Settings::setBool(SettingsKey::automaticallyChecksForUpdates, on);
    // If updater() has just made the updater, it planned with the old value; this call applies the
    // new one, starting or stopping the timer.
    scheduleNextCheck();
}

bool UpdateController::automaticallyDownloadsUpdates() {
    updater();
    return Settings::automaticallyDownloadsUpdates();
}

void UpdateController::setAutomaticallyDownloadsUpdates(bool on) {
    updater();
    Settings::setBool(SettingsKey::automaticallyDownloadsUpdates, on);
    scheduleNextCheck();
}

void UpdateController::scheduleNextCheck() {
    if (!updater_) return;
    QTimer& timer = updater_->timer;
    if (!automaticChecksAreOn() || environment_.feed.isEmpty()) {
        timer.stop();
        return;
    }
    const QDateTime last = UserDefaults::standard().object(lastCheckTimeKey).toDateTime();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Stays 0, meaning a look at the next turn of the event loop, when no time is stored or the
    // stored one lies in the future because the clock was set back. A look 20 h ago gives 24 - 20
    // = 4 h; one 30 h ago gives -6 h, which is raised to 0.
    qint64 wait = 0;
    if (last.isValid() && last <= now) {
        const qint64 since = last.msecsTo(now);
        const qint64 interval = std::chrono::milliseconds(checkInterval).count();
        wait = std::max<qint64>(0, interval - since);
    }
    timer.start(std::chrono::milliseconds(wait));
}

void UpdateController::scheduledCheck() {
    updater().checker.check([self = QPointer<UpdateController>(this)](const UpdateCheckResult& result) {
        if (!self) return;
        UserDefaults::standard().set(lastCheckTimeKey, QDateTime::currentDateTimeUtc());
        switch (result.kind) {
        case UpdateCheckResult::Kind::updateAvailable:
            // Shown at once only while the user works in Tavo; otherwise a gentle reminder: the
            // status menu's item says "Update Available" until the user looks.
            if (self->environment_.applicationIsActive && self->environment_.applicationIsActive()) {
                self->present(result);
            } else {
                // Set before announce(), so a listener that asks for announcedRelease() finds the
                // release there.
                self->announced_ = result.release;
                self->announce(true);
            }
            break;
        case UpdateCheckResult::Kind::upToDate:
            self->announced_.reset();
            self->announce(false);
            break;
        case UpdateCheckResult::Kind::failed:
        case UpdateCheckResult::Kind::noFeed:
            // Tried again at the next turn; an announcement already made stands.
            Log::info(QStringLiteral("Updates"), QStringLiteral("Scheduled check failed: ") + result.message);
            break;
        }
        self->scheduleNextCheck();
    });
}

void UpdateController::present(const UpdateCheckResult& result) {
    // Only an answer from the feed replaces what an earlier look found: a look that failed
    // leaves "Update Available" standing.
    const bool answered =
        result.kind == UpdateCheckResult::Kind::updateAvailable || result.kind == UpdateCheckResult::Kind::upToDate;
    if (answered) {
        announced_.reset();
        announce(false);
    }
    if (!environment_.presenter) return;
    // Copied out of the result, because the user may open the page after the result is gone.
    const QUrl page = result.release.downloadPage;
    environment_.presenter->present(
        result, environment_.runningVersion,
        [self = QPointer<UpdateController>(this), page] {
            if (self && self->environment_.openURL && !self->environment_.openURL(page))
                Log::error(QStringLiteral("Updates"), QStringLiteral("Could not open ") + page.toString());
        },
        [self = QPointer<UpdateController>(this), answered] {
            // Closing an answer from the feed counts as having seen it; closing a failure leaves
            // the reminder alone.
            if (self && answered) self->announce(false);
        });
}

void UpdateController::announce(bool available) {
    if (onUpdateAvailable) onUpdateAvailable(available);
}

} // namespace tavo
