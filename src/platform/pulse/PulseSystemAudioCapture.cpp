/*
 * Records what the default output plays and moves along when the default output changes. start()
 * connects, checks that an output exists, records its monitor and then subscribes to server
 * changes. From then on the event thread drives it: a change of the server, or the loss of the
 * recorded source, makes askForDefaultOutput() request the server info, and serverInfo() decides
 * whether to switch, carry on or report the end. The sink name and the lost flag carry the state
 * between those callbacks.
 */
#include "platform/pulse/PulseSystemAudioCapture.h"

#include "platform/pulse/PulseQueries.h"

#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>

#include <utility>

namespace tavo::pulse {
namespace {

QString noServerMessage() { return QStringLiteral("No sound server is running."); }
QString noOutputMessage() { return QStringLiteral("No sound output is available to record."); }

} // namespace

PulseSystemAudioCapture::PulseSystemAudioCapture()
    : recording_({QStringLiteral("The sound server stopped."),
                  QStringLiteral("The sound output being recorded went away.")}) {}

PulseSystemAudioCapture::~PulseSystemAudioCapture() { stop(); }

void PulseSystemAudioCapture::start(Handlers handlers) {
    stop();
    try {
        connect(std::move(handlers));
    } catch (...) {
        // Takes down whatever connect() had set up before it threw. Its Lock is released by the
        // unwinding, which matters because stop() joins the event thread.
        stop();
        throw;
    }
}

void PulseSystemAudioCapture::connect(Handlers handlers) {
    if (recording_.connect("tavo.meeting-system-audio") != PulseConnection::Reach::ready)
        throw TavoError(noServerMessage());

    // "@DEFAULT_MONITOR@" needs an output; without one the server's answer ("No such entity")
    // would say nothing to the user.
    const auto sink = defaultSinkName(recording_.connection());
    if (!sink || sink->isEmpty()) throw TavoError(noOutputMessage());

    // Taken only here, since defaultSinkName() locks for itself. The calls below need it held.
    PulseConnection::Lock lock(recording_.connection());
    if (!recording_.create("Tavo meeting system audio", "production"))
        throw TavoError(QString::fromUtf8(pa_strerror(recording_.errorCode())));

    // The server may not move the stream: when its output goes away it would carry it over to
    // another source, such as the microphone. Following the user to another output is ours.
    outputSink_ = sink->toUtf8();
    // Set before record(), because the stream can be lost as soon as it runs.
    recording_.onSourceLost = [this] { askForDefaultOutput(true); };
    switch (recording_.record("@DEFAULT_MONITOR@", PA_STREAM_DONT_MOVE, std::move(handlers))) {
    case PulseRecordStream::Start::running:
        // Subscribed only once the stream runs, so a server change cannot try to switch a stream
        // that is still starting.
        pa_context_set_subscribe_callback(recording_.connection().context(), &PulseSystemAudioCapture::serverChanged,
                                          this);
        if (pa_operation* subscribing =
                pa_context_subscribe(recording_.connection().context(), PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr))
            pa_operation_unref(subscribing);
        return;
    case PulseRecordStream::Start::refused: throw failure();
    case PulseRecordStream::Start::timedOut:
        // With the connection still standing, the stream itself never settled in time; otherwise
        // the server is gone and failure() says so.
        if (recording_.connection().isReady())
            throw TavoError(QStringLiteral("The sound server did not answer in time."));
        throw failure();
    }
}

TavoError PulseSystemAudioCapture::failure() {
    // Tested before the error code, so a lost server gets its own message instead of libpulse's
    // error text.
    if (!recording_.connection().isReady()) return TavoError(noServerMessage());
    const int code = recording_.errorCode();
    if (code == PA_ERR_NOENTITY) return TavoError(noOutputMessage());
    return TavoError(QString::fromUtf8(pa_strerror(code)) + QLatin1Char('.'));
}

void PulseSystemAudioCapture::stop() {
    // The braces release the lock before the recording stops, which joins the event thread.
    // Clearing the callback first keeps a late server event from reaching this object.
    if (recording_.isConnected()) {
        PulseConnection::Lock lock(recording_.connection());
        pa_context_set_subscribe_callback(recording_.connection().context(), nullptr, nullptr);
    }
    recording_.stop();
    outputLost_ = false;
}

// The call moves to the headphones just plugged in, or to the speakers when they are pulled
// out: the system track follows the default output.
void PulseSystemAudioCapture::serverChanged(pa_context*, pa_subscription_event_type_t type, uint32_t,
                                            void* self) noexcept {
    // The type packs a facility and a kind of event into one value, so it is masked before the
    // comparison.
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SERVER) return;
    static_cast<PulseSystemAudioCapture*>(self)->askForDefaultOutput(false);
}

void PulseSystemAudioCapture::askForDefaultOutput(bool lost) {
    // Only ever set here, never cleared by a plain change: a loss must survive until a reply deals
    // with it, even one asked for earlier.
    if (lost) outputLost_ = true;
    pa_operation* asking =
        pa_context_get_server_info(recording_.connection().context(), &PulseSystemAudioCapture::serverInfo, this);
    if (asking) {
        pa_operation_unref(asking);
    } else if (lost) {
        outputLost_ = false;
        recording_.reportInterrupted(QStringLiteral("The sound output being recorded went away."));
    }
}

void PulseSystemAudioCapture::serverInfo(pa_context*, const pa_server_info* info, void* self) noexcept {
    auto* capture = static_cast<PulseSystemAudioCapture*>(self);
    const QByteArray sink = info && info->default_sink_name ? QByteArray(info->default_sink_name) : QByteArray();
    // Read and cleared in one step, so with two requests under way only the first reply handles
    // the loss.
    const bool lost = std::exchange(capture->outputLost_, false);
    const bool moved = !sink.isEmpty() && sink != capture->outputSink_;
    if (!lost && !capture->recording_.isRunning()) return; // ended and told: it stays ended
    // Recording A: a reply of B switches to B; a reply of A does nothing while the stream runs,
    // but ends the recording if A's source was lost, as does an empty name.
    if (moved) {
        // Stored before the switch, so a further reply naming the same output does not switch
        // again.
        capture->outputSink_ = sink;
        if (capture->recording_.switchTo("@DEFAULT_MONITOR@")) return;
    } else if (!lost) {
        return;
    }
    // Reached when a lost output has no replacement or when the new stream could not be requested.
    capture->recording_.reportInterrupted(QStringLiteral("The sound output being recorded went away."));
}

} // namespace tavo::pulse
