// Transcription of an audio file through the controller: real decoding, a stand-in engine.
#include "ControllerFixture.h"

#include "dictation/FileTranscriptionWindows.h"
#include "platform/AudioFileLoader.h"
#include "support/MediaFixtures.h"

#include <QDataStream>
#include <QFile>
#include <QtEndian>

namespace tavo::test {
namespace {

// A 16 kHz mono 16-bit WAV file of `count` samples of `value`, which decodes to exactly `count`.
QString writeWav(const QString& name, std::size_t count, qint16 value = 3000) {
    const QString path = makeScratchDir(QStringLiteral("wav")) + QLatin1Char('/') + name;
    QFile file(path);
    // A file that cannot be opened gives an empty path.
    if (!file.open(QIODevice::WriteOnly)) return {};
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    // Two bytes for each sample. The RIFF size counts everything after its own field: 4 bytes for
    // WAVE, 24 for the format chunk and 8 for the data chunk's header, so 36 and the data. For
    // 16000 samples these are 32000 and 32036.
    const quint32 dataBytes = quint32(count * 2);
    // Tags are written raw, because the stream operator would put a length in front of a string.
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    // The stream writes as many bytes as the type has, so the casts set the layout: a chunk of 16
    // bytes, PCM, one channel, 16000 samples and 32000 bytes a second, 2 bytes a frame, 16 bits a
    // sample.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(16000) << quint32(32000) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (std::size_t i = 0; i < count; ++i)
        out << value;
    return path;
}

// A 16 kHz mono 16-bit WAV file of stretches of constant value, each `seconds` long.
QString writeStretches(const QString& name, const std::vector<std::pair<double, qint16>>& stretches) {
    const QString path = makeScratchDir(QStringLiteral("wav")) + QLatin1Char('/') + name;
    QByteArray samples;
    for (const auto& [seconds, value] : stretches) {
        const auto count = static_cast<qsizetype>(seconds * 16000);
        // The loop below fills both bytes of each sample, so nothing stays uninitialised. It sets
        // the byte order itself, since the finished block is written raw and the stream's byte
        // order does not apply to it.
        QByteArray stretch(count * 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < count; ++i)
            qToLittleEndian(value, stretch.data() + 2 * i);
        samples += stretch;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + samples.size());
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(16000) << quint32(32000) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(samples.size());
    out.writeRawData(samples.constData(), int(samples.size()));
    return path;
}

// Eight minutes of "speech" (a constant level) with two seconds of silence at 2:50 and 5:40:
// Whisper gets it a few minutes at a time, cut in the silences.
QString writeEightMinutes() {
    // 170 + 2 + 168 + 2 + 138 makes 480 seconds. Talk decodes to 3000 / 32768 and silence to 0, so
    // a window's first sample shows whether it begins in talk or in a pause.
    return writeStretches(QStringLiteral("lecture.wav"), {{170, 3000}, {2, 0}, {168, 3000}, {2, 0}, {138, 3000}});
}

class FileTranscriptionTest : public ControllerTest {
protected:
    // Runs a file transcription to its end.
    FileTranscriptionResult transcribe(const QString& path) {
        std::optional<FileTranscriptionResult> result;
        controller->transcribeFile(path, [&](FileTranscriptionResult r) { result = std::move(r); });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, std::chrono::seconds(30)));
        // If time runs out the caller gets an error to compare, rather than an empty optional.
        return result.value_or(TavoError(QStringLiteral("no answer")));
    }
    // Empty for a text, so comparing with an empty string checks that there was no error.
    static QString errorOf(const FileTranscriptionResult& result) {
        const auto* error = std::get_if<TavoError>(&result);
        return error ? error->message() : QString();
    }
};

