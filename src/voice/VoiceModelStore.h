#pragma once

#include <QString>
#include <QUrl>

#include <cstdint>
#include <vector>

namespace tavo {

// One file of the voice model: its place in the model folder, exact size and SHA-256.
struct VoiceModelFile {
    QString path; // relative to the model folder
    std::int64_t size = 0;
    QString sha256; // 64 lowercase hexadecimal characters
};

// A byte count of a voice-model download or verification, reported on the main thread.
struct VoiceModelDownloadProgress {
    std::int64_t completedBytes = 0;
    std::int64_t totalBytes = 0;
    QString currentFile; // the manifest path in hand; "Complete" in the last report
    bool isDownloading = false;

    friend bool operator==(const VoiceModelDownloadProgress&, const VoiceModelDownloadProgress&) = default;
};

// Where the voice model (Kyutai's Pocket TTS, int8 ONNX export for the sherpa-onnx runtime)
// lives, which files make it up, whether it is installed and how it is removed. No state of
// its own: every answer comes from the disk at the moment of asking.
class VoiceModelStore {
public:
    // The published files, in the order they are fetched.
    static const std::vector<VoiceModelFile>& files();
    // The sum of the manifest's sizes.
    static std::int64_t totalBytes();
    // The hub repository and revision the files come from.
    static QString repository();
    static QString revision();
    // https://<hub>/<repository>/resolve/<revision>/<path>?download=true, the path percent-encoded
    // with "/" kept.
    static QUrl downloadURL(const VoiceModelFile& file, const QUrl& hub);

    // TAVO_VOICE_MODEL_ROOT when it is set and not empty, else
    // "Tavo/voice-models/sherpa-onnx-pocket-tts-int8-2026-01-26" in the application data folder.
    static QString directory();
    static QString pathOf(const VoiceModelFile& file);
    // Every manifest file present with exactly its size (no hashing).
    static bool isInstalled() { return isInstalled(files()); }
    static bool isInstalled(const std::vector<VoiceModelFile>& manifest);
    // Bytes the manifest files take now; missing files count 0, other files not at all.
    static std::int64_t installedSize() { return installedSize(files()); }
    static std::int64_t installedSize(const std::vector<VoiceModelFile>& manifest);
    static std::int64_t totalBytes(const std::vector<VoiceModelFile>& manifest);
    // Deletes the manifest files, their verification stamps and staged downloads, then the
    // folder when it is left empty; nothing else. A folder that is the home folder or "/", or
    // a path that is not a folder, is refused with a TavoError.
    static void remove() { remove(files()); }
    static void remove(const std::vector<VoiceModelFile>& manifest);

    // "198 MB": the download's size for buttons; "198.3 MB" for sentences.
    static QString shortSizeText();
    static QString sizeText();
    // "Install Voice Engine (198 MB)".
    static QString installButtonTitle();
    // The credit the model's licence asks for.
    static QString attribution();
};

} // namespace tavo
