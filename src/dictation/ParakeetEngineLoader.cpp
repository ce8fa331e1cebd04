/*
 * Loads a Parakeet model on the loader's own queue and brings the outcome back to the main thread.
 * The caller holds a preparation object whose stop source ends the work; the queued job holds a
 * stop token and a weak pointer to it, so either side may finish first. A loaded transcriber is
 * wrapped in an engine, which serves dictation and creates live previews and meeting drafts on
 * request.
 */
#include "dictation/ParakeetEngineLoader.h"

#include "core/Log.h"
#include "core/MainThread.h"
#include "core/TavoError.h"
#include "speech/AudioSampleFeed.h"
#include "speech/ParakeetEngine.h"
#include "speech/ParakeetLiveSession.h"
#include "speech/ParakeetTranscriber.h"

#include <QObject>
#include <QPointer>

#include <stop_token>

namespace tavo {
namespace {

// A TavoError carries its own message; for other exceptions what() is read as UTF-8.
QString describe(const std::exception& error) {
    if (const auto* tavoError = dynamic_cast<const TavoError*>(&error)) return tavoError->message();
    return QString::fromUtf8(error.what());
}

// The live words of one recording: its own session and recogniser over the loaded models.
class ParakeetLivePreview final : public LivePreview {
public:
    explicit ParakeetLivePreview(const ParakeetModels& models) : session_(models) {}
    // The session reads from the feed's stream, so samples passed to append() reach it through the
    // feed, and finishAudio() marks their end.
    void start(UpdateHandler onUpdate) override { session_.start(feed_.stream(), std::move(onUpdate)); }
    void append(std::span<const float> samples) override { feed_.append(samples); }
    void finishAudio() override { feed_.finish(); }
    void stop() override { session_.stop(); }

private:
    AudioSampleFeed feed_;
    // Declared after the feed, so it is destroyed first, while the feed still exists.
    ParakeetLiveSession session_;
};

class ParakeetDictationEngine final : public RecognitionEngine {
public:
    explicit ParakeetDictationEngine(std::unique_ptr<ParakeetTranscriber> transcriber)
        : transcriber_(std::move(transcriber)) {}
    bool isParakeet() const override { return true; }
    QString transcribe(std::span<const float> samples) override { return transcriber_->transcribe(samples); }
    Recognition recognise(std::span<const float> samples, std::stop_token stop) override {
        return recogniseWith(*transcriber_, samples, std::move(stop));
    }
    std::shared_ptr<LivePreview> makeLivePreview() override {
        try {
            // Built over the transcriber's loaded models, so a preview does not load them again.
            return std::make_shared<ParakeetLivePreview>(*transcriber_->models());
        } catch (const std::exception& error) {
            // No recogniser to spare: the recording goes on without live words.
            logOnce(livePreviewFailed_, QStringLiteral("Live words are off for this recording"), error);
            return nullptr;
        }
    }
    std::optional<MeetingLiveTranscription>
    makeMeetingLiveTranscription(std::function<void(const QString&)> onUpdate) override {
        try {
            // The transcriber is lent as a bare pointer; the engine keeps ownership.
            return MeetingLiveTranscription::start(transcriber_.get(), std::move(onUpdate));
        } catch (const std::exception& error) {
            logOnce(meetingDraftFailed_, QStringLiteral("The meeting is recorded without a live draft"), error);
            return std::nullopt;
        }
    }

private:
    // Once per loaded model: a failure that repeats at every recording says nothing new.
    static void logOnce(bool& logged, const QString& consequence, const std::exception& error) {
        if (logged) return;
        logged = true;
        Log::error(QStringLiteral("Parakeet"), QStringLiteral("%1: %2").arg(consequence, describe(error)));
    }

    std::unique_ptr<ParakeetTranscriber> transcriber_;
    // Two flags, so that a failed preview does not silence the first report of a failed meeting
    // draft. They belong to the engine and start afresh with the next loaded model.
    bool livePreviewFailed_ = false;
    bool meetingDraftFailed_ = false;
};

// The main-thread end of one preparation. Destroying it, or cancel(), stops the work.
class ParakeetPreparation final : public QObject, public PreparationTask {
public:
    // A QObject so that a QPointer can tell when it is gone. The stop request is checked again
    // before each callback, because a result may already be waiting in the main thread's event
    // queue when cancel() is called.
    explicit ParakeetPreparation(RecognitionEngineLoader::Callbacks callbacks) : callbacks_(std::move(callbacks)) {}
    ~ParakeetPreparation() override { stop_.request_stop(); }
    void cancel() override { stop_.request_stop(); }

    std::stop_token token() const { return stop_.get_token(); }
    void progress(const ModelPreparationStatus& status) {
        if (!stop_.stop_requested()) callbacks_.progress(status);
    }
    void loaded(std::shared_ptr<RecognitionEngine> engine) {
        if (!stop_.stop_requested()) callbacks_.loaded(std::move(engine));
    }
    void failed(const QString& message) {
        if (!stop_.stop_requested()) callbacks_.failed(message);
    }

private:
    RecognitionEngineLoader::Callbacks callbacks_;
    std::stop_source stop_;
};

} // namespace

ParakeetEngineLoader::ParakeetEngineLoader(std::shared_ptr<ParakeetEngine> engine) : engine_(std::move(engine)) {}

ParakeetEngineLoader::~ParakeetEngineLoader() = default;

bool ParakeetEngineLoader::isInstalled(TranscriptionModelID model) {
    return ParakeetTranscriber::isInstalled(model, *engine_);
}

// The transcribe queue goes unused: loading runs on the loader's own queue.
std::unique_ptr<PreparationTask> ParakeetEngineLoader::prepare(TranscriptionModelID model, SerialQueue&,
                                                               Callbacks callbacks) {
    auto preparation = std::make_unique<ParakeetPreparation>(std::move(callbacks));
    const QPointer<ParakeetPreparation> self(preparation.get());
    // The job shares ownership of the engine and has its own stop token, so both stay valid if the
    // loader's caller drops the preparation meanwhile.
    queue_.async([self, model, engine = engine_, stop = preparation->token()] {
        // The pointer is tested inside the posted work, on the main thread, and not when posting,
        // since the preparation may go away in between.
        auto back = [self](auto work) {
            postToMain([self, work = std::move(work)] {
                if (self) work(*self);
            });
        };
        try {
            auto transcriber = ParakeetTranscriber::load(
                model, *engine,
                [self](const ModelPreparationStatus& status) {
                    if (self) self->progress(status);
                },
                stop);
            // Held by shared pointer so the posted work can carry it. If the preparation is gone
            // by then, the engine is released along with that work.
            std::shared_ptr<RecognitionEngine> loaded =
                std::make_shared<ParakeetDictationEngine>(std::move(transcriber));
            back([loaded](ParakeetPreparation& p) { p.loaded(loaded); });
        } catch (const RecognitionCancelled&) {
        } catch (const std::exception& error) {
            // The text is taken out here because the exception does not outlive this handler,
            // while the posted work runs later.
            const QString message = describe(error);
            Log::error(QStringLiteral("Parakeet"),
                       QStringLiteral("Could not prepare %1: %2").arg(rawValue(model), message));
            back([message](ParakeetPreparation& p) { p.failed(message); });
        }
    });
    return preparation;
}

} // namespace tavo
