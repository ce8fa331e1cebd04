// The engine card and the generation card: installing, pausing and removing the voice
// engine; generating speech (the engine is verified, and repaired if need be, first); playing
// the result; exporting it as WAV or M4A; showing it in the file manager.
#include "voice/studio/VoiceStudioWindowController.h"

#include "core/MainThread.h"
#include "core/SerialQueue.h"
#include "core/TavoError.h"
#include "platform/AudioPlayer.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoHooks.h"
#include "ui/TavoLabel.h"
#include "voice/LocalVoiceSynthesisEngine.h"
#include "voice/VoiceAudioExport.h"
#include "voice/VoiceModelDownload.h"
#include "voice/studio/VoiceStudioWidgets.h"

#include <QComboBox>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tavo {
namespace {

using VoiceStudioWidgets::setFraction;

const QString pausedMessage = QStringLiteral("Installation paused. Tavo will reuse completed files when you resume.");
const QString cancelledGeneration = QStringLiteral("Generation cancelled. Your text is still here.");

// 50 of 200 bytes give 0.25. A total below 1 counts as no progress, which also avoids dividing by
// zero, and the clamp holds the bar at full if more bytes are reported than the total.
double downloadFraction(const VoiceModelDownloadProgress& progress) {
    if (progress.totalBytes < 1) return 0;
    return std::clamp(static_cast<double>(progress.completedBytes) / static_cast<double>(progress.totalBytes), 0.0,
                      1.0);
}

// "a/b/model.bin" gives "model.bin", and a trailing slash makes no difference. A path with no
// parts at all, empty or only slashes, comes back as it is.
QString lastComponent(const QString& path) {
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? path : parts.constLast();
}

} // namespace

// One button with three meanings, tested in this order: an installed engine is removed after a
// confirmation, a running installation is paused, and otherwise an installation starts. The
// callbacks hold a QPointer because they may run after the controller is gone.
void VoiceStudioWindowController::toggleModelDownload() {
    const QPointer<VoiceStudioWindowController> self(this);
    if (VoiceModelStore::isInstalled(services_.manifest)) {
        if (!TavoHooks::confirm(QStringLiteral("Remove the local voice engine?"),
                                QStringLiteral("This frees approximately %1. Your voice recording and generated audio "
                                               "will remain on this computer.")
                                    .arg(VoiceModelStore::sizeText()),
                                QStringLiteral("Remove Model")))
            return;
        // The files are deleted inside the callback given to unload, not right after the call, so
        // the engine is dealt with before its model disappears from disk. Either outcome leaves a
        // sentence in modelFeedback_ before the state is refreshed.
        synthesisEngine_->unload([self] {
            if (!self) return;
            try {
                VoiceModelStore::remove(self->services_.manifest);
                self->modelFeedback_ =
                    QStringLiteral("Voice engine removed. Install it again whenever you want to create audio.");
            } catch (const TavoError& error) {
                self->modelFeedback_ = QStringLiteral("Could not remove the voice engine: ") + error.message();
            }
            self->refreshState();
        });
        return;
    }
    if (downloadTask_) {
        // The run winds down in the background; its ending is recognised as an old run's.
        downloadTask_->cancel();
        // With the task gone, the next press starts a new installation instead of cancelling
        // again. Raising the run number makes any progress the old run still reports fall on deaf
        // ears.
        downloadTask_.reset();
        ++downloadRun_;
        modelProgress_->hide();
        modelFeedback_ = pausedMessage;
        refreshState();
        return;
    }
    modelFeedback_.reset();
    // The bar starts at what is already on disk, so a resumed installation does not appear to
    // begin from nothing. The total is raised to at least 1 to keep the division valid.
    setFraction(*modelProgress_,
                static_cast<double>(VoiceModelStore::installedSize(services_.manifest)) /
                    static_cast<double>(std::max<std::int64_t>(VoiceModelStore::totalBytes(services_.manifest), 1)));
    modelProgress_->show();
    modelStatusLabel_->setText(QStringLiteral("Preparing the private voice engine…"));
    modelButton_->setTitle(QStringLiteral("Cancel Installation"));
    // Both callbacks carry this number, and comparing it with downloadRun_ tells them whether
    // their run is still the current one.
    const int run = ++downloadRun_;
    downloadTask_.reset(new VoiceModelDownload(services_.modelHub, services_.manifest));
    // The engine is told to let go of its model before the download can begin to change the files.
    synthesisEngine_->unload();
    downloadTask_->start(
        [self, run](const VoiceModelDownloadProgress& progress) {
            if (self && self->downloadRun_ == run) self->installationProgressed(progress);
        },
        [self, run](std::optional<TavoError> error) {
            if (!self) return;
            const bool cancelled = error && VoiceModelDownload::isCancellation(*error);
            // Cancellation arrives as an error too; it is told apart here so that a pause is not
            // shown as a failed installation.
            self->installationEnded(run, error ? std::optional<QString>(error->message()) : std::nullopt, cancelled);
        });
}

