#pragma once

#include <memory>

class QWidget;

namespace tavo {

class DictationController;
class FileTranscriptionWindowController;
class MeetingWindowController;

// The meeting and file pages as the application runs them: their callbacks wired to the
// dictation engine (held weakly: a page that outlives the engine is told Tavo is unavailable),
// and the surfaces the workbench shows on the Meetings route and on the library's second page.
namespace MeetingPagesWiring {

std::unique_ptr<MeetingWindowController> makeMeetingPage(DictationController& controller);
std::unique_ptr<FileTranscriptionWindowController> makeFileTranscriptionPage(DictationController& controller);

// The Meetings route (900 × 700, scrolling): the page refreshed for showing.
QWidget* meetingSurface(MeetingWindowController& page);
// The library's second page (760 × 720, pinned to the top).
QWidget* fileTranscriptionSurface(FileTranscriptionWindowController& page);

} // namespace MeetingPagesWiring
} // namespace tavo
