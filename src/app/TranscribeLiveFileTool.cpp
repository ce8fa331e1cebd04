/*
 * Replays a recording into the live preview as if it were being spoken, to show when each partial
 * text arrives. Reading the file and loading the model come first, and a failure there returns 1
 * before the replay starts. LiveReplay then drives itself from timers on the event loop: each step
 * appends one chunk and schedules the next, and once the samples are used up, the end of the
 * session's loop ends the event loop with status 0.
 */
#include "app/TranscribeLiveFileTool.h"

#include "app/MainLoopTask.h"
#include "core/Settings.h"
#include "core/TavoError.h"
#include "platform/AudioFileLoader.h"
#include "speech/AudioSampleFeed.h"
#include "speech/GgmlParakeetEngine.h"
#include "speech/ParakeetLiveSession.h"
#include "speech/ParakeetTranscriber.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace tavo {
namespace {

constexpr std::size_t chunkSize = 1600; // 0.1 s
constexpr std::chrono::milliseconds chunkPause{100};

// Feeds the recording into a live session chunk by chunk, then waits for the session to
// drain and ends the event loop.
class LiveReplay {
public:
    LiveReplay(std::vector<float> samples, const ParakeetTranscriber& transcriber, const ToolOutput& output)
        : samples_(std::move(samples)), session_(transcriber), output_(output) {}

    void start() {
        // Started first, so the times of the partials count from the beginning of the replay and
        // leave out loading the model.
        clock_.start();
        session_.start(feed_.stream(), [this](const QString& text) {
            output_.line(QString::asprintf("PARTIAL +%.2fs: ", double(clock_.nsecsElapsed()) / 1e9) + text);
        });
        feedNext();
    }

private:
    void feedNext() {
        if (offset_ >= samples_.size()) {
            // The session may still have audio to work through after finish(), so the exit waits
            // for its loop to end. An empty recording comes here at once.
            feed_.finish();
            session_.whenLoopEnds([this] {
                session_.stop(); // the loop has ended: this releases the recogniser
                QCoreApplication::exit(0);
            });
            return;
        }
        // The last chunk takes what is left: 4000 samples go in as 1600, 1600 and 800, and the
        // fourth call finishes the feed.
        const std::size_t count = std::min(chunkSize, samples_.size() - offset_);
        feed_.append(std::span<const float>(samples_).subspan(offset_, count));
        offset_ += count;
        QTimer::singleShot(chunkPause, Qt::PreciseTimer, [this] { feedNext(); });
    }

    std::vector<float> samples_;
    AudioSampleFeed feed_;
    // Declared after feed_, so it is destroyed before the feed it was started on.
    ParakeetLiveSession session_;
    ToolOutput output_;
    QElapsedTimer clock_; // monotonic
    std::size_t offset_ = 0;
};

} // namespace

int runTranscribeLiveFile(const QString& path, ParakeetEngine& engine, const ToolOutput& output) {
    std::unique_ptr<ParakeetTranscriber> transcriber;
    std::vector<float> samples;
    try {
        samples = AudioFileLoader::load16kMono(path);
        const TranscriptionModelID model = Settings::transcriptionModel();
        if (!isParakeet(model)) throw TavoError(QStringLiteral("Live preview diagnostics require a Parakeet model."));
        const double seconds = double(samples.size()) / AudioFileLoader::sampleRate;
        ToolOutput::write(output.err, QString::asprintf("Audio: %.2fs\n", seconds));
        ToolOutput::write(output.err, QStringLiteral("Loading model: ") + displayName(model) + QLatin1Char('\n'));

        // The job returns an int, so the exception is carried out by hand and rethrown for the
        // common handler below.
        std::exception_ptr failure;
        runWhileMainLoopTurns([&] {
            try {
                transcriber = ParakeetTranscriber::load(model, engine);
            } catch (...) {
                failure = std::current_exception();
            }
            return 0;
        });
        if (failure) std::rethrow_exception(failure);
    } catch (...) {
        output.errorLine(std::current_exception());
        return 1;
    }
    // Timers and callbacks hold a pointer to replay, which therefore has to live until exec()
    // returns.
    LiveReplay replay(std::move(samples), *transcriber, output);
    replay.start();
    return QCoreApplication::exec();
}

int runTranscribeLiveFileTool(const QStringList& arguments) {
    const auto engine = GgmlParakeetEngine::forCatalogue();
    return runTranscribeLiveFile(arguments.at(2), *engine);
}

} // namespace tavo