TEST_F(FileTranscriptionTest, SpokenFileIsDecodedTranscribedAndKeptInTheHistory) {
    const QString path = speakToWav(makeScratchDir(QStringLiteral("speech")), QStringLiteral("interview.wav"),
                                    QStringLiteral("The quarterly numbers look good."));
    ASSERT_FALSE(path.isEmpty()) << "espeak-ng could not make the speech file";
    Settings::setTranscriptionModel(TranscriptionModelID::whisperSmallEnglish);
    makeReady();
    // The engine goes by the first sample, so this relies on the speech file beginning with exact
    // silence; any other start would be answered "Hello there". The spaces around the text check
    // that it is trimmed before it is returned and stored.
    engine->answers = {{0.0f, QStringLiteral("  The quarterly numbers look good.  ")}};
    const std::size_t overlayCalls = overlay->calls.size();
    // Drops the changes recorded so far, so that only those of this transcription are compared.
    states.clear();

    const FileTranscriptionResult result = transcribe(path);
    ASSERT_TRUE(std::holds_alternative<QString>(result)) << errorOf(result).toStdString();
    EXPECT_EQ(std::get<QString>(result), QStringLiteral("The quarterly numbers look good."));
    EXPECT_EQ(states, (std::vector<DictationState>{DictationState::transcribing, DictationState::idle}));
    EXPECT_EQ(engine->started(), 1);
    EXPECT_EQ(overlay->calls.size(), overlayCalls) << "a file transcription leaves the overlay alone";
    EXPECT_TRUE(desktop->inserted.empty());
    EXPECT_TRUE(records->history.empty());

    ASSERT_EQ(records->transcriptions.size(), 1u);
    const auto& [source, entry] = records->transcriptions[0];
    EXPECT_EQ(source, TranscriptionSource::file);
    EXPECT_EQ(entry.text, QStringLiteral("The quarterly numbers look good."));
    EXPECT_EQ(entry.context, QStringLiteral("interview.wav"));
    EXPECT_EQ(entry.modelName, displayName(TranscriptionModelID::whisperSmallEnglish));
    // The length of synthesised speech is not fixed, so the expected value comes from decoding the
    // file once more. The check after it makes sure that the two do not merely agree on next to
    // nothing.
    EXPECT_DOUBLE_EQ(entry.duration, double(AudioFileLoader::load16kMono(path).size()) / 16000.0);
    EXPECT_GT(entry.duration, 1.0);
}

// The page tells the user when the decoder skipped damaged frames; the count comes with the text.
TEST_F(FileTranscriptionTest, SkippedDamagedFramesAreReportedBeforeTheText) {
    const QString folder = makeScratchDir(QStringLiteral("damaged"));
    const QString mp3 = folder + QStringLiteral("/tone.mp3");
    ASSERT_TRUE(runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("sine=frequency=440:sample_rate=44100:duration=2"),
                           QStringLiteral("-write_xing"), QStringLiteral("0"), mp3}));
    QFile file(mp3);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // These two bytes begin an MPEG-1 Layer III frame without a checksum. Searching from the
    // middle picks a frame with good ones before and after it.
    const qsizetype frame = bytes.indexOf("\xFF\xFB", bytes.size() / 2);
    ASSERT_GE(frame, 0);
    // Overwrites the whole four-byte frame header and moves nothing, so the file keeps its length
    // and one frame is spoiled.
    bytes.replace(frame, 4, QByteArray(4, '\x55'));
    // Reading left the position at the end. The new bytes are as many as the old, so writing from
    // the start replaces the file exactly.
    file.seek(0);
    file.write(bytes);
    file.close();
    makeReady();
    // The undamaged file must bring one report of 0, not no report. Its first sample is not 0, so
    // it gets the engine's default text; the test asks only that a text comes.
    for (const auto& [path, expected] :
         {std::pair{mp3, 1}, std::pair{writeWav(QStringLiteral("whole.wav"), 16000), 0}}) {
        engine->answers = {{0.0f, QStringLiteral("A tone.")}};
        std::vector<int> reports;
        std::optional<FileTranscriptionResult> result;
        controller->transcribeFile(
            path,
            [&](FileTranscriptionResult r) {
                // Checked inside the callback, because afterwards the order of the two reports
                // could no longer be told.
                EXPECT_EQ(reports.size(), 1u) << "the count comes before the text";
                result = std::move(r);
            },
            [&](int count) { reports.push_back(count); });
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, std::chrono::seconds(30)));
        EXPECT_TRUE(std::holds_alternative<QString>(*result)) << errorOf(*result).toStdString();
        EXPECT_EQ(reports, std::vector<int>{expected}) << path.toStdString();
    }
}

