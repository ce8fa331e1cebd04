#include "platform/canberra/CanberraSoundPlayer.h"

#include "core/Log.h"

#include <canberra.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>

namespace tavo {
namespace {

// libcanberra's functions, looked up in the library opened on the first sound. It stays open
// for the rest of the process: a context may live as long.
struct Canberra {
    decltype(&::ca_context_create) create = nullptr;
    decltype(&::ca_context_destroy) destroy = nullptr;
    decltype(&::ca_context_change_props) changeProps = nullptr;
    decltype(&::ca_context_open) open = nullptr;
    decltype(&::ca_context_play) play = nullptr;
    decltype(&::ca_strerror) strerror = nullptr;
    QString problem; // why there is no library, when there is none

    bool usable() const { return problem.isEmpty(); }
};

template <typename Function> bool lookUp(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

const Canberra& canberra() {
    static const Canberra loaded = [] {
        Canberra c;
        void* library = ::dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            c.problem = QStringLiteral("libcanberra could not be opened: ") + QString::fromLocal8Bit(::dlerror());
            return c;
        }
        if (!lookUp(library, "ca_context_create", c.create) || !lookUp(library, "ca_context_destroy", c.destroy) ||
            !lookUp(library, "ca_context_change_props", c.changeProps) || !lookUp(library, "ca_context_open", c.open) ||
            !lookUp(library, "ca_context_play", c.play) || !lookUp(library, "ca_strerror", c.strerror))
            c.problem = QStringLiteral("libcanberra lacks ") + QString::fromLocal8Bit(::dlerror());
        return c;
    }();
    return loaded;
}

} // namespace

void CanberraSoundPlayer::ContextDeleter::operator()(ca_context* context) const { canberra().destroy(context); }

CanberraSoundPlayer::CanberraSoundPlayer() = default;
CanberraSoundPlayer::~CanberraSoundPlayer() = default;

QString CanberraSoundPlayer::decibels(float volume) {
    const double linear = std::clamp(double(volume), 0.0, 1.0);
    const double dB = linear > 0 ? 20 * std::log10(linear) : -120.0;
    return QString::number(std::max(dB, -120.0), 'f', 2);
}

bool CanberraSoundPlayer::play(const QString& name, float volume) {
    if (name.isEmpty()) return false;
    // The sound server may start after Tavo (both launch at login): each sound tries again.
    if (!context_) {
        const Canberra& library = canberra();
        if (!library.usable()) {
            if (!reportedFailure_)
                Log::info(QStringLiteral("Sounds"), QStringLiteral("No event sounds: ") + library.problem);
            reportedFailure_ = true;
            return false;
        }
        ca_context* raw = nullptr;
        if (library.create(&raw) != CA_SUCCESS || !raw) return false;
        context_.reset(raw);
        library.changeProps(raw, CA_PROP_APPLICATION_NAME, "Tavo", CA_PROP_APPLICATION_ID, "tavo",
                            CA_PROP_APPLICATION_ICON_NAME, "tavo", nullptr);
        const int opened = library.open(raw);
        if (opened != CA_SUCCESS) {
            // Once is enough: the user hears nothing, and the log says why.
            if (!reportedFailure_)
                Log::info(QStringLiteral("Sounds"),
                          QStringLiteral("No event sounds: %1").arg(QString::fromUtf8(library.strerror(opened))));
            reportedFailure_ = true;
            context_.reset();
            return false;
        }
    }
    const QByteArray event = name.toUtf8();
    const QByteArray level = decibels(volume).toUtf8();
    const int result = canberra().play(context_.get(), 0, CA_PROP_EVENT_ID, event.constData(), CA_PROP_CANBERRA_VOLUME,
                                       level.constData(), CA_PROP_MEDIA_ROLE, "event", CA_PROP_CANBERRA_CACHE_CONTROL,
                                       "permanent", nullptr);
    // A server that went away leaves a dead connection; the next sound opens a new one.
    if (result == CA_ERROR_DISCONNECTED || result == CA_ERROR_STATE) context_.reset();
    return result == CA_SUCCESS;
}

} // namespace tavo
