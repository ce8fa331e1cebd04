/*
 * Turns text into a generated WAV file away from the main thread. synthesize and unload queue
 * their work; a queued synthesis calls run, which checks the input, fetches the cached model and
 * conditioning or creates them, cuts the text with chunk and passes each section's samples through
 * the writer. The result is posted to the main thread, while a progress report makes the
 * generation wait until it is handled. Two flags stop the work: the job's own, and alive_, which
 * the destructor clears.
 */
#include "voice/LocalVoiceSynthesisEngine.h"

#include "core/Graphemes.h"
#include "core/MainThread.h"
#include "voice/StreamingVoiceWAVWriter.h"
#include "voice/VoiceModelStore.h"
#include "voice/VoiceProfileStore.h"

#include <QFileInfo>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace tavo {
namespace {

// Each report holds up the generation until the main thread has handled it, so tokens are reported
// in groups.
constexpr int tokensPerReport = 12;

bool isWhiteSpace(QStringView grapheme) {
    // all_of is true for an empty range, so the empty case is excluded first.
    return !grapheme.isEmpty() && std::all_of(grapheme.begin(), grapheme.end(), [](QChar c) { return c.isSpace(); });
}

QString joined(const std::vector<QStringView>& graphemes, std::size_t from, std::size_t to) {
    QString text;
    for (std::size_t i = from; i < to; ++i)
        text += graphemes[i];
    return text;
}

// Cuts at Qt's sentence boundaries and trims each piece: "Hi there. Bye." gives "Hi there." and
// "Bye.". The list is never empty: if no piece has visible text, it holds the text itself.
std::vector<QString> sentencesOf(const QString& text) {
    std::vector<QString> sentences;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Sentence, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() >= 0) {
        const qsizetype end = finder.position();
        const QString sentence = text.mid(start, end - start).trimmed();
        if (!sentence.isEmpty()) sentences.push_back(sentence);
        start = end;
    }
    if (sentences.empty()) sentences.push_back(text);
    return sentences;
}

// Runs `work` on the main thread and waits for it, unless `abandon` turns true meanwhile.
void runOnMainAndWait(std::function<void()> work, const std::atomic<bool>& abandon) {
    // Shared by both sides, because a waiter that gives up returns while the posted work may still
    // be pending.
    struct Handshake {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };
    auto handshake = std::make_shared<Handshake>();
    postToMain([handshake, work = std::move(work)] {
        // Runs without the lock, so the waiter can keep waking to look at abandon.
        work();
        const std::lock_guard lock(handshake->mutex);
        handshake->finished = true;
        handshake->done.notify_all();
    });
    std::unique_lock lock(handshake->mutex);
    // Nothing signals a change of abandon, so it is polled every 50 ms. This lets an engine
    // destroyed on the main thread finish: that thread is then waiting for the queue and cannot
    // run the posted work.
    while (!handshake->finished && !abandon)
        handshake->done.wait_for(lock, std::chrono::milliseconds(50));
}

} // namespace

// Allows five tokens per character within 320 to 1600: 50 characters give 320, 200 give 1000, and
// anything from 320 characters up gives 1600.
VoiceSamplingParameters VoiceSamplingParameters::forSection(qsizetype characters) {
    VoiceSamplingParameters parameters;
    parameters.maximumTokens = static_cast<int>(std::min<qsizetype>(std::max<qsizetype>(5 * characters, 320), 1600));
    return parameters;
}

LocalVoiceSynthesisEngine::LocalVoiceSynthesisEngine(std::shared_ptr<VoiceSynthesisRuntime> runtime,
                                                     std::vector<VoiceModelFile> manifest)
    : runtime_(std::move(runtime)), manifest_(std::move(manifest)) {}

LocalVoiceSynthesisEngine::~LocalVoiceSynthesisEngine() {
    // The running generation stops at its next event; the queue drops what has not started
    // and waits for the rest before the model goes.
    *alive_ = false;
}

const QString& LocalVoiceSynthesisEngine::cancellationMessage() {
    static const QString message = QStringLiteral("Voice generation was cancelled.");
    return message;
}