TEST_F(FileTranscriptionTest, AFileUnderAThirdOfASecondIsRefusedAfterDecoding) {
    makeReady();
    struct Case {
        std::size_t samples;
        QString error;
    };
    // At 16000 samples a second, 4800 are 0.3 seconds. That length is still accepted and one
    // sample less is refused.
    const Case cases[] = {{4800, {}}, {4799, QStringLiteral("The selected file contains too little audio.")}};
    for (const Case& c : cases) {
        const FileTranscriptionResult result = transcribe(writeWav(QStringLiteral("short.wav"), c.samples));
        EXPECT_EQ(errorOf(result), c.error) << c.samples;
        EXPECT_EQ(controller->state(), DictationState::idle) << c.samples;
    }
    // One start for two files: the refused one never reached the engine.
    EXPECT_EQ(engine->started(), 1);
}

TEST_F(FileTranscriptionTest, TheDecodersOwnErrorReachesTheCallerAndTheStateIsIdle) {
    makeReady();
    const QString path = makeScratchDir(QStringLiteral("bad")) + QStringLiteral("/notes.m4a");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not audio at all, only text pretending to be audio");
    file.close();
    // Taken from the loader itself, so the test holds whatever the decoder's wording is.
    QString expected;
    try {
        (void)AudioFileLoader::load16kMono(path);
    } catch (const TavoError& error) {
        expected = error.message();
    }
    // Without this an empty message would pass for a match, since errorOf is empty for a success
    // too.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(errorOf(transcribe(path)), expected);
    EXPECT_EQ(controller->state(), DictationState::idle);
    EXPECT_EQ(engine->started(), 0);
}

TEST_F(FileTranscriptionTest, BusyControllerRefusesAtOnceAndChangesNothing) {
    const QString busy = QStringLiteral("Tavo is busy with another transcription.");
    const QString path = writeWav(QStringLiteral("memo.wav"), 16000);
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    // Each case brings a new controller into one busy state. The first arranges nothing, as a
    // controller without a model has to refuse as well.
    const Case cases[] = {
        {"no model yet", [] {}},
        {"a dictation records",
         [&] {
             makeReady();
             record(1600);
         }},
        {"a job is pending",
         [&] {
             makeReady();
             // With no permit given, the engine stays at work for the rest of the case, and so
             // does the controller. The next case relies on the same.
             engine->hold();
             dictate(16000);
             dictate(16000);
         }},
        {"another file is transcribed",
         [&] {
             makeReady();
             engine->hold();
             controller->transcribeFile(path, [](FileTranscriptionResult) {});
         }},
    };
    for (const Case& c : cases) {
        // The framework prepares the fixture once for the whole test, so each case rebuilds it by
        // hand. The framework's own calls still come around the loop, so SetUp and TearDown must
        // bear being called twice in a row.
        SetUp();
        c.arrange();
        // Noted after the arranging, so the comparisons below show only what the refused call did.
        const DictationState before = controller->state();
        const std::size_t stateChanges = states.size();
        const std::size_t overlayCalls = overlay->calls.size();
        std::optional<FileTranscriptionResult> result;
        controller->transcribeFile(path, [&](FileTranscriptionResult r) { result = std::move(r); });
        // There is no waiting here: the refusal has to arrive before transcribeFile returns.
        ASSERT_TRUE(result.has_value()) << c.name;
        EXPECT_EQ(errorOf(*result), busy) << c.name;
        EXPECT_EQ(controller->state(), before) << c.name;
        EXPECT_EQ(states.size(), stateChanges) << c.name;
        EXPECT_EQ(overlay->calls.size(), overlayCalls) << c.name;
        TearDown();
    }
}

