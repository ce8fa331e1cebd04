#include "platform/ffmpeg/FFmpegModule.h"

#include "core/TavoError.h"

#include <QFile>

#include <dlfcn.h>

namespace tavo::ffmpeg {
namespace {

[[noreturn]] void unusable(const QString& reason) {
    throw TavoError(QStringLiteral("Tavo cannot read or write audio files: its FFmpeg module is missing or "
                                   "damaged (%1). Reinstall Tavo.")
                        .arg(reason),
                    TavoError::Kind::unavailable);
}

} // namespace

const ModuleFunctions& openModule(const QString& name) {
    // Never closed: the decoders it hands out run its code until the process ends.
    void* handle = ::dlopen(QFile::encodeName(name).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) unusable(QString::fromLocal8Bit(::dlerror()));
    const auto entry = reinterpret_cast<ModuleEntry>(::dlsym(handle, moduleEntryName));
    const ModuleFunctions* functions = entry ? entry() : nullptr;
    if (!functions) unusable(QStringLiteral("%1 lacks its entry point").arg(name));
    if (functions->interfaceVersion != moduleInterfaceVersion)
        unusable(QStringLiteral("%1 belongs to another version of Tavo").arg(name));
    return *functions;
}

const ModuleFunctions& module() {
    // Opened once for the process, as the library itself is; a failed open is not remembered, so
    // the next file tries again.
    static const ModuleFunctions& opened = openModule(QString::fromLatin1(moduleFileName));
    return opened;
}

} // namespace tavo::ffmpeg
