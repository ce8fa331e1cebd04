/*
 * Opens and starts a recording in two steps and turns the ways these can fail into messages for
 * the user. open connects, looks up the source and prepares the stream; begin then starts it with
 * the caller's handlers; stop ends the recording and forgets the source. recording_ holds the
 * connection and stream, and sourceName_ carries the chosen source from one step to the next,
 * empty meaning the default.
 */
#include "platform/pulse/PulseAudioCapture.h"

#include "platform/AudioInputDevice.h"
#include "platform/pulse/PulseQueries.h"

#include <pulse/error.h>

namespace tavo::pulse {
namespace {

QString describe(const pa_sample_spec& spec) {
    char text[PA_SAMPLE_SPEC_SNPRINT_MAX];
    pa_sample_spec_snprint(text, sizeof text, &spec);
    return QString::fromUtf8(text);
}

} // namespace

PulseAudioCapture::PulseAudioCapture(std::chrono::milliseconds blockDuration)
    : recording_({QStringLiteral("The recording stopped because the sound server went away."),
                  QStringLiteral("The recording stopped because the microphone went away.")},
                 blockDuration) {}

PulseAudioCapture::~PulseAudioCapture() { stop(); }

// Starts from a stopped state and stops again on any exception, so a failed open does not leave a
// half-made recording behind.
void PulseAudioCapture::open(const std::optional<QString>& sourceName, std::stop_token cancel) {
    stop();
    try {
        connect(sourceName, std::move(cancel));
    } catch (...) {
        stop();
        throw;
    }
}

void PulseAudioCapture::connect(const std::optional<QString>& sourceName, std::stop_token cancel) {
    switch (recording_.connect(nullptr, std::move(cancel))) {
    case PulseConnection::Reach::ready: break;
    case PulseConnection::Reach::refused: throw TavoError(AudioInputDevice::noInputDeviceMessage());
    case PulseConnection::Reach::notAnswering:
    case PulseConnection::Reach::cancelled: throw waitFailure();
    }

    int error = 0;
    const auto source =
        sourceNamed(recording_.connection(), sourceName.value_or(QStringLiteral("@DEFAULT_SOURCE@")), &error);
    if (!source) {
        // A timeout on a live connection means no answer or a cancelled start; on a dead one it is
        // handled below as a missing device.
        if (error == PA_ERR_TIMEOUT) {
            PulseConnection::Lock lock(recording_.connection());
            if (recording_.connection().isReady()) throw waitFailure();
        }
        // Only a source that was asked for by name can be reported as no longer available; a
        // failed default lookup means there is no input device.
        if (!sourceName || error == PA_ERR_CONNECTIONTERMINATED || error == PA_ERR_TIMEOUT)
            throw TavoError(AudioInputDevice::noInputDeviceMessage());
        if (error == PA_ERR_NOENTITY) throw TavoError(AudioInputDevice::noLongerAvailableMessage());
        throw TavoError(AudioInputDevice::couldNotUseMessage(error));
    }
    if (source->sampleSpec.rate == 0 || source->sampleSpec.channels == 0)
        throw TavoError(AudioInputDevice::noInputDeviceMessage());

    PulseConnection::Lock lock(recording_.connection());
    if (!recording_.create("Tavo recording"))
        throw TavoError(
            QStringLiteral("Could not prepare audio conversion from %1.").arg(describe(source->sampleSpec)));
    // Stored last, once everything has succeeded, so that begin and its error messages refer to
    // the source that was looked up.
    sourceName_ = sourceName;
}

void PulseAudioCapture::begin(Handlers handlers) {
    if (!recording_.isConnected() || !recording_.hasStream()) throw TavoError(AudioInputDevice::noInputDeviceMessage());
    PulseConnection::Lock lock(recording_.connection());
    // A named variable, because the record call gets a pointer into these bytes and they must
    // outlive it.
    const QByteArray device = sourceName_ ? sourceName_->toUtf8() : QByteArray();
    switch (recording_.record(sourceName_ ? device.constData() : nullptr, PA_STREAM_NOFLAGS, std::move(handlers))) {
    case PulseRecordStream::Start::running: return;
    case PulseRecordStream::Start::refused: throw startFailure(recording_.errorCode());
    case PulseRecordStream::Start::timedOut:
        if (recording_.connection().isReady()) throw waitFailure();
        // The connection is no longer ready, which startFailure tests first, so this ends in the
        // missing-device message and not in one about the code.
        throw startFailure(PA_ERR_TIMEOUT);
    }
}

TavoError PulseAudioCapture::waitFailure() {
    if (recording_.connection().isCancelled())
        return TavoError(QStringLiteral("The recording was called off before it started."));
    return TavoError(AudioInputDevice::serverNotAnsweringMessage());
}

TavoError PulseAudioCapture::startFailure(int code) {
    if (!recording_.connection().isReady()) return TavoError(AudioInputDevice::noInputDeviceMessage());
    if (sourceName_) {
        if (code == PA_ERR_NOENTITY) return TavoError(AudioInputDevice::noLongerAvailableMessage());
        return TavoError(AudioInputDevice::couldNotUseMessage(code));
    }
    return TavoError(QString::fromUtf8(pa_strerror(code)));
}

void PulseAudioCapture::stop() {
    recording_.stop();
    sourceName_.reset();
}

} // namespace tavo::pulse