TEST_F(FileTranscriptionTest, PrivacyIsDecidedWhenTheCallStartsAndTheSettingCanTurnHistoryOff) {
    const QString path = writeWav(QStringLiteral("memo.wav"), 16000);
    makeReady();
    // Decoding divides a 16-bit sample by 32768, so a file of 3000s begins with this value. A
    // float holds the quotient exactly, which the lookup by key needs.
    engine->answers = {{3000.0f / 32768.0f, QStringLiteral("A private memo.")}};

    // Private at the start: nothing kept, even though the session ends before the text is back.
    engine->hold();
    PrivateSessionController::shared().setActive(true);
    std::optional<FileTranscriptionResult> result;
    controller->transcribeFile(path, [&](FileTranscriptionResult r) { result = std::move(r); });
    PrivateSessionController::shared().setActive(false);
    // By now the session is over and the engine still holds the audio, so a decision made when the
    // text comes back would wrongly keep the record.
    ASSERT_TRUE(waitUntil([&] { return engine->started() == 1; }));
    // One permit for this call only. The engine stays held, so each transcription below needs its
    // own release.
    engine->release();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(std::get<QString>(*result), QStringLiteral("A private memo."));
    EXPECT_TRUE(records->transcriptions.empty());

    // A session that starts only while the file is transcribed does not stop the record.
    result.reset();
    controller->transcribeFile(path, [&](FileTranscriptionResult r) { result = std::move(r); });
    // The call above has already returned, so the session begins after the decision but before the
    // text.
    PrivateSessionController::shared().setActive(true);
    ASSERT_TRUE(waitUntil([&] { return engine->started() == 2; }));
    engine->release();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    PrivateSessionController::shared().setActive(false);
    EXPECT_EQ(records->transcriptions.size(), 1u);

    // History turned off, or nothing heard: the text comes back and nothing is stored.
    setBool(SettingsKey::saveTranscriptionHistory, false);
    // The permit is given in advance, because transcribe returns only with the answer and nothing
    // could release the engine meanwhile.
    engine->release();
    EXPECT_EQ(std::get<QString>(transcribe(path)), QStringLiteral("A private memo."));
    setBool(SettingsKey::saveTranscriptionHistory, true);
    // Blank text is trimmed to nothing. History is on again, so only the empty text keeps it from
    // being stored.
    engine->answers = {{3000.0f / 32768.0f, QStringLiteral("   ")}};
    engine->release();
    EXPECT_EQ(std::get<QString>(transcribe(path)), QString());
    // Still the one record from the second part.
    EXPECT_EQ(records->transcriptions.size(), 1u);
}

// Cancelling the page's transcription, or quitting, stops the engine call under way: it does not
// run to the end of a long file first.
TEST_F(FileTranscriptionTest, CancellingOrQuittingStopsTheEngineCallUnderWay) {
    const QString path = writeWav(QStringLiteral("lecture.wav"), 16000);
    const std::pair<const char*, std::function<void()>> stops[] = {
        {"cancel", [this] { controller->cancelFileTranscription(); }},
        {"quit", [this] { controller->prepareForTermination(); }}, // last: the controller is done for
    };
    makeReady();
    for (const auto& [name, stop] : stops) {
        SCOPED_TRACE(name);
        engine->hold(); // the engine would work until released
        const int cancelledBefore = engine->cancelled();
        std::optional<FileTranscriptionResult> result;
        controller->transcribeFile(path, [&](FileTranscriptionResult r) { result = std::move(r); });
        // Each earlier round left one start and one cancellation, so more starts than
        // cancellations means that this round's call has reached the engine: 1 against 0, then 2
        // against 1.
        ASSERT_TRUE(waitUntil([&] { return engine->started() > cancelledBefore; }));
        stop();
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        EXPECT_EQ(errorOf(*result), QStringLiteral("The transcription was cancelled."));
        EXPECT_EQ(engine->cancelled(), cancelledBefore + 1) << "the engine was told to stop";
        EXPECT_TRUE(engine->transcribed().empty()) << "and never got to the end";
        EXPECT_TRUE(records->transcriptions.empty());
        EXPECT_EQ(controller->state(), DictationState::idle);
    }
}

