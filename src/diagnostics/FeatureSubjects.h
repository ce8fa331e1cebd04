#pragma once

// The checks over the subject they hold to its promise. The argument-free checks of
// FeatureDiagnostics run these on the real subject; handing in a broken one shows that a check
// catches the fault it is there for.

#include "core/SettingTypes.h"
#include "desktop/ExactInsertionUndoPlanner.h"
#include "dictation/DictationController.h"
#include "meetings/MeetingTranscript.h"
#include "platform/AudioInputDeviceDescriptor.h"
#include "platform/KeyEventMonitor.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QApplication;

namespace tavo {
class HotkeyManager;
}

namespace tavo::FeatureDiagnostics {

using InstructionText = std::function<QString(ActivationMode, const DictationShortcut&)>;
using DeviceChoice = std::function<std::optional<AudioInputDeviceDescriptor>(
    const std::vector<AudioInputDeviceDescriptor>&, const std::optional<QString>&)>;
using UndoRange = std::function<std::optional<TextRange>(const QString&, const QString&, TextRange)>;
using PhraseReplacement = std::function<QString(const QString&, const QString&, const QString&)>;

void checkDarkOnlyAppearance(const std::function<void(QApplication&)>& applyAppearance);
void checkDictationMenuCopy(const InstructionText& configured, const InstructionText& shortcutTest);
void checkTavoCheckup(const DeviceChoice& selected);
void checkUndoAndRetry(const UndoRange& range);
void checkDictationTransientRecovery(const std::function<std::unique_ptr<DictationController>()>& makeController);
void checkShortcutReleaseRecovery(const std::function<void(HotkeyManager&, const KeyEvent&)>& handle);
// `markPrivate` is what turning a private session on does to the meeting being captured.
void checkMeetingCapturePrivacy(const std::function<void(DictationController&)>& markPrivate);
void checkPhraseBoundaries(const PhraseReplacement& replace);
void checkWaveformLevels(const std::vector<float>& samples);

// The meeting exports, as a user would save them.
struct MeetingExports {
    std::function<QString(const MeetingTranscript&)> markdown = &MeetingTranscript::markdown;
    std::function<QString(const MeetingTranscript&)> srt = &MeetingTranscript::srt;
    std::function<QString(const MeetingTranscript&)> vtt = &MeetingTranscript::vtt;
};
void checkMeetingExports(const MeetingExports& exports);

using ModelFileValidation = std::function<bool(const QString& path, std::int64_t size, const QString& sha256)>;
void checkModelFileIntegrity(const ModelFileValidation& isValid);

// Packs a support bundle at the given path.
using SupportArchiveMaker = std::function<void(const QString& destination)>;
void checkSupportBundle(const QByteArray& sampleReport, const SupportArchiveMaker& createArchive);

} // namespace tavo::FeatureDiagnostics