void VoiceStudioWindowController::installationProgressed(const VoiceModelDownloadProgress& progress) {
    const double f = downloadFraction(progress);
    setFraction(*modelProgress_, f);
    // "Complete" in place of a file name marks the end of the file work, not a file. The
    // installation itself counts as done only when installationEnded runs.
    if (progress.currentFile == QStringLiteral("Complete")) {
        modelStatusLabel_->setText(QStringLiteral("Finalizing local voice engine…"));
        return;
    }
    // Rounded down and held at 99, so 0.376 shows 37% and a full byte count still shows 99% while
    // the ending is outstanding.
    const int percent = progress.totalBytes < 1 ? 0 : std::min(99, static_cast<int>(std::floor(f * 100)));
    const QString name = lastComponent(progress.currentFile);
    modelStatusLabel_->setText(progress.isDownloading
                                   ? QStringLiteral("Downloading local voice engine… %1% · %2").arg(percent).arg(name)
                                   : QStringLiteral("Verifying local voice engine… · %1").arg(name));
}

// Settles the card for success, pause and failure alike. After a pause downloadRun_ has moved on,
// so the old ending no longer matches: if run 1 was paused the number is 2, and its cancelled
// ending is let through only while no task exists. Once run 3 has a task, that ending is dropped
// and the new task stays untouched.
void VoiceStudioWindowController::installationEnded(int run, const std::optional<QString>& error, bool cancelled) {
    // A run that was paused, with a newer one started since, must not touch the newer one.
    if (run != downloadRun_ && !(cancelled && !downloadTask_)) return;
    downloadTask_.reset();
    modelProgress_->hide();
    if (!error) {
        modelFeedback_ = QStringLiteral("✓ Voice engine installed. Nothing else to open—Create Audio is ready.");
        if (profile_)
            voiceFeedback_ = QStringLiteral("✓ Saved. Your voice is ready—type on the right and generate audio.");
    } else if (cancelled) {
        modelFeedback_ = pausedMessage;
    } else {
        modelFeedback_ = QStringLiteral("Installation failed: ") + *error;
    }
    refreshState();
}

// Checks that there is a voice and some text, puts the card into its busy state and queues the
// work. Text of nothing but white space is ignored without a message. Each generation started here
// must finish in generationEnded, which undoes the busy state.
void VoiceStudioWindowController::generateSpeech() {
    if (!profile_) {
        generationStatusLabel_->setText(QStringLiteral("Create your voice first."));
        return;
    }
    const QString text = editor_->toPlainText().trimmed();
    if (text.isEmpty()) return;
    stopAnyPlayback();
    generationFeedback_.reset();
    // Forgetting the last result makes play, export and reveal do nothing until a new one is
    // ready. The file itself is not touched here.
    generatedAudioURL_.reset();
    setFraction(*generationProgress_, 0);
    generationProgress_->show();
    generationStatusLabel_->setText(QStringLiteral("Loading the private local voice engine…"));
    generateButton_->setEnabled(false);
    cancelButton_->show();
    editor_->setReadOnly(true);
    generating_ = true;
    generationCancelled_ = false;
    // The queued work gets this number along with its own copies of the text and the profile, so
    // later changes to either do not reach a generation already under way.
    const int run = ++generationRun_;
    // The work starts on the next turn of the event loop, so the loading line is seen first.
    QTimer::singleShot(0, this, [this, text, profile = *profile_, run] {
        // Cancel may be pressed before this turn of the event loop comes. No task exists then to
        // report the ending, so it is reported from here.
        if (generationRun_ == run && !generationCancelled_) {
            runGeneration(text, profile, run);
        } else if (generationRun_ == run) {
            generationEnded(run, std::nullopt, std::nullopt, true);
        }
    });
    refreshState();
}