// Text and profile are captured by value, since the caller's objects may be gone when the queue
// gets to them. A job cancelled before its turn still passes through the checks and any model
// loading in run, and stops ahead of the first section. Cancelling does not silence the
// completion, which then receives cancellationMessage().
std::shared_ptr<VoiceSynthesisJob> LocalVoiceSynthesisEngine::synthesize(const QString& text,
                                                                         const TavoVoiceProfile& profile,
                                                                         ProgressHandler progress,
                                                                         Completion completion) {
    auto job = std::make_shared<VoiceSynthesisJob>();
    queue_.async([this, text, profile, job, progress = std::move(progress), completion = std::move(completion)] {
        std::optional<QString> file;
        std::optional<TavoError> error;
        // No exception leaves the queued task: a TavoError is passed on as it is, and anything
        // else is turned into one.
        try {
            file = run(text, profile, *job, progress);
        } catch (const TavoError& failure) {
            error = failure;
        } catch (const std::exception& failure) {
            error = TavoError(QString::fromUtf8(failure.what()));
        } catch (...) {
            error = TavoError(QStringLiteral("The local voice model failed."));
        }
        // The lambda holds its own share of the flag, so it can test it after the engine is gone.
        postToMain([alive = alive_, completion, file = std::move(file), error = std::move(error)] {
            if (*alive && completion) completion(file, error);
        });
    });
    return job;
}

// Takes its turn behind generations already queued, so it never pulls the model from under one.
// The next synthesis loads everything again.
void LocalVoiceSynthesisEngine::unload(std::function<void()> done) {
    queue_.async([this, done = std::move(done)] {
        model_.reset();
        conditioning_.reset();
        conditionedProfileDate_.reset();
        if (done)
            postToMain([alive = alive_, done] {
                if (*alive) done();
            });
    });
}

// The wait ends early only when alive_ turns false; cancelling the job prevents later reports but
// does not cut short one already posted.
void LocalVoiceSynthesisEngine::report(const ProgressHandler& progress, const VoiceSynthesisProgress& value,
                                       const VoiceSynthesisJob& job) {
    if (!progress || job.isCancelled() || !*alive_) return;
    runOnMainAndWait(
        [alive = alive_, progress, value] {
            if (*alive) progress(value);
        },
        *alive_);
}

VoiceModel& LocalVoiceSynthesisEngine::loadModelIfNeeded() {
    // After a failed load model_ stays null, so the next synthesis tries again.
    if (!model_) model_ = runtime_->loadModel(VoiceModelStore::directory());
    if (!model_) throw TavoError(QStringLiteral("The local voice model could not be loaded."));
    return *model_;
}

const VoiceConditioning& LocalVoiceSynthesisEngine::prepareConditioningIfNeeded(VoiceModel& model,
                                                                                const TavoVoiceProfile& profile) {
    if (conditioning_ && conditionedProfileDate_ == profile.createdAt) return *conditioning_;
    const std::vector<float> reference = model.loadAudio(VoiceProfileStore::referencePath());
    std::shared_ptr<const VoiceConditioning> prepared =
        model.prepareConditioning(reference, profile.transcript, QStringLiteral("English"));
    if (!prepared) throw TavoError(QStringLiteral("The local voice model could not prepare your voice."));
    // Replaced together with its date, and only after success, so a failed preparation leaves the
    // earlier pair matching.
    conditioning_ = std::move(prepared);
    conditionedProfileDate_ = profile.createdAt;
    return *conditioning_;
}

