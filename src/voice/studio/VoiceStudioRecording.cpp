// The voice card's actions: recording the reference passage with consent, the level meter and
// the clock, the verdict, saving, previewing and deleting the voice, and the one player that
// the preview and the output share.
#include "voice/studio/VoiceStudioWindowController.h"

#include "core/MainThread.h"
#include "core/TavoError.h"
#include "platform/AudioPlayer.h"
#include "platform/AudioRecorder.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoHooks.h"
#include "ui/TavoLabel.h"
#include "ui/TavoPalette.h"
#include "voice/LocalVoiceSynthesisEngine.h"
#include "voice/VoiceModelStore.h"
#include "voice/VoiceProfileStore.h"
#include "voice/studio/VoiceStudioWidgets.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QProgressBar>

#include <cmath>

namespace tavo {
namespace {

// The system red of the running clock.
const QColor recordingRed(0xFF, 0x45, 0x3A);

// Limits in seconds: minimum and maximum go to the quality check, while lastWholeSecond is
// compared with the running clock.
struct TakeBounds {
    double minimum;
    double maximum;
    int lastWholeSecond; // the clock stops the take once its whole seconds pass this
};

// For the quick passage the clock shows 17 and goes on; the first tick that reads 18 ends the
// take. The full passage ends in the same way at 1200.
TakeBounds boundsFor(VoiceEnrollmentMode mode) {
    return mode == VoiceEnrollmentMode::full ? TakeBounds{300, 1200, 1199} : TakeBounds{8, 18, 17};
}

// Milliseconds since the first call, from a clock that changes of the system time do not move.
// Only differences mean anything. The first recording may well start at 0, so recordingStartedAt_
// is tested for presence, not for its value.
qint64 monotonicMilliseconds() {
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

} // namespace

// recordingStartedAt_ holding a value is what "recording" means throughout the controller.
void VoiceStudioWindowController::toggleRecording() {
    if (recordingStartedAt_)
        stopRecording();
    else
        startRecording();
}

// Clears what the last take left behind, then opens the microphone. Consent is checked here as
// well as through the button's enabled state. A pending take is dropped as soon as a new one
// begins, even if the new one fails.
void VoiceStudioWindowController::startRecording() {
    if (!consentCheckbox_->isChecked()) {
        qualityLabel_->setText(QStringLiteral("Confirm that this is your voice before recording."));
        return;
    }
    stopAnyPlayback();
    voiceFeedback_.reset();
    recordingSamples_.reset();
    // The mode is fixed for this take and kept until it is saved or rejected, because showing the
    // page again resets the selected mode.
    recordingEnrollmentMode_ = selectedEnrollmentMode_;
    saveVoiceButton_->hide();
    playReferenceButton_->hide();
    VoiceStudioWidgets::setFraction(*recordingMeter_, 0);

    // The level is measured on the audio thread; only the number travels to the main thread.
    const QPointer<VoiceStudioWindowController> self(this);
    services_.recorder->setSamplesHandler([self](const std::vector<float>& block) {
        // An empty block would divide by zero below.
        if (block.empty()) return;
        double energy = 0;
        for (const float sample : block)
            energy += static_cast<double>(sample) * sample;
        // Root mean square of the block. The meter multiplies it by 12 and caps it at 1, so a
        // level of 0.05 fills 0.6 of the bar and about 0.083 already fills it.
        const double level = std::sqrt(energy / static_cast<double>(block.size()));
        postToMain([self, level] {
            // A level that arrives after the stop would leave the meter lit on a finished take.
            if (self && self->recordingStartedAt_)
                VoiceStudioWidgets::setFraction(*self->recordingMeter_, std::min(level * 12.0, 1.0));
        });
    });
    // The page shows the recording at once; the sound server is reached on the recorder's own
    // queue. The recorder never answers a stopped start and dies with this page.
    const QString idleTitle = recordButton_->title();
    // A failure is reported later, when the button already says Stop Recording, so the title from
    // before the start travels with the callback.
    services_.recorder->start([this, idleTitle](std::optional<TavoError> failure) {
        if (failure) recordingFailed(*failure, idleTitle);
    });
    // Must be set before updateRecordingTimer is called below; that call shows 00:00 at once
    // instead of the last take's time until the first tick.
    recordingStartedAt_ = monotonicMilliseconds();
    recordButton_->setTitle(QStringLiteral("Stop Recording"));
    qualityLabel_->setText(
        QStringLiteral("Recording locally… read all three sentences exactly as written, then stop."));
    recordingTimeLabel_->setTextColor(recordingRed);
    if (onCaptureStateChange) onCaptureStateChange(true);
    recordingTimer_.start();
    updateRecordingTimer();
}

// Undoes startRecording without asking the recorder for samples. Clearing recordingStartedAt_ also
// makes levels still queued for the main thread fall away. The listener told of a capture by true
// is now told false.
void VoiceStudioWindowController::recordingFailed(const TavoError& error, const QString& idleTitle) {
    services_.recorder->setSamplesHandler(nullptr);
    recordingTimer_.stop();
    recordingStartedAt_.reset();
    recordingEnrollmentMode_.reset();
    recordingTimeLabel_->setTextColor(TavoPalette::secondaryText());
    VoiceStudioWidgets::setFraction(*recordingMeter_, 0);
    recordButton_->setTitle(idleTitle);
    qualityLabel_->setText(QStringLiteral("Could not record: ") + error.message());
    if (onCaptureStateChange) onCaptureStateChange(false);
}

// Does nothing when idle, so a caller need not check first.
void VoiceStudioWindowController::stopRunningRecording() {
    if (recordingStartedAt_) stopRecording();
}

bool VoiceStudioWindowController::eventFilter(QObject* watched, QEvent* event) {
    // Nobody reads the passage to a page that is off the screen (another route, its window
    // hidden or minimised): the microphone closes as if Stop had been clicked.
    if (watched == content_.data() && event->type() == QEvent::Hide) stopRunningRecording();
    // The event is only observed; the base class returns false and the page still handles it.
    return QObject::eventFilter(watched, event);
}

void VoiceStudioWindowController::updateRecordingTimer() {
    const qint64 elapsed = recordingStartedAt_ ? monotonicMilliseconds() - *recordingStartedAt_ : 0;
    // Whole seconds are cut, not rounded: 17,900 ms shows 00:17 and lets a quick take go on,
    // 18,050 ms shows 00:18 and ends it.
    const qint64 seconds = std::max<qint64>(elapsed / 1000, 0);
    recordingTimeLabel_->setText(
        QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0')));
    const VoiceEnrollmentMode mode = recordingEnrollmentMode_.value_or(selectedEnrollmentMode_);
    if (recordingStartedAt_ && seconds > boundsFor(mode).lastWholeSecond) stopRecording();
}

// Closes the microphone, then judges the take. A stop by click, by the clock or by the page being
// hidden comes through here, so all get the same verdict. The widgets are set directly, without
// refreshState.
void VoiceStudioWindowController::stopRecording() {
    services_.recorder->setSamplesHandler(nullptr);
    std::vector<float> samples = services_.recorder->stop();
    recordingTimer_.stop();
    recordingStartedAt_.reset();
    recordingTimeLabel_->setTextColor(TavoPalette::secondaryText());
    VoiceStudioWidgets::setFraction(*recordingMeter_, 0);
    recordButton_->setTitle(profile_ ? QStringLiteral("Replace Recording") : QStringLiteral("Record Again"));
    if (onCaptureStateChange) onCaptureStateChange(false);

    const VoiceEnrollmentMode mode = recordingEnrollmentMode_.value_or(selectedEnrollmentMode_);
    const TakeBounds bounds = boundsFor(mode);
    const VoiceRecordingQuality quality = VoiceProfileStore::recordingQuality(samples, bounds.minimum, bounds.maximum);
    qualityLabel_->setText(quality.message());
    // A rejected take leaves nothing to save. The preview button comes back only if there is a
    // saved voice to play.
    if (!quality.isAcceptable()) {
        recordingSamples_.reset();
        saveVoiceButton_->hide();
        playReferenceButton_->setVisible(profile_.has_value());
        recordingEnrollmentMode_.reset();
        return;
    }
    // Moved only after the quality check has read the samples. The take's mode stays set, because
    // saveVoice needs it.
    recordingSamples_ = std::move(samples);
    saveVoiceButton_->show();
    saveVoiceButton_->setEnabled(true);
    playReferenceButton_->show();
}

void VoiceStudioWindowController::saveVoice() {
    if (!recordingSamples_) return;
    stopAnyPlayback();
    try {
        // If saving throws, profile_ keeps its old value and the take and its mode remain, so the
        // user can try again.
        profile_ = VoiceProfileStore::save(*recordingSamples_, voiceNameField_->text(),
                                           recordingEnrollmentMode_.value_or(selectedEnrollmentMode_));
    } catch (const TavoError& error) {
        qualityLabel_->setText(QStringLiteral("Could not save your voice: ") + error.message());
        return;
    }
    // The take is cleared before the refresh; otherwise the page would still offer to save it.
    recordingSamples_.reset();
    recordingEnrollmentMode_.reset();
    voiceFeedback_ =
        VoiceModelStore::isInstalled(services_.manifest)
            ? QStringLiteral("✓ Saved. Your voice is ready—type on the right and generate audio.")
            : QStringLiteral("✓ Saved. Next, install the voice engine on the right once; Tavo handles the files "
                             "for you.");
    unloadEngine();
    refreshState();
}

void VoiceStudioWindowController::playReference() {
    // The button's title is the state here, so this text must match the one playAudio sets. A
    // pending take is previewed before the saved voice.
    if (playReferenceButton_->title() == QStringLiteral("Stop Preview")) {
        stopAnyPlayback();
        return;
    }
    QString path;
    if (recordingSamples_) {
        try {
            path = VoiceProfileStore::writePreview(*recordingSamples_);
        } catch (const TavoError& error) {
            qualityLabel_->setText(QStringLiteral("Could not play the recording: ") + error.message());
            return;
        }
    } else {
        path = VoiceProfileStore::referencePath();
    }
    playAudio(path, false);
}

void VoiceStudioWindowController::deleteVoice() {
    if (!TavoHooks::confirm(QStringLiteral("Delete your Tavo voice?"),
                            QStringLiteral("The reference recording and local voice profile will be permanently "
                                           "removed from this computer. Generated audio is kept."),
                            QStringLiteral("Delete Voice")))
        return;
    // Playback ends before the files are removed. The members are cleared only once removal has
    // succeeded, so after a failure the page still shows the voice that is on disk.
    stopAnyPlayback();
    try {
        VoiceProfileStore::remove();
    } catch (const TavoError& error) {
        qualityLabel_->setText(QStringLiteral("Could not delete your voice: ") + error.message());
        return;
    }
    profile_.reset();
    recordingSamples_.reset();
    voiceFeedback_.reset();
    unloadEngine();
    refreshState();
}

void VoiceStudioWindowController::unloadEngine() { synthesisEngine_->unload(); }

// Returns true when the caller must not play. Without a callback nothing is refused. The message
// goes to the card whose button was pressed.
bool VoiceStudioWindowController::refusePlaybackDuringMeeting(bool isOutput) {
    if (!isMeetingCapturing || !isMeetingCapturing()) return false;
    const QString message = QStringLiteral("Playback waits until Meeting Mode stops recording, so the meeting does not "
                                           "record this audio.");
    if (isOutput)
        generationStatusLabel_->setText(message);
    else
        qualityLabel_->setText(message);
    return true;
}

// Preview and output share one player, so both titles are reset. The player is rewound but kept,
// which lets playAudio use it again for the same output.
void VoiceStudioWindowController::stopAnyPlayback() {
    if (audioPlayer_) {
        audioPlayer_->pause();
        audioPlayer_->setCurrentTime(0);
    }
    playbackTimer_.stop();
    playReferenceButton_->setTitle(QStringLiteral("Play Preview"));
    playOutputButton_->setTitle(QStringLiteral("Play"));
}

void VoiceStudioWindowController::playAudio(const QString& path, bool isOutput) {
    // Refused before anything else changes, so the player and the button titles stay as they were.
    if (refusePlaybackDuringMeeting(isOutput)) return;
    stopAnyPlayback();
    // Only output is reused. A preview is opened anew, since a new recording can stand behind the
    // same path.
    if (isOutput && audioPlayer_ && audioPlayerPath_ == path) {
        audioPlayer_->setCurrentTime(0);
    } else {
        try {
            audioPlayer_ = services_.openPlayer(path);
            // Recorded only after the player opened, so path and player stay a pair.
            audioPlayerPath_ = path;
        } catch (const TavoError& error) {
            qualityLabel_->setText(QStringLiteral("Could not play audio: ") + error.message());
            return;
        }
    }
    try {
        audioPlayer_->play();
    } catch (const TavoError& error) {
        qualityLabel_->setText(QStringLiteral("Could not play audio: ") + error.message());
        return;
    }
    if (isOutput)
        playOutputButton_->setTitle(QStringLiteral("Pause"));
    else
        playReferenceButton_->setTitle(QStringLiteral("Stop Preview"));
    startPlaybackTimer(isOutput);
}

void VoiceStudioWindowController::startPlaybackTimer(bool isOutput) {
    playbackTimer_.stop();
    // The timer outlives each playback; without this, every start would add another handler to the
    // same tick.
    playbackTimer_.disconnect(this);
    playbackTimerIsOutput_ = isOutput;
    connect(&playbackTimer_, &QTimer::timeout, this, [this] {
        // A player without a length would divide by zero below.
        if (!audioPlayer_ || audioPlayer_->duration() <= 0) return;
        const bool output = playbackTimerIsOutput_;
        const double position = audioPlayer_->currentTime();
        const double duration = audioPlayer_->duration();
        if (output) VoiceStudioWidgets::setFraction(*playbackProgress_, position / duration);
        if (audioPlayer_->isPlaying()) return;
        playbackTimer_.stop();
        if (output) {
            playOutputButton_->setTitle(QStringLiteral("Play"));
            // Stopping within the last 0.05 s counts as the end: at 9.96 of 10 s the bar is
            // filled. A pause at 4 s leaves it at 0.4.
            if (position >= duration - 0.05) VoiceStudioWidgets::setFraction(*playbackProgress_, 1);
        } else {
            playReferenceButton_->setTitle(QStringLiteral("Play Preview"));
        }
    });
    playbackTimer_.start();
}

} // namespace tavo
