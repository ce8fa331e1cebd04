#include "platform/canberra/CanberraSoundPlayer.h"

#include "core/Log.h"

#include <canberra.h>

#include <algorithm>
#include <cmath>

namespace tavo {

void CanberraSoundPlayer::ContextDeleter::operator()(ca_context* context) const { ca_context_destroy(context); }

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
        ca_context* raw = nullptr;
        if (ca_context_create(&raw) != CA_SUCCESS || !raw) return false;
        context_.reset(raw);
        ca_context_change_props(raw, CA_PROP_APPLICATION_NAME, "Tavo", CA_PROP_APPLICATION_ID, "tavo",
                                CA_PROP_APPLICATION_ICON_NAME, "tavo", nullptr);
        const int opened = ca_context_open(raw);
        if (opened != CA_SUCCESS) {
            // Once is enough: the user hears nothing, and the log says why.
            if (!reportedFailure_)
                Log::info(QStringLiteral("Sounds"),
                          QStringLiteral("No event sounds: %1").arg(QString::fromUtf8(ca_strerror(opened))));
            reportedFailure_ = true;
            context_.reset();
            return false;
        }
    }
    const QByteArray event = name.toUtf8();
    const QByteArray level = decibels(volume).toUtf8();
    const int result = ca_context_play(context_.get(), 0, CA_PROP_EVENT_ID, event.constData(), CA_PROP_CANBERRA_VOLUME,
                                       level.constData(), CA_PROP_MEDIA_ROLE, "event", CA_PROP_CANBERRA_CACHE_CONTROL,
                                       "permanent", nullptr);
    // A server that went away leaves a dead connection; the next sound opens a new one.
    if (result == CA_ERROR_DISCONNECTED || result == CA_ERROR_STATE) context_.reset();
    return result == CA_SUCCESS;
}

} // namespace tavo
