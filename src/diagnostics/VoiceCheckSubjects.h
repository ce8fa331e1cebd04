#pragma once

// The file export, Voice Studio, section joining and reference-file checks over the subject they
// hold to its promise. The argument-free checks of FeatureDiagnostics run these on the real
// subject; handing in a broken one shows that a check catches the fault it is there for.

#include "meetings/FileTranscriptExportFormat.h"
#include "meetings/documents/FileTranscriptDocument.h"
#include "ui/TavoActionButton.h"
#include "voice/VoiceModelStore.h"
#include "voice/VoiceProfile.h"
#include "voice/VoiceProfileStore.h"
#include "voice/studio/VoiceStudioWindowController.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <span>
#include <vector>

class QWidget;

namespace tavo::FeatureDiagnostics {

// The file transcription page's exports, as a user would save them.
struct FileTranscriptExports {
    std::vector<FileTranscriptExportFormat> formats{FileTranscriptExport::allFormats.begin(),
                                                    FileTranscriptExport::allFormats.end()};
    std::function<QString(FileTranscriptExportFormat)> fileExtension = &FileTranscriptExport::fileExtension;
    std::function<QByteArray(FileTranscriptExportFormat, const QString& text, const QString& sourceName)> data =
        &FileTranscriptDocument::data;
};
void checkFileTranscriptExports(const FileTranscriptExports& exports);

// The Voice Studio page and what it is built from.
struct VoiceStudioSubject {
    std::function<std::unique_ptr<VoiceStudioWindowController>()> makePage = [] {
        return std::make_unique<VoiceStudioWindowController>();
    };
    std::function<VoiceRecordingQuality(std::span<const float>, double minimumDuration, double maximumDuration)>
        recordingQuality = &VoiceProfileStore::recordingQuality;
    QString quickScript = VoiceProfileStore::quickEnrollmentScript();
    QString fullScript = VoiceProfileStore::fullEnrollmentScript();
    std::vector<VoiceModelFile> manifest = VoiceModelStore::files();
    // What the action button class is made of.
    bool buttonHandlesMouseItself = TavoActionButton::handlesMouseItself();
    bool buttonDrawsPressedState = TavoActionButton::drawsPressedState();
};
void checkVoiceStudio(const VoiceStudioSubject& subject);

// Joins generated sections into one signal at the given sample rate.
using SectionJoin = std::function<std::vector<float>(const std::vector<std::vector<float>>&, int sampleRate)>;
void checkVoiceSectionJoining(const SectionJoin& join);

// The reference-file checks on the window they inspect (the What's New window, the Voice Studio
// window). The window is laid out without being shown on screen.
void checkSplashArtwork(const QString& referencePath, QWidget* window);
void checkVoiceStudioHero(const QString& referencePath, QWidget* window);
// Sentence sections of at most `maximumCharacters` characters, as the synthesis engine reads them.
using Sectioning = std::function<std::vector<QString>(const QString& text, int maximumCharacters)>;
void checkVoiceEnrollment(const QString& fullScriptReferencePath, const QString& fullScript, const Sectioning& sections,
                          QWidget* window);

} // namespace tavo::FeatureDiagnostics