// Runs two stages in a row: a VoiceModelDownload checks the engine's files and fetches what needs
// repair, and its ending starts the synthesis. Every callback first checks that the controller
// still exists and that its run is the current one.
void VoiceStudioWindowController::runGeneration(const QString& text, const TavoVoiceProfile& profile, int run) {
    const QPointer<VoiceStudioWindowController> self(this);
    generationStatusLabel_->setText(QStringLiteral("Verifying the private local voice engine…"));
    verificationTask_.reset(new VoiceModelDownload(services_.modelHub, services_.manifest));
    verificationTask_->start(
        [self, run](const VoiceModelDownloadProgress& progress) {
            if (!self || self->generationRun_ != run) return;
            if (progress.isDownloading) {
                const double f = downloadFraction(progress);
                // Repair fills only the first 15% of the bar, while the text shows the repair's
                // own percentage: halfway through, the bar stands at 0.075 and the text says 50%.
                setFraction(*self->generationProgress_, f * 0.15);
                self->generationStatusLabel_->setText(
                    QStringLiteral("Repairing local voice engine · %1%").arg(std::lround(f * 100)));
            } else if (progress.currentFile != QStringLiteral("Complete")) {
                self->generationStatusLabel_->setText(QStringLiteral("Verifying the private local voice engine…"));
            }
        },
        [self, run, text, profile](std::optional<TavoError> error) {
            if (!self || self->generationRun_ != run) return;
            // Cleared before the synthesis starts, so that a later cancel goes to the synthesis
            // job and not to a finished verification.
            self->verificationTask_.reset();
            // The flag is checked beside the error because verification may succeed just as the
            // user cancels; without it the synthesis would start anyway.
            if (error || self->generationCancelled_) {
                const bool cancelled =
                    self->generationCancelled_ || (error && VoiceModelDownload::isCancellation(*error));
                self->generationEnded(run, std::nullopt,
                                      error ? std::optional<QString>(error->message()) : std::nullopt, cancelled);
                return;
            }
            self->synthesisJob_ = self->synthesisEngine_->synthesize(
                text, profile,
                [self, run](const VoiceSynthesisProgress& progress) {
                    if (!self || self->generationRun_ != run) return;
                    const int n = progress.totalSections;
                    const int c = progress.completedSections;
                    // Synthesis fills the rest of the bar: 1 of 4 sections gives 0.3625. The 0.98
                    // limit stops it at 0.983 even with all sections complete, and only
                    // generationEnded sets it to 1. Without a section count it waits at 0.15.
                    setFraction(*self->generationProgress_,
                                n < 1 ? 0.15 : 0.15 + 0.85 * std::min(static_cast<double>(c) / n, 0.98));
                    // The section being worked on is the one after those completed; the limit
                    // keeps the last report at "4 of 4" instead of "5 of 4".
                    self->generationStatusLabel_->setText(
                        QStringLiteral("Generating locally · section %1 of %2").arg(std::min(c + 1, n)).arg(n));
                },
                [self, run](std::optional<QString> file, std::optional<TavoError> failure) {
                    if (!self || self->generationRun_ != run) return;
                    // Cancellation needs a failure to go with it: if the file was finished before
                    // the cancel took effect, it is still delivered. The message is compared as
                    // well, for a cancellation that did not come through this controller's flag.
                    const bool cancelled =
                        failure && (self->generationCancelled_ ||
                                    failure->message() == LocalVoiceSynthesisEngine::cancellationMessage());
                    self->generationEnded(
                        run, file, failure ? std::optional<QString>(failure->message()) : std::nullopt, cancelled);
                });
        });
}

// The common ending of a generation. The run number is unused because each caller has already
// compared it with generationRun_.
void VoiceStudioWindowController::generationEnded(int, const std::optional<QString>& file,
                                                  const std::optional<QString>& error, bool cancelled) {
    synthesisJob_.reset();
    if (file && !error && !cancelled) {
        generatedAudioURL_ = *file;
        setFraction(*generationProgress_, 1);
        generationFeedback_ =
            QStringLiteral("✓ Audio ready · generated entirely on this computer. Play it below or export WAV/M4A.");
        // Shown before the audio is loaded, so that loadOutputAudio can replace it with its own
        // message if the player cannot be opened. The result stays set in that case and can still
        // be exported.
        generationStatusLabel_->setText(*generationFeedback_);
        loadOutputAudio(*file);
        playAudio(*file, true);
    } else if (cancelled) {
        // A cancellation takes precedence over an error that came with it, whose text is not
        // shown.
        generationFeedback_ = cancelledGeneration;
        generationStatusLabel_->setText(cancelledGeneration);
    } else {
        generationFeedback_ = QStringLiteral("Could not generate speech: ") + error.value_or(QString());
        generationStatusLabel_->setText(*generationFeedback_);
    }
    // Reached on every outcome, so the editor becomes writable again and the progress and cancel
    // controls go away after a failure as well.
    generating_ = false;
    generationProgress_->hide();
    cancelButton_->hide();
    editor_->setReadOnly(false);
    refreshState();
}