// Short files stay one window, as they always were; a long one never ends in a sliver.
TEST(FileTranscriptionWindowsTest, ShortAudioIsOneWindowAndNoWindowIsASliver) {
    // Small numbers keep the limits easy to follow: a window is at most 1000 samples, and its cut
    // is looked for in the last 100 of them.
    const std::size_t length = 1000;
    const std::size_t search = 100;
    struct Case {
        std::size_t samples;
        std::size_t windows;
    };
    // No samples still give one empty window. Up to 1000 + 100 the audio stays whole; at 1101 it
    // is cut, and as the first window takes 1000 at most, 101 or more are left for the second.
    for (const Case c : {Case{0, 1}, Case{1100, 1}, Case{1101, 2}, Case{2000, 2}, Case{3000, 3}}) {
        const std::vector<float> audio(c.samples, 0.1f);
        const auto windows = FileTranscriptionWindows::cut(audio, length, search);
        ASSERT_EQ(windows.size(), c.windows) << c.samples;
        EXPECT_EQ(windows.front().begin, 0u);
        EXPECT_EQ(windows.back().end, c.samples);
        // An end is exclusive, so equal neighbours mean no gap and no overlap. The last window is
        // left out of the length limits, because it may be as long as 1100 or shorter than 900.
        for (std::size_t i = 0; i + 1 < windows.size(); ++i) {
            EXPECT_EQ(windows[i].end, windows[i + 1].begin);
            EXPECT_LE(windows[i].end - windows[i].begin, length);
            EXPECT_GE(windows[i].end - windows[i].begin, length - search);
        }
        if (c.windows > 1) {
            EXPECT_GT(windows.back().end - windows.back().begin, search) << c.samples;
        }
    }
}

// Audio read a piece at a time is cut exactly as the whole of it would be, and never read more
// than a window and the stretch searched beyond it ahead.
TEST(FileTranscriptionWindowsTest, AudioReadInPiecesIsCutAsAWholeWithAWindowInMemory) {
    const std::size_t length = 1000;
    const std::size_t search = 100;
    // Empty, shorter than a window, the longest that stays whole, one sample more, and two that
    // need several windows.
    for (const std::size_t size : {std::size_t(0), std::size_t(700), std::size_t(1100), std::size_t(1101),
                                   std::size_t(2000), std::size_t(5432)}) {
        std::vector<float> audio(size);
        // Whole-number arithmetic gives the same levels from 0.0 to 1.0 in each run. For i = 1,
        // 7919 / 37 is 214 and the remainder by 11 is 5, so the level is 0.5.
        for (std::size_t i = 0; i < size; ++i) // loud and quiet stretches of uneven lengths
            audio[i] = float((i * 7919 / 37) % 11) / 10.0f;
        std::size_t at = 0;
        std::size_t largest = 0;
        FileTranscriptionWindows::Reader reader(
            [&](std::vector<float>& into, std::size_t count) {
                // The size of the request counts, not what was left to give.
                largest = std::max(largest, count);
                const std::size_t taken = std::min(count, audio.size() - at);
                into.insert(into.end(), audio.begin() + std::ptrdiff_t(at), audio.begin() + std::ptrdiff_t(at + taken));
                at += taken;
                return taken;
            },
            length, search);
        std::vector<FileTranscriptionWindows::Window> windows;
        std::size_t begin = 0;
        // The last window arrives together with its flag, so the loop runs at least once. Empty
        // audio gives one window without samples, as cut does.
        for (bool last = false; !last;) {
            FileTranscriptionWindows::Reader::Next next = reader.next();
            ASSERT_TRUE(std::equal(next.samples.begin(), next.samples.end(), audio.begin() + std::ptrdiff_t(begin)))
                << size;
            windows.push_back({begin, begin + next.samples.size()});
            begin += next.samples.size();
            last = next.last;
        }
        EXPECT_EQ(windows, FileTranscriptionWindows::cut(audio, length, search)) << size;
        // The one sample more is what tells the reader whether to cut: 1100 samples stay whole and
        // 1101 do not.
        EXPECT_LE(largest, length + search + 1) << size;
    }
}

