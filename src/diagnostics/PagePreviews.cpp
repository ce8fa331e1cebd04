// The meeting page, speaker editor and file page previews: each window on sample data, in the
// dark look, until the user quits. Nothing here records or transcribes on its own.
#include "diagnostics/DiagnosticCommands.h"
#include "diagnostics/PagePreviewSamples.h"
#include "diagnostics/SoundServerMeetingCapture.h"
#include "meetings/MeetingBrief.h"
#include "meetings/pages/FileTranscriptionWindowController.h"
#include "meetings/pages/MeetingSpeakerEditorWindowController.h"
#include "meetings/pages/MeetingWindowController.h"
#include "platform/SoundServer.h"
#include "ui/DarkAppearance.h"
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QWidget>

namespace tavo {

namespace PagePreviewSamples {

namespace {

// Fills the parts both samples share. `duration` should equal the end of the last segment, as it
// does in both callers. The creation time is the moment of the call, so it differs from run to
// run.
MeetingTranscript sample(double duration, QList<MeetingTranscriptSegment> segments) {
    MeetingTranscript transcript;
    transcript.title = QStringLiteral("Launch Planning");
    transcript.createdAt = QDateTime::currentDateTime();
    transcript.duration = duration;
    // Must come before the next line, which moves the segments away; in the other order the action
    // items would be drawn from a moved-from list.
    transcript.actionItems = MeetingBrief::actionItems(segments);
    transcript.segments = std::move(segments);
    return transcript;
}

} // namespace

MeetingTranscript meeting() {
    const QString maya = QStringLiteral("Maya");
    const QString jonas = QStringLiteral("Jonas");
    // Each segment gives start, end, speaker and text. The segments are in time order with a gap
    // of one second between them, and the last ends at 38, the duration passed first.
    return sample(38,
                  {
                      {0, 8, maya, QStringLiteral("The purpose today is to finalize the launch plan.")},
                      {9, 18, jonas,
                       QStringLiteral("We agreed to launch on September fifteenth and use the final blue artwork.")},
                      {19, 28, maya, QStringLiteral("I’ll send the final artwork this afternoon.")},
                      {29, 38, jonas, QStringLiteral("Could you schedule the final review with the web team?")},
                  });
}

MeetingTranscript speakerEditorMeeting() {
    // One name holds a single segment and the other holds two, so the editor is seen with a
    // speaker who has several segments. The last segment ends at 28, matching the duration.
    return sample(
        28, {
                {0, 8, QStringLiteral("You"), QStringLiteral("Let’s review the launch plan.")},
                {9, 18, QStringLiteral("Speaker 1"), QStringLiteral("I’ll send the final artwork this afternoon.")},
                {19, 28, QStringLiteral("Speaker 1"), QStringLiteral("The production schedule is ready.")},
            });
}

QString fileTranscript() { return QStringLiteral("Maya welcomed Jonas to the meeting and reviewed the launch plan."); }

} // namespace PagePreviewSamples

namespace {

// Relies on a QApplication created earlier. Each preview calls this first, so its window is built
// in the dark look.
QApplication& previewApplication() {
    auto& app = *qobject_cast<QApplication*>(QCoreApplication::instance());
    Appearance::applyDark(app);
    return app;
}

} // namespace

int runPreviewFileTranscription(const QStringList&) {
    previewApplication();
    FileTranscriptionWindowController page;
    // The transcript and path are handed over as finished text, so the page shows a completed
    // result without opening the file. Centring comes afterwards, once the sample content is in
    // place.
    page.showPreview(PagePreviewSamples::fileTranscript(), PagePreviewSamples::filePath);
    WindowPlacement::centre(*page.window());
    return QApplication::exec();
}

int runPreviewEmptyFileTranscription(const QStringList&) {
    previewApplication();
    FileTranscriptionWindowController page;
    // With no sample to show, the page keeps the state it was constructed in, and showing and
    // centring happen in one call.
    WindowPlacement::showCentred(*page.window());
    return QApplication::exec();
}

int runPreviewMeeting(const QStringList&) {
    previewApplication();
    // The page is built with the sound server's capture, while what it displays comes from the
    // sample meeting given to showPreview.
    MeetingWindowController page{soundServerMeetingCapture()};
    page.showPreview(PagePreviewSamples::meeting());
    WindowPlacement::centre(*page.window());
    return QApplication::exec();
}

int runPreviewMeetingSpeakers(const QStringList&) {
    previewApplication();
    // The editor is a local that owns the window for the whole run; the event loop below must end
    // before it is destroyed.
    MeetingSpeakerEditorWindowController editor(PagePreviewSamples::speakerEditorMeeting());
    WindowPlacement::showCentred(*editor.window());
    return QApplication::exec();
}

} // namespace tavo
