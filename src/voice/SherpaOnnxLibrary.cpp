/*
 * Loads the text-to-speech C functions at run time and hands them out as typed pointers in one
 * shared object. open() either returns an object whose function pointers are all set and whose
 * version matches, or throws, so callers need no null checks. They must hold the shared pointer
 * for as long as they use the functions, because the destructor closes the handle.
 */
#include "voice/SherpaOnnxLibrary.h"

#include "core/TavoError.h"

#include <QCoreApplication>
#include <QFile>

#include <cstring>
#include <dlfcn.h>

namespace tavo {
namespace {

TavoError unavailable(const QString& reason) {
    return TavoError(QStringLiteral("The voice engine is unavailable: %1.").arg(reason));
}

// Gives null for a name the library does not export; open() makes all its lookups first and tests
// them together.
template <typename Function> Function symbol(void* handle, const char* name) {
    return reinterpret_cast<Function>(::dlsym(handle, name));
}

} // namespace

SherpaOnnxLibrary::~SherpaOnnxLibrary() {
    if (handle_) ::dlclose(handle_);
}

// Needs the QCoreApplication to exist, since Qt finds the executable's folder through it.
QString SherpaOnnxLibrary::defaultPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libsherpa-onnx-c-api.so");
}

std::shared_ptr<SherpaOnnxLibrary> SherpaOnnxLibrary::open(const QString& path) {
    if (!QFile::exists(path)) throw unavailable(QStringLiteral("%1 is missing").arg(path));
    // Kept mapped once opened: the runtime's static initialisers allocate what its unloading never
    // frees, so every open after a close would run them, and lose that memory, again.
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    // RTLD_NOW makes unresolved references fail here instead of at a first call during speech.
    // dlerror() describes the latest failure, so it is read before any other dl call.
    if (!handle) throw unavailable(QString::fromLocal8Bit(::dlerror()));
    // The handle has an owner before the lookups start, so each throw below closes it again.
    const auto library = std::make_shared<SherpaOnnxLibrary>(OpenedHandle{handle});
    library->getVersionStr = symbol<sherpa::GetVersionStr>(handle, "SherpaOnnxGetVersionStr");
    library->createOfflineTts = symbol<sherpa::CreateOfflineTts>(handle, "SherpaOnnxCreateOfflineTts");
    library->destroyOfflineTts = symbol<sherpa::DestroyOfflineTts>(handle, "SherpaOnnxDestroyOfflineTts");
    library->offlineTtsSampleRate = symbol<sherpa::OfflineTtsSampleRate>(handle, "SherpaOnnxOfflineTtsSampleRate");
    library->offlineTtsGenerateWithConfig =
        symbol<sherpa::OfflineTtsGenerateWithConfig>(handle, "SherpaOnnxOfflineTtsGenerateWithConfig");
    library->destroyGeneratedAudio =
        symbol<sherpa::DestroyGeneratedAudio>(handle, "SherpaOnnxDestroyOfflineTtsGeneratedAudio");
    if (!library->getVersionStr || !library->createOfflineTts || !library->destroyOfflineTts ||
        !library->offlineTtsSampleRate || !library->offlineTtsGenerateWithConfig || !library->destroyGeneratedAudio) {
        throw unavailable(QStringLiteral("%1 lacks the text-to-speech functions").arg(path));
    }
    // Our declarations describe one version's layout; any other could be misread silently.
    if (library->version() != QLatin1String(sherpa::expectedVersion)) {
        throw unavailable(QStringLiteral("%1 is version %2, not %3")
                              .arg(path, library->version(), QLatin1String(sherpa::expectedVersion)));
    }
    return library;
}

QString SherpaOnnxLibrary::version() const {
    // A missing function or a null text gives a null QString.
    const char* text = getVersionStr ? getVersionStr() : nullptr;
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace tavo
