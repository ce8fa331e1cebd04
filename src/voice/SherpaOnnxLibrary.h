#pragma once

#include "voice/SherpaOnnxApi.h"

#include <QString>

#include <memory>

namespace tavo {

// The sherpa-onnx C library, opened with dlopen and checked to be the version our declarations
// describe. Kept open while any model made from it lives.
class SherpaOnnxLibrary {
    struct OpenedHandle {
        void* handle;
    };

public:
    explicit SherpaOnnxLibrary(OpenedHandle opened) : handle_(opened.handle) {}
    ~SherpaOnnxLibrary();
    SherpaOnnxLibrary(const SherpaOnnxLibrary&) = delete;
    SherpaOnnxLibrary& operator=(const SherpaOnnxLibrary&) = delete;

    // "libsherpa-onnx-c-api.so" beside the tavo executable.
    static QString defaultPath();
    // Throws TavoError "The voice engine is unavailable: …" when the file cannot be opened, a
    // function is missing or the version is not the one we know.
    static std::shared_ptr<SherpaOnnxLibrary> open(const QString& path);

    QString version() const;

    sherpa::GetVersionStr getVersionStr = nullptr;
    sherpa::CreateOfflineTts createOfflineTts = nullptr;
    sherpa::DestroyOfflineTts destroyOfflineTts = nullptr;
    sherpa::OfflineTtsSampleRate offlineTtsSampleRate = nullptr;
    sherpa::OfflineTtsGenerateWithConfig offlineTtsGenerateWithConfig = nullptr;
    sherpa::DestroyGeneratedAudio destroyGeneratedAudio = nullptr;

private:
    void* handle_;
};

} // namespace tavo
