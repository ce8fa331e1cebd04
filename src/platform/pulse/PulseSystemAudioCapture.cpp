#include "platform/pulse/PulseSystemAudioCapture.h"

#include "platform/pulse/PulseQueries.h"

#include <pulse/error.h>
#include <pulse/proplist.h>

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
        stop();
        throw;
    }
}

void PulseSystemAudioCapture::connect(Handlers handlers) {
    if (!recording_.connect("tavo.meeting-system-audio")) throw TavoError(noServerMessage());

    // "@DEFAULT_MONITOR@" needs an output; without one the server's answer ("No such entity")
    // would say nothing to the user.
    const auto sink = defaultSinkName(recording_.connection());
    if (!sink || sink->isEmpty()) throw TavoError(noOutputMessage());

    PulseConnection::Lock lock(recording_.connection());
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "production");
    const bool created = recording_.create("Tavo meeting system audio", properties);
    pa_proplist_free(properties);
    if (!created) throw TavoError(QString::fromUtf8(pa_strerror(recording_.errorCode())));

    // The stream may not be moved: when its output goes away it must end, not be carried over to
    // another source such as the microphone.
    switch (recording_.record("@DEFAULT_MONITOR@", PA_STREAM_DONT_MOVE, std::move(handlers))) {
    case PulseRecordStream::Start::running: return;
    case PulseRecordStream::Start::refused: throw failure();
    case PulseRecordStream::Start::timedOut:
        if (recording_.connection().isReady())
            throw TavoError(QStringLiteral("The sound server did not answer in time."));
        throw failure();
    }
}

TavoError PulseSystemAudioCapture::failure() {
    if (!recording_.connection().isReady()) return TavoError(noServerMessage());
    const int code = recording_.errorCode();
    if (code == PA_ERR_NOENTITY) return TavoError(noOutputMessage());
    return TavoError(QString::fromUtf8(pa_strerror(code)) + QLatin1Char('.'));
}

void PulseSystemAudioCapture::stop() { recording_.stop(); }

} // namespace tavo::pulse