// A long file is read a window at a time, each handed to the engine before the next is read, and
// the text is the windows' texts in their order.
TEST_F(FileTranscriptionTest, ALongFileIsReadAWindowAtATimeAndItsTextsFollowInOrder) {
    // Ten minutes: each stretch of talk has its own level, each pause its own near-silence.
    std::vector<float> audio;
    // 170 + 2 + 168 + 2 + 168 + 2 + 88 makes 600 seconds. As the pauses differ in level, a
    // window's first sample shows which pause it was cut in.
    for (const auto& [seconds, value] : std::vector<std::pair<int, float>>{
             {170, 0.1f}, {2, 0.001f}, {168, 0.2f}, {2, 0.002f}, {168, 0.3f}, {2, 0.003f}, {88, 0.4f}})
        audio.insert(audio.end(), std::size_t(seconds) * 16000, value);
    // The counters outlive each reader, and they are atomic because the test looks at them while
    // the file is still being transcribed.
    auto largestRead = std::make_shared<std::atomic<std::size_t>>(0);
    auto readBeforeEachWindow = std::make_shared<std::vector<std::size_t>>();
    std::shared_ptr<std::atomic<std::size_t>> readSoFar = std::make_shared<std::atomic<std::size_t>>(0);
    // The samples are copied into the hook and again into each reader, so each opening starts from
    // the first sample.
    openAudioFile = [audio, largestRead, readSoFar](const QString&, std::stop_token) {
        // Counts what was read, for the engine to look at when each window reaches it.
        struct Counting final : AudioFileLoader::TrackReader {
            // SamplesTrackReader is final, so it is wrapped rather than derived from.
            SamplesTrackReader inner;
            std::shared_ptr<std::atomic<std::size_t>> total;
            Counting(std::vector<float> samples, std::shared_ptr<std::atomic<std::size_t>> largest,
                     std::shared_ptr<std::atomic<std::size_t>> sum)
                : inner(std::move(samples), std::move(largest)), total(std::move(sum)) {
                *total = 0; // the reading that checks the file first is not counted
            }
            std::size_t read(std::vector<float>& into, std::size_t count) override {
                const std::size_t taken = inner.read(into, count);
                *total += taken;
                return taken;
            }
            std::optional<std::size_t> expectedSamples() const override { return inner.expectedSamples(); }
            int damagedFrames() const override { return 0; }
        };
        return std::make_unique<Counting>(audio, largestRead, readSoFar);
    };
    // The fixture is built again once openAudioFile is set, so the controller under test is
    // created with it in place.
    TearDown();
    SetUp();
    makeReady();
    // The first window begins in the talk at 0.1 and the others inside a pause, so the three pause
    // levels name windows two to four. A cut outside its pause would bring the default text
    // instead.
    engine->answers = {{0.1f, QStringLiteral("One.")},
                       {0.001f, QStringLiteral("Two.")},
                       {0.002f, QStringLiteral("Three.")},
                       {0.003f, QStringLiteral("Four.")}};
    engine->hold();
    std::vector<double> shares;
    std::optional<FileTranscriptionResult> result;
    controller->transcribeFile(
        QStringLiteral("lecture.m4a"), [&](FileTranscriptionResult r) { result = std::move(r); }, {},
        [&](double share) { shares.push_back(share); });
    // Each window stops at the held engine, the amount read so far is noted, and one permit moves
    // it on. Noting it after the release would race with the reading for the next window.
    for (int window = 1; window <= 4; ++window) {
        ASSERT_TRUE(waitUntil([&] { return engine->started() == window; })) << window;
        readBeforeEachWindow->push_back(*readSoFar);
        engine->release();
    }
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(std::holds_alternative<QString>(*result)) << errorOf(*result).toStdString();
    EXPECT_EQ(std::get<QString>(*result), QStringLiteral("One. Two. Three. Four."));
    // The most that may be read beyond what the engine has been given: a window, the stretch
    // searched after it, and the one sample that shows whether there is more.
    const std::size_t ahead = FileTranscriptionWindows::windowLength + FileTranscriptionWindows::searchLength + 1;
    EXPECT_LE(largestRead->load(), ahead);
    // While each window is transcribed, the file has been read no further than the next one needs.
    std::size_t handedOut = 0;
    const std::vector<std::size_t> lengths = engine->lengths();
    ASSERT_EQ(lengths.size(), 4u);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        // At this point handedOut holds the windows before this one, so the first is measured
        // against the allowance alone.
        EXPECT_LE((*readBeforeEachWindow)[i], handedOut + ahead) << i;
        handedOut += lengths[i];
    }
    EXPECT_EQ(handedOut, audio.size());
    // Four windows give three reports, as none follows the last.
    ASSERT_EQ(shares.size(), 3u);
    // The first pause begins at 170 seconds, and the cut is expected just inside it. The tolerance
    // of 0.001 is 0.6 seconds of the 600.
    EXPECT_NEAR(shares[0], 170.05 / 600, 0.001);
    ASSERT_EQ(records->transcriptions.size(), 1u);
    EXPECT_DOUBLE_EQ(records->transcriptions[0].second.duration, 600.0);
}

