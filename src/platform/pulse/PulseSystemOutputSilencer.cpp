#include "platform/pulse/PulseSystemOutputSilencer.h"

#include "core/Log.h"
#include "platform/pulse/PulseConnection.h"
#include "platform/pulse/PulseQueries.h"

#include <pulse/error.h>

namespace tavo::pulse {

PulseSystemOutputSilencer::PulseSystemOutputSilencer(QString notePath) : notePath_(std::move(notePath)) {}

PulseSystemOutputSilencer::~PulseSystemOutputSilencer() { restore(); }

bool PulseSystemOutputSilencer::silence() {
    if (silenced_) return false;
    PulseConnection connection;
    if (!connection.connect()) return false;
    // A note left by a restore that could not reach the server comes first, or its state would
    // be taken for the user's own.
    restoreNoted(connection, notePath_);

    const auto sinkName = defaultSinkName(connection);
    if (!sinkName) return false;
    const auto sink = sinkNamed(connection, *sinkName);
    if (!sink) return false;

    const SilencedOutput output{sink->name, sink->muted};
    // Noted before muting: a crash between the two then leaves a harmless note, never an
    // unrecorded mute.
    SilencedOutputNote::write(notePath_, output);
    if (!setSinkMuted(connection, output.sinkName, true)) {
        SilencedOutputNote::remove(notePath_);
        return false;
    }
    silenced_ = output;
    return true;
}

void PulseSystemOutputSilencer::restore() {
    if (!silenced_) return;
    const SilencedOutput output = *std::exchange(silenced_, std::nullopt);
    PulseConnection connection;
    if (!connection.connect()) {
        Log::error(QStringLiteral("Audio"), QStringLiteral("Could not reach the sound server to unmute the output"));
        return; // the note stays for the next start
    }
    int error = 0;
    // Written back by name: the output that was silenced, even if the default changed since.
    if (setSinkMuted(connection, output.sinkName, output.wasMuted) ||
        (!sinkNamed(connection, output.sinkName, &error) && error == PA_ERR_NOENTITY))
        SilencedOutputNote::remove(notePath_);
}

void PulseSystemOutputSilencer::restoreNoted(PulseConnection& connection, const QString& notePath) {
    const auto noted = SilencedOutputNote::read(notePath);
    if (!noted) return;
    int error = 0;
    const auto sink = sinkNamed(connection, noted->sinkName, &error);
    if (!sink) {
        if (error == PA_ERR_NOENTITY) SilencedOutputNote::remove(notePath);
        return;
    }
    // Unmuted since (by the user), or muted before Tavo came: leave it be.
    if (sink->muted && !noted->wasMuted) {
        if (!setSinkMuted(connection, noted->sinkName, false)) return;
        Log::info(QStringLiteral("Audio"),
                  QStringLiteral("Unmuted the output %1 left silenced by an earlier run").arg(noted->sinkName));
    }
    SilencedOutputNote::remove(notePath);
}

} // namespace tavo::pulse