QString LocalVoiceSynthesisEngine::run(const QString& rawText, const TavoVoiceProfile& profile,
                                       const VoiceSynthesisJob& job, const ProgressHandler& progress) {
    // The sample must have been read from the current script and last 8 to 18 seconds, both ends
    // included. These checks come before the costly model load.
    if (profile.transcript != VoiceProfileStore::quickEnrollmentScript() || profile.duration < 8 ||
        profile.duration > 18) {
        throw TavoError(QStringLiteral("Record the new short voice sample before generating audio. Older recordings "
                                       "can repeat the enrollment script."));
    }
    if (!VoiceModelStore::isInstalled(manifest_))
        throw TavoError(QStringLiteral("Download the local voice model before generating speech."));
    if (!QFileInfo::exists(VoiceProfileStore::referencePath()))
        throw TavoError(QStringLiteral("Create your voice before generating speech."));
    const QString text = rawText.trimmed();
    if (text.isEmpty()) throw TavoError(QStringLiteral("Type something for Tavo to say."));
    // Counts user-perceived characters after trimming, so an emoji made of several code units
    // counts once.
    if (Graphemes::count(text) > maximumTextCharacters)
        throw TavoError(QStringLiteral("Voice Studio supports up to 20,000 characters at a time."));

    VoiceModel& model = loadModelIfNeeded();
    const VoiceConditioning& conditioning = prepareConditioningIfNeeded(model, profile);
    const std::vector<QString> sections = chunk(text, maximumSectionCharacters);

    const auto stopping = [&job, alive = alive_] { return job.isCancelled() || !*alive; };
    StreamingVoiceWAVWriter writer(VoiceProfileStore::newGeneratedURL(), model.sampleRate());
    try {
        const int total = static_cast<int>(sections.size());
        for (int i = 0; i < total; ++i) {
            if (stopping()) throw TavoError(cancellationMessage());
            const QString& section = sections[static_cast<std::size_t>(i)];
            std::vector<float> samples;
            int tokens = 0;
            model.generate(section, conditioning, VoiceSamplingParameters::forSection(Graphemes::count(section)),
                           [&](const VoiceGenerationEvent& event) {
                               if (stopping()) return false;
                               if (event.kind == VoiceGenerationEvent::Kind::token) {
                                   // With two sections the reports run {0, 2, 12}, {0, 2, 24} and
                                   // so on, then {1, 2, n} when the first is written; the token
                                   // count starts again in each section.
                                   if (++tokens % tokensPerReport == 0) report(progress, {i, total, tokens}, job);
                               } else if (event.kind == VoiceGenerationEvent::Kind::audio) {
                                   samples.insert(samples.end(), event.samples.begin(), event.samples.end());
                               }
                               // Asked again because the job may have been cancelled while report
                               // was waiting.
                               return !stopping();
                           });
            // Keeps the samples of an interrupted section out of the file.
            if (stopping()) throw TavoError(cancellationMessage());
            writer.write(writer.sectionJoiner().consume(samples));
            report(progress, {i + 1, total, tokens}, job);
        }
        // The joiner's last samples have to be written before the file is finished.
        writer.write(writer.sectionJoiner().finish());
        writer.finish();
        if (writer.framesWritten() == 0)
            throw TavoError(QStringLiteral("The local voice model did not generate audio. Please try again."));
    } catch (...) {
        // Reached for cancellation, model errors and an empty result alike, so no failed run
        // leaves its file behind.
        writer.cancel();
        throw;
    }
    return writer.path();
}

// Packs whole sentences into a section while they fit, counting the joining space. With a limit of
// 11, "Hi. Go now. Stop." gives "Hi. Go now." (3 + 1 + 7) and "Stop."; with 10 each sentence
// stands alone.
std::vector<QString> LocalVoiceSynthesisEngine::chunk(const QString& text, int maximumCharacters) {
    // At least 1, since a limit of 0 would cut nothing off and the loop below would never end.
    const auto limit = static_cast<std::size_t>(std::max(1, maximumCharacters));
    std::vector<QString> result;
    QString current;
    for (const QString& sentence : sentencesOf(text)) {
        const std::vector<QStringView> graphemes = Graphemes::split(sentence);
        if (graphemes.size() > limit) {
            // Pushed first to keep the text in order.
            if (!current.isEmpty()) result.push_back(std::exchange(current, QString()));
            QString remainder = sentence;
            std::vector<QStringView> rest = Graphemes::split(remainder);
            while (rest.size() > limit) {
                std::size_t cut = limit;
                // Looks backward for the last space before the limit. With a limit of 1200, a
                // space at index 1121 or later ends the piece; an earlier one is ignored and the
                // cut falls at 1200.
                for (std::size_t w = limit; w-- > 0;) {
                    if (isWhiteSpace(rest[w])) {
                        if (limit - w <= 79) cut = w + 1; // a nearby space ends the piece; else a hard cut
                        break;
                    }
                }
                result.push_back(joined(rest, 0, cut).trimmed());
                remainder = joined(rest, cut, rest.size()).trimmed();
                // The views point into the old remainder, so they must be renewed once it is
                // replaced.
                rest = Graphemes::split(remainder);
            }
            // The tail stays open, so the next sentence can still join it.
            if (!remainder.isEmpty()) current = remainder;
        } else if (current.isEmpty()) {
            current = sentence;
        } else if (static_cast<std::size_t>(Graphemes::count(current)) + 1 + graphemes.size() > limit) {
            result.push_back(std::exchange(current, sentence));
        } else {
            current += QLatin1Char(' ') + sentence;
        }
    }
    if (!current.isEmpty()) result.push_back(current);
    result.erase(std::remove_if(result.begin(), result.end(), [](const QString& s) { return s.isEmpty(); }),
                 result.end());
    return result;
}

} // namespace tavo