// A file that turns out to be cut short fails before any of it reaches the engine, though it is
// read a window at a time.
TEST_F(FileTranscriptionTest, ALongFileCutShortFailsBeforeAnyOfItIsTranscribed) {
    const QString folder = makeScratchDir(QStringLiteral("cut"));
    const QString mp3 = folder + QStringLiteral("/talk.mp3");
    // Unlike the damaged tone above, this file keeps the information frame that ffmpeg writes at
    // its start by default, which states how many frames follow.
    ASSERT_TRUE(runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("sine=frequency=440:sample_rate=16000:duration=480"), mp3}));
    QFile whole(mp3);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString cut = folder + QStringLiteral("/cut.mp3");
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Only the end is cut off, about 48 of the 480 seconds, so the start still announces the full
    // length and the loss shows when the audio runs out early.
    out.write(bytes.left(bytes.size() * 9 / 10));
    out.close();
    makeReady();
    EXPECT_EQ(
        errorOf(transcribe(cut)),
        QStringLiteral("Could not read cut.mp3: the file ends before the end of its audio; it may be incomplete."));
    // Nine tenths of the talk is intact and would fill whole windows, so a count of 0 shows that
    // the file is checked to its end before the first one is handed over.
    EXPECT_EQ(engine->started(), 0);
    EXPECT_EQ(controller->state(), DictationState::idle);
}