// Only asks for the stop; the card stays busy until a callback reaches generationEnded. The flag
// is set first because neither task may exist yet, and the queued start and the end of
// verification both look at it.
void VoiceStudioWindowController::cancelGeneration() {
    if (generating_) {
        generationCancelled_ = true;
        if (verificationTask_) verificationTask_->cancel();
        if (synthesisJob_) synthesisJob_->cancel();
    }
    generationStatusLabel_->setText(QStringLiteral("Cancelling local generation…"));
}

void VoiceStudioWindowController::loadOutputAudio(const QString& path) {
    std::unique_ptr<AudioPlayer> player;
    try {
        // The new player is opened before the current one is given up, so a failure here leaves
        // the current player and its path as they were.
        player = services_.openPlayer(path);
    } catch (const TavoError& error) {
        generationStatusLabel_->setText(QStringLiteral("Audio generated, but playback could not start: ") +
                                        error.message());
        return;
    }
    stopAnyPlayback();
    audioPlayer_ = std::move(player);
    // Kept beside the player so that toggleOutputPlayback can tell whether it holds the generated
    // file or some other audio.
    audioPlayerPath_ = path;
    playbackLabel_->setText(QFileInfo(path).fileName() + QStringLiteral(" · ") +
                            VoiceStudioTexts::durationString(audioPlayer_->duration()));
    setFraction(*playbackProgress_, 0);
}

void VoiceStudioWindowController::toggleOutputPlayback() {
    if (!generatedAudioURL_) return;
    // The player may hold another file by now, so the result is loaded again when the paths
    // differ. The same test follows once more because loading reports its failure in a label and
    // returns normally.
    if (!audioPlayer_ || audioPlayerPath_ != *generatedAudioURL_) loadOutputAudio(*generatedAudioURL_);
    if (!audioPlayer_ || audioPlayerPath_ != *generatedAudioURL_) return;
    if (audioPlayer_->isPlaying()) {
        audioPlayer_->pause();
        playOutputButton_->setTitle(QStringLiteral("Play"));
        return;
    }
    // Asked only when playback is about to start; audio that is already playing can be paused
    // above without this check.
    if (refusePlaybackDuringMeeting(true)) return;
    // At the end of the audio, Play starts over from the beginning; anywhere else it resumes where
    // it was paused.
    if (audioPlayer_->currentTime() >= audioPlayer_->duration()) audioPlayer_->setCurrentTime(0);
    try {
        audioPlayer_->play();
    } catch (const TavoError& error) {
        qualityLabel_->setText(QStringLiteral("Could not play audio: ") + error.message());
        return;
    }
    playOutputButton_->setTitle(QStringLiteral("Pause"));
    startPlaybackTimer(true);
}

void VoiceStudioWindowController::exportAudio() {
    if (!generatedAudioURL_) return;
    // The second entry of the popup means M4A; any other index, including no selection, exports
    // WAV.
    const bool m4a = exportFormatPopup_->currentIndex() == 1;
    const std::optional<QString> destination = TavoHooks::chooseSaveLocation(
        QStringLiteral("Export audio generated locally by Tavo."),
        m4a ? QStringLiteral("Tavo Voice.m4a") : QStringLiteral("Tavo Voice.wav"),
        m4a ? QStringLiteral("MPEG-4 audio (*.m4a)") : QStringLiteral("WAV audio (*.wav)"));
    if (!destination || destination->isEmpty()) return;
    // The path is copied because a new generation may clear generatedAudioURL_ while this export
    // is still running.
    const QString source = *generatedAudioURL_;
    const QPointer<VoiceStudioWindowController> self(this);
    // Converting a long text takes a while; the window stays responsive meanwhile.
    exportQueue_->async([self, m4a, source, destination = *destination] {
        // Failures are turned into text on the queue, since an exception could not reach the main
        // thread from there. TavoError is caught first for its own message; other standard
        // exceptions give theirs as local 8-bit text.
        std::optional<QString> failure;
        try {
            if (m4a)
                VoiceAudioExport::exportM4A(source, destination);
            else
                VoiceAudioExport::exportWAV(source, destination);
        } catch (const TavoError& error) {
            failure = error.message();
        } catch (const std::exception& error) {
            failure = QString::fromLocal8Bit(error.what());
        }
        // Labels may be touched only on the main thread, so the result is posted there. The
        // controller is also checked there, as the window may have closed during the export.
        postToMain([self, failure, destination] {
            if (!self) return;
            self->generationStatusLabel_->setText(failure ? QStringLiteral("Could not export audio: ") + *failure
                                                          : QStringLiteral("Exported ") +
                                                                QFileInfo(destination).fileName());
        });
    });
}

void VoiceStudioWindowController::revealAudio() {
    // Without a current result there is nothing to show and the call has no effect.
    if (generatedAudioURL_) TavoHooks::revealFile(*generatedAudioURL_);
}

} // namespace tavo
