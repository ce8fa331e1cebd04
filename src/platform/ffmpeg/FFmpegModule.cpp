#include "platform/ffmpeg/FFmpegModule.h"

#include "core/TavoError.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <cstdlib>
#include <memory>

namespace tavo::ffmpeg {
namespace {

[[noreturn]] void unusable(const QString& reason) {
    throw TavoError(QStringLiteral("Tavo cannot read or write audio files: its FFmpeg module is missing or "
                                   "damaged (%1). Reinstall Tavo.")
                        .arg(reason),
                    TavoError::Kind::unavailable);
}

// The file `name` in the first of the program's library folders that holds it, as the loader
// would find it for the program itself (its run path with the program's folder put in, then the
// environment's and the system's folders); the bare name when none does. dlopen alone searches
// the run path of whichever object calls it, and under a sanitizer that is the sanitizer's runtime,
// which has none.
QString inProgramSearchPath(const QString& name) {
    if (name.contains(QLatin1Char('/'))) return name;
    void* program = ::dlopen(nullptr, RTLD_NOW);
    if (!program) return name;
    Dl_serinfo size{};
    if (::dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0 || size.dls_size < sizeof(Dl_serinfo)) return name;
    const std::unique_ptr<void, decltype(&std::free)> buffer(std::malloc(size.dls_size), &std::free);
    if (!buffer) return name;
    auto* info = static_cast<Dl_serinfo*>(buffer.get());
    *info = size;
    if (::dlinfo(program, RTLD_DI_SERINFO, info) != 0) return name;
    const Dl_serpath* const folders = info->dls_serpath; // dls_cnt of them, past the declared array
    for (unsigned int i = 0; i < info->dls_cnt; ++i) {
        const QString candidate = QFile::decodeName(folders[i].dls_name) + QLatin1Char('/') + name;
        if (QFileInfo(candidate).isFile()) return candidate;
    }
    return name;
}

} // namespace

const ModuleFunctions& openModule(const QString& name) {
    // Never closed: the decoders it hands out run its code until the process ends.
    void* handle = ::dlopen(QFile::encodeName(inProgramSearchPath(name)).constData(), RTLD_NOW | RTLD_LOCAL);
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