// A long file goes to the engine in windows of a few minutes, each cut in a pause, and the texts
// are joined; Parakeet too, so that no engine needs the whole file in memory.
TEST_F(FileTranscriptionTest, ALongFileIsTranscribedWindowByWindowCutInItsPauses) {
    const QString path = writeEightMinutes();
    makeReady();
    // The first window begins in talk and the two others in the silence they were cut in, so a key
    // of 0 answers both.
    engine->answers = {{3000.0f / 32768.0f, QStringLiteral("Talk.")}, {0.0f, QStringLiteral("More talk.")}};

    std::vector<double> shares;
    std::optional<FileTranscriptionResult> answer;
    controller->transcribeFile(
        path, [&](FileTranscriptionResult r) { answer = std::move(r); }, {},
        [&](double share) { shares.push_back(share); });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, std::chrono::seconds(30)));
    const FileTranscriptionResult result = *answer;
    ASSERT_TRUE(std::holds_alternative<QString>(result)) << errorOf(result).toStdString();
    EXPECT_EQ(std::get<QString>(result), QStringLiteral("Talk. More talk. More talk."));
    // After each window but the last: where the next one begins.
    ASSERT_EQ(shares.size(), 2u);
    // 0.001 of 480 seconds is about half a second, so both values must lie close to the start of
    // their pause.
    EXPECT_NEAR(shares[0], 170.05 / 480, 0.001);
    EXPECT_NEAR(shares[1], 340.05 / 480, 0.001);
    const std::vector<std::size_t> lengths = engine->lengths();
    ASSERT_EQ(lengths.size(), 3u);
    const auto seconds = [](std::size_t samples) { return double(samples) / 16000; };
    EXPECT_GT(seconds(lengths[0]), 170);
    EXPECT_LT(seconds(lengths[0]), 172);
    // The sum of two lengths is where the second cut falls, which must be inside the pause from
    // 340 to 342 seconds.
    EXPECT_GT(seconds(lengths[0] + lengths[1]), 340);
    EXPECT_LT(seconds(lengths[0] + lengths[1]), 342);
    // No sample is lost or given twice: 480 seconds are 7,680,000 samples.
    EXPECT_EQ(lengths[0] + lengths[1] + lengths[2], std::size_t(480 * 16000));
    ASSERT_EQ(records->transcriptions.size(), 1u);
    EXPECT_DOUBLE_EQ(records->transcriptions[0].second.duration, 480.0);

    // A window the engine cannot transcribe fails the file rather than leaving a gap in its text.
    engine->failures = {{0.0f, QStringLiteral("The Whisper engine could not transcribe the audio (error 7).")}};
    EXPECT_EQ(errorOf(transcribe(path)),
              QStringLiteral("The Whisper engine could not transcribe the audio (error 7)."));
    EXPECT_EQ(engine->lengths().size(), 5u) << "no window after the failed one";
    EXPECT_EQ(records->transcriptions.size(), 1u);

    TearDown();
    SetUp();
    makeReady(true);
    // The new engine has no answers listed and gives its default text, so only the kind of result
    // is checked.
    ASSERT_TRUE(std::holds_alternative<QString>(transcribe(path)));
    // The lengths were copied before the fixture was rebuilt, so they can be compared with the new
    // engine's.
    EXPECT_EQ(engine->lengths(), lengths);
}

// Cancelling or quitting between windows: the window under way stops and no later one starts.
TEST_F(FileTranscriptionTest, CancellingOrQuittingALongFileStartsNoFurtherWindow) {
    const QString path = writeEightMinutes();
    // These capture the fixture and not the controller, so each acts on the controller its own
    // round has built.
    const std::pair<const char*, std::function<void()>> stops[] = {
        {"cancel", [this] { controller->cancelFileTranscription(); }},
        {"quit", [this] { controller->prepareForTermination(); }},
    };
    for (const auto& [name, stop] : stops) {
        SCOPED_TRACE(name);
        SetUp();
        makeReady();
        engine->hold();
        std::optional<FileTranscriptionResult> result;
        controller->transcribeFile(path, [&](FileTranscriptionResult r) { result = std::move(r); });
        // Waiting for the first start before giving a permit, and for the second before stopping,
        // fixes the moment of the stop: one window done, one in the engine, one still to come.
        ASSERT_TRUE(waitUntil([&] { return engine->started() == 1; }));
        engine->release(); // the first window ends
        ASSERT_TRUE(waitUntil([&] { return engine->started() == 2; }));
        stop();
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        EXPECT_EQ(errorOf(*result), QStringLiteral("The transcription was cancelled."));
        // Two of three windows: the third was never handed over.
        EXPECT_EQ(engine->started(), 2);
        // Only the second call was stopped, as the first had already ended.
        EXPECT_EQ(engine->cancelled(), 1);
        // The text of the finished first window is dropped too, not stored as a partial record.
        EXPECT_TRUE(records->transcriptions.empty());
        EXPECT_EQ(controller->state(), DictationState::idle);
        TearDown();
    }
}

} // namespace
} // namespace tavo::test
