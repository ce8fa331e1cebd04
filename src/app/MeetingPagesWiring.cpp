/*
 * Builds the meeting and file transcription pages and connects them to the dictation controller
 * through callbacks. Requests go from page to controller, results come back through the completion
 * function passed along, and news of pending meetings goes from controller to page. Either side
 * may be destroyed first, so each is reached through a QPointer that is tested before use. The
 * surface functions then hand out a page's content for embedding.
 */
#include "app/MeetingPagesWiring.h"

#include "app/DesktopSettingsPanes.h"
#include "app/linux/ThisDesktop.h"
#include "dictation/DictationController.h"
#include "meetings/pages/FileTranscriptionWindowController.h"
#include "meetings/pages/MeetingWindowController.h"

#include <QPointer>
#include <QProcess>

namespace tavo::MeetingPagesWiring {

namespace {

const QString unavailable = QStringLiteral("Tavo is unavailable.");

} // namespace

std::unique_ptr<MeetingWindowController> makeMeetingPage(DictationController& controller) {
    auto page = std::make_unique<MeetingWindowController>(ThisDesktop::meetingCapture());
    const QPointer<DictationController> engine(&controller);
    page->onCaptureStateChange = [engine](bool active) {
        if (engine) engine->setCaptureActive(CaptureSource::meeting, active);
    };
    // With the controller gone the page gets nullopt in place of a live transcription.
    page->onBeginLiveTranscription = [engine](std::function<void(const QString&)> onUpdate) {
        return engine ? engine->makeMeetingLiveTranscription(std::move(onUpdate)) : std::nullopt;
    };
    page->onTranscribe = [engine](const MeetingAudioCapture& capture, const QString& title,
                                  MeetingWindowController::TranscriptionDone done) {
        // done is called here too, so a page waiting for its result hears of the failure.
        if (!engine) return done(TavoError(unavailable));
        engine->transcribeMeeting(capture.microphoneSamples, capture.systemSamples, capture.duration, title,
                                  capture.systemAudioStoppedAt(), std::move(done), capture.recordingCopy);
    };
    page->onBeginRecordingCopy = [engine](const QString& title, std::function<void(const QString&)> failed) {
        return engine ? engine->beginMeetingRecordingCopy(title, std::move(failed)) : nullptr;
    };
    page->onDropRecordingCopy = [engine](const std::shared_ptr<MeetingRecordingCopy>& copy) {
        if (engine) engine->dropMeetingRecordingCopy(copy);
    };
    page->transcriptionUnavailableReason = [engine]() -> std::optional<QString> {
        if (!engine) return unavailable;
        // No reason means a recording may start; a model in any state but ready gives the text
        // below.
        if (engine->modelPreparationStatus().kind() == ModelPreparationStatus::Kind::ready) return std::nullopt;
        return QStringLiteral("Recording did not start — no transcription model is ready yet. Wait until the "
                              "selected model has loaded, or choose one in Settings, then start the meeting.");
    };
    page->pendingMeetings = [engine] {
        std::vector<MeetingWindowController::PendingMeeting> meetings;
        if (!engine) return meetings;
        // The one being transcribed now does not wait for anything.
        for (const auto& meeting : engine->pendingMeetings())
            if (meeting->id != engine->meetingBeingTranscribed())
                meetings.push_back(
                    {meeting->id, meeting->title, meeting->handedOverAt, meeting->duration, meeting->notKept});
        return meetings;
    };
    page->onRetryPendingMeeting = [engine](const QUuid& id, MeetingWindowController::TranscriptionDone done) {
        if (!engine) return done(TavoError(unavailable));
        engine->retryMeetingTranscription(id, std::move(done));
    };
    page->onDiscardPendingMeeting = [engine](const QUuid& id) {
        if (engine) engine->discardPendingMeeting(id);
    };
    // The desktop's sound page (or the mixer), where the output and its monitor are chosen: the
    // one the tray's Microphone Settings opens.
    if (const auto command = DesktopSettingsPanes::onThisDesktop(DesktopSettingsPanes::Pane::microphone)) {
        // Looked up once, when the page is made: a mixer installed later is not noticed. With no
        // command found, both fields stay as the page set them.
        page->soundSettingsName = DesktopSettingsPanes::name(*command);
        // Captures a copy, as the command found above goes out of scope with this block.
        page->onOpenSoundSettings = [command = *command] {
            return QProcess::startDetached(command.program, command.arguments);
        };
    }
    // The controller may outlive the page, and its callback then finds null. The controller has
    // one such callback, so making a second page takes the news away from the first.
    const QPointer<MeetingWindowController> view(page.get());
    controller.onPendingMeetingsChange = [view] {
        if (view) view->reloadPendingMeetings();
    };
    // The callback reports later changes; meetings already waiting are fetched here, after
    // pendingMeetings has been set.
    page->reloadPendingMeetings();
    return page;
}

std::unique_ptr<FileTranscriptionWindowController> makeFileTranscriptionPage(DictationController& controller) {
    auto page = std::make_unique<FileTranscriptionWindowController>();
    const QPointer<DictationController> engine(&controller);
    const QPointer<FileTranscriptionWindowController> view(page.get());
    page->onTranscribe = [engine, view](const QString& path,
                                        std::function<void(FileTranscriptionWindowController::Result)> done) {
        if (!engine) return done(TavoError(unavailable));
        // The count and the text arrive through separate callbacks, so they share this integer.
        // Should 3 damaged frames be reported before the text, the result carries the text and 3;
        // with no report it stays 0, and an error drops the count.
        auto damagedFrames = std::make_shared<int>(0);
        engine->transcribeFile(
            path,
            [done, damagedFrames](FileTranscriptionResult result) {
                if (const auto* error = std::get_if<TavoError>(&result)) return done(*error);
                done(FileTranscriptionWindowController::Transcription{std::get<QString>(result), *damagedFrames});
            },
            [damagedFrames](int count) { *damagedFrames = count; },
            [view](double share) {
                // The page may be gone while the transcription still runs.
                if (view) view->transcriptionProgressed(share);
            });
    };
    page->onCancel = [engine] {
        if (engine) engine->cancelFileTranscription();
    };
    return page;
}

// The preparation comes before the content leaves the page; the file page below has no such step.
QWidget* meetingSurface(MeetingWindowController& page) {
    page.prepareForEmbeddedDisplay();
    return page.takeContentForEmbedding();
}

QWidget* fileTranscriptionSurface(FileTranscriptionWindowController& page) { return page.takeContentForEmbedding(); }

} // namespace tavo::MeetingPagesWiring
