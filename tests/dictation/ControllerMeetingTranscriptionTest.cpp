// Meeting transcription through the controller: chunks, the silence gate, echo removal,
// privacy, refusals and the recording kept after a failure.
#include "ControllerFixture.h"

#include "dictation/MeetingTrackChunks.h"
#include "support/HostileFiles.h"

#include <QDir>
#include <QFileInfo>

namespace tavo::test {
namespace {

using Chunk = MeetingTrackChunks::Chunk;

TEST(MeetingTrackChunksTest, TracksAreCutIntoThirtySecondChunks) {
    struct Case {
        std::size_t length;
        std::vector<Chunk> chunks;
    };
    const Case cases[] = {
        {0, {}},
        {1, {{0, 1}}},
        {480000, {{0, 480000}}},
        {480001, {{0, 480000}, {480000, 480001}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MeetingTrackChunks::chunks(c.length), c.chunks) << c.length;
}

TEST(MeetingTrackChunksTest, OnlyChunksLouderThanTheGateAreHeard) {
    struct Case {
        std::vector<float> samples;
        bool silent;
    };
    const Case cases[] = {
        {{}, true},
        {std::vector<float>(1000, 0.0f), true},
        {std::vector<float>(1000, 0.002f), true}, // RMS exactly at the gate
        {std::vector<float>(1000, -0.0021f), false},
        {[] {
             std::vector<float> v(1000, 0.0f);
             v[0] = 0.07f; // one click: RMS 0.0022
             return v;
         }(),
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MeetingTrackChunks::isSilent(c.samples), c.silent) << MeetingTrackChunks::rms(c.samples);
}

// Only whole meetings are offered; what a cut-short write or a damaged file left is kept, not
// offered and not deleted.
TEST(MeetingRecoveryStoreTest, OnlyCompleteMeetingsAreListed) {
    const QString folder = makeScratchDir(QStringLiteral("recovery"));
    MeetingRecoveryStore store(folder);
    CapturedMeeting meeting;
    meeting.handedOverAt = QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
    meeting.microphoneSamples = std::make_shared<const std::vector<float>>(std::vector<float>{0.25f, -1.0f, 1e-7f});
    meeting.systemSamples = std::make_shared<const std::vector<float>>();
    meeting.duration = 0.5;
    meeting.title = QStringLiteral("Ünïcode “title”");
    ASSERT_EQ(store.save(meeting), std::nullopt);

    const auto leave = [&](const QString& name, const QByteArray& description) {
        QDir(folder).mkpath(name);
        if (description.isNull()) return;
        QFile file(folder + QLatin1Char('/') + name + QStringLiteral("/meeting.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(description);
    };
    const QString other = QUuid::createUuid().toString(QUuid::WithoutBraces);
    leave(QUuid::createUuid().toString(QUuid::WithoutBraces), QByteArray());          // written up to its tracks
    leave(QUuid::createUuid().toString(QUuid::WithoutBraces), "{\"id\": \"not json"); // damaged
    leave(QStringLiteral("renamed"), "{\"id\": \"" + other.toUtf8() + "\"}");         // not its own name

    const std::vector<CapturedMeeting> listed = store.list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, meeting.id);
    EXPECT_EQ(listed[0].title, meeting.title);
    EXPECT_EQ(listed[0].handedOverAt, meeting.handedOverAt);
    EXPECT_DOUBLE_EQ(listed[0].duration, 0.5);
    EXPECT_FALSE(listed[0].wasPrivate);
    EXPECT_EQ(listed[0].microphoneSamples, nullptr);
    const auto loaded = store.load(meeting.id);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const CapturedMeeting>>(loaded));
    EXPECT_EQ(*std::get<std::shared_ptr<const CapturedMeeting>>(loaded)->microphoneSamples, *meeting.microphoneSamples);
    EXPECT_TRUE(std::get<std::shared_ptr<const CapturedMeeting>>(loaded)->systemSamples->empty());
    EXPECT_EQ(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 4);

    EXPECT_TRUE(store.remove(meeting.id));
    EXPECT_TRUE(store.list().empty());
    EXPECT_TRUE(std::holds_alternative<TavoError>(store.load(meeting.id)));
    EXPECT_EQ(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 3);
}

// A meeting copied or restored by hand into a folder of another id is found by its folder's
// name, and offered, read and deleted under it.
TEST(MeetingRecoveryStoreTest, AMeetingIsOfferedUnderItsFoldersId) {
    const QString folder = makeScratchDir(QStringLiteral("recovery"));
    MeetingRecoveryStore store(folder);
    CapturedMeeting meeting;
    meeting.handedOverAt = QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
    meeting.microphoneSamples = std::make_shared<const std::vector<float>>(std::vector<float>(400, 0.25f));
    meeting.systemSamples = std::make_shared<const std::vector<float>>(std::vector<float>(200, 0.5f));
    meeting.duration = 0.025;
    meeting.title = QStringLiteral("Copied");
    ASSERT_EQ(store.save(meeting), std::nullopt);
    const QUuid folderId = QUuid::createUuid();
    ASSERT_TRUE(
        QDir(folder).rename(meeting.id.toString(QUuid::WithoutBraces), folderId.toString(QUuid::WithoutBraces)));

    const std::vector<CapturedMeeting> listed = store.list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, folderId);
    EXPECT_EQ(listed[0].title, QStringLiteral("Copied"));
    const auto loaded = store.load(folderId);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const CapturedMeeting>>(loaded));
    const auto& read = std::get<std::shared_ptr<const CapturedMeeting>>(loaded);
    EXPECT_EQ(read->id, folderId);
    EXPECT_EQ(*read->microphoneSamples, *meeting.microphoneSamples);
    EXPECT_EQ(*read->systemSamples, *meeting.systemSamples);
    EXPECT_FALSE(read->lostTrack.has_value());
    EXPECT_TRUE(store.remove(folderId));
    EXPECT_TRUE(QDir(folder).isEmpty());
}

class MeetingTranscriptionTest : public ControllerTest {
protected:
    static constexpr std::size_t second = 16000;
    static constexpr float remote = 0.3f;
    static constexpr float echo = 0.25f * remote; // the loudspeakers as the microphone hears them
    static constexpr float own = 0.2f;

    static std::shared_ptr<const std::vector<float>> shared(std::vector<float> samples) {
        return std::make_shared<const std::vector<float>>(std::move(samples));
    }
    // Runs a transcription to its end.
    MeetingTranscriptionResult transcribe(std::vector<float> microphone, std::vector<float> system,
                                          const QString& title = QStringLiteral("Weekly sync")) {
        std::optional<MeetingTranscriptionResult> result;
        controller->transcribeMeeting(shared(std::move(microphone)), shared(std::move(system)), 37.5, title,
                                      std::nullopt, [&](MeetingTranscriptionResult r) { result = std::move(r); });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(TavoError(QStringLiteral("no answer")));
    }
    // A process that hands a private meeting ("Quarterly planning") over and is killed while the
    // engine works on it, or, with "recording", while the meeting records.
    void killMeetingProcess(const QStringList& moment = {}) {
        const auto died =
            runProcess(QString::fromLocal8Bit(qgetenv("TAVO_MEETING_THEN_DIE")), QStringList{recoveryFolder} + moment);
        ASSERT_TRUE(died.crashed) << "exit code " << died.exitCode << ": " << died.err.toStdString();
    }
    // Offers what earlier runs kept, as a start does; whether the controller said it was done.
    bool restoreKeptMeetings() {
        auto restored = std::make_shared<bool>(false);
        controller->restoreRecoveredMeetings([restored] { *restored = true; });
        return waitUntil([&] { return *restored; });
    }
    // Transcribes a kept meeting again and waits for its end; nothing when it did not end.
    std::optional<MeetingTranscriptionResult> retry(const QUuid& id) {
        auto result = std::make_shared<std::optional<MeetingTranscriptionResult>>();
        controller->retryMeetingTranscription(id, [result](MeetingTranscriptionResult r) { *result = std::move(r); });
        waitUntil([&] { return result->has_value(); });
        return *result;
    }
    static QString errorOf(const MeetingTranscriptionResult& result) {
        const auto* error = std::get_if<TavoError>(&result);
        return error ? error->message() : QString();
    }
    static std::vector<float> track(std::initializer_list<std::pair<std::size_t, float>> runs) {
        std::vector<float> samples;
        for (const auto& [count, value] : runs)
            samples.insert(samples.end(), count, value);
        return samples;
    }
    // 37.5 s each. Remote speech fills the system track's first chunk and comes back, quieter,
    // on the microphone; the user speaks in the microphone's second chunk while the remote side
    // is silent.
    std::vector<float> microphoneTrack() { return track({{30 * second, echo}, {7 * second + second / 2, own}}); }
    std::vector<float> systemTrack() { return track({{30 * second, remote}, {7 * second + second / 2, 0.0f}}); }
    void answerTheMeeting() {
        engine->answers = {
            {remote, QStringLiteral("We will ship the release on Friday. Any questions?")},
            {echo, QStringLiteral("We will ship the release on Friday. Any questions?")},
            {own, QStringLiteral("I will send the notes tomorrow.")},
        };
    }
};

// Any file of a kept meeting replaced by a pipe or a link to a device, in a meeting written whole
// and in one cut short while recording: the meeting is still offered and read at once (a pipe
// would hold the start, and the quit after it, for ever; a device would be read until memory ran
// out). A description that is no file is kept aside and the tracks offered untitled; a track that
// is no file is the lost track, and the other is read.
TEST(MeetingRecoveryStoreTest, FilesOfAKeptMeetingThatAreNoFilesNeitherHoldNorGrow) {
    const std::vector<float> microphone(1600, 0.25f);
    const std::vector<float> system(3200, -0.5f);
    for (const bool cutShort : {false, true}) {
        for (const QString& file :
             {QStringLiteral("meeting.json"), QStringLiteral("microphone.wav"), QStringLiteral("system.wav")}) {
            for (const test::HostileFile kind : {test::HostileFile::fifo, test::HostileFile::linkToDevZero}) {
                SCOPED_TRACE((cutShort ? "cut short, " : "written whole, ") + file.toStdString() + " as " +
                             test::nameOf(kind));
                const QString root = makeScratchDir(QStringLiteral("recovery"));
                MeetingRecoveryStore store(root);
                CapturedMeeting meeting;
                meeting.id = QUuid::createUuid();
                meeting.title = QStringLiteral("Weekly sync");
                meeting.handedOverAt = QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
                if (cutShort) {
                    auto recording = store.beginRecording(meeting, {});
                    recording->appendMicrophone(microphone);
                    recording->appendSystemAudio(system);
                } else {
                    meeting.microphoneSamples = std::make_shared<const std::vector<float>>(microphone);
                    meeting.systemSamples = std::make_shared<const std::vector<float>>(system);
                    meeting.duration = 0.2;
                    ASSERT_EQ(store.save(meeting), std::nullopt);
                }
                const QString folder = root + QLatin1Char('/') + meeting.id.toString(QUuid::WithoutBraces);
                ASSERT_TRUE(test::putHostileFile(folder + QLatin1Char('/') + file, kind));

                std::vector<CapturedMeeting> listed;
                std::variant<std::shared_ptr<const CapturedMeeting>, TavoError> loaded = TavoError(QString());
                test::finishesWithin(QStringLiteral("Offering a kept meeting whose ") + file + QStringLiteral(" is ") +
                                         QLatin1String(test::nameOf(kind)),
                                     [&] {
                                         listed = MeetingRecoveryStore(root).list();
                                         loaded = MeetingRecoveryStore(root).load(meeting.id);
                                     });
                ASSERT_EQ(listed.size(), 1u);
                EXPECT_EQ(listed[0].id, meeting.id);
                ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const CapturedMeeting>>(loaded))
                    << std::get<TavoError>(loaded).message().toStdString();
                const CapturedMeeting& read = *std::get<std::shared_ptr<const CapturedMeeting>>(loaded);
                if (file == QLatin1String("meeting.json")) {
                    EXPECT_EQ(listed[0].title, QString());
                    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("meeting.json.corrupt-*")}, QDir::System).size(),
                              1);
                    EXPECT_EQ(*read.microphoneSamples, microphone);
                    EXPECT_EQ(*read.systemSamples, system);
                    EXPECT_FALSE(read.lostTrack);
                    continue;
                }
                EXPECT_EQ(listed[0].title, meeting.title);
                ASSERT_TRUE(read.lostTrack);
                EXPECT_TRUE(read.lostTrack->contains(file)) << read.lostTrack->toStdString();
                const bool microphoneLost = file == QLatin1String("microphone.wav");
                EXPECT_EQ(*read.microphoneSamples, microphoneLost ? std::vector<float>() : microphone);
                EXPECT_EQ(*read.systemSamples, microphoneLost ? system : std::vector<float>());
            }
        }
    }
}

// Whisper and Parakeet run on different queues; the meeting comes out the same.
class MeetingOnEachEngineTest : public MeetingTranscriptionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MeetingOnEachEngineTest, EchoOfTheRemoteSideIsDroppedAndTheMeetingIsKept) {
    Settings::setTranscriptionModel(TranscriptionModelID::whisperSmallEnglish);
    makeReady(GetParam());
    answerTheMeeting();
    overlay->calls.clear();
    states.clear();

    const MeetingTranscriptionResult result = transcribe(microphoneTrack(), systemTrack());
    ASSERT_TRUE(std::holds_alternative<MeetingTranscript>(result)) << errorOf(result).toStdString();
    const MeetingTranscript& meeting = std::get<MeetingTranscript>(result);

    // The silent half of the system track never reaches the engine.
    EXPECT_EQ(engine->transcribed(), (std::vector<float>{echo, own, remote}));
    struct Row {
        double start;
        double end;
        QString speaker;
        QString text;
    };
    const std::vector<Row> expected{
        {0, 15, QStringLiteral("Speaker 1"), QStringLiteral("We will ship the release on Friday.")},
        {15, 30, QStringLiteral("Speaker 1"), QStringLiteral("Any questions?")},
        {30, 37.5, QStringLiteral("You"), QStringLiteral("I will send the notes tomorrow.")},
    };
    ASSERT_EQ(meeting.segments.size(), qsizetype(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const MeetingTranscriptSegment& segment = meeting.segments[qsizetype(i)];
        EXPECT_DOUBLE_EQ(segment.startTime, expected[i].start) << i;
        EXPECT_DOUBLE_EQ(segment.endTime, expected[i].end) << i;
        EXPECT_EQ(segment.speaker, expected[i].speaker) << i;
        EXPECT_EQ(segment.text, expected[i].text) << i;
    }
    EXPECT_EQ(meeting.title, QStringLiteral("Weekly sync"));
    EXPECT_EQ(meeting.createdAt, clock->current);
    EXPECT_DOUBLE_EQ(meeting.duration, 37.5);
    EXPECT_FALSE(meeting.actionItems.isEmpty());
    EXPECT_TRUE(meeting.actionItems.join(u'\n').contains(QStringLiteral("send the notes tomorrow")))
        << meeting.actionItems.join(u'\n').toStdString();

    EXPECT_EQ(overlay->calls, (std::vector<QString>{
                                  QStringLiteral("message: Transcribing meeting · You · 1/2"),
                                  QStringLiteral("message: Transcribing meeting · You · 2/2"),
                                  QStringLiteral("message: Transcribing meeting · Speaker 1 · 1/2"),
                                  QStringLiteral("message: Transcribing meeting · Speaker 1 · 2/2"),
                                  QStringLiteral("hidden"),
                              }));
    EXPECT_EQ(states, (std::vector<DictationState>{DictationState::transcribing, DictationState::idle}));

    ASSERT_EQ(records->transcriptions.size(), 1u);
    const auto& [source, entry] = records->transcriptions[0];
    EXPECT_EQ(source, TranscriptionSource::meeting);
    EXPECT_EQ(entry.context, QStringLiteral("Weekly sync"));
    EXPECT_DOUBLE_EQ(entry.duration, 37.5);
    EXPECT_EQ(entry.modelName, displayName(TranscriptionModelID::whisperSmallEnglish));
    EXPECT_EQ(entry.text, QStringLiteral("[00:00:00] Speaker 1: We will ship the release on Friday.\n\n"
                                         "[00:00:15] Speaker 1: Any questions?\n\n"
                                         "[00:00:30] You: I will send the notes tomorrow."));
    EXPECT_TRUE(controller->pendingMeetings().empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, MeetingOnEachEngineTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Parakeet" : "Whisper"; });

TEST_F(MeetingTranscriptionTest, SilentOrEmptyTracksCostNoEngineCallAndStoreNothing) {
    makeReady();
    const MeetingTranscriptionResult result = transcribe(track({{480001, 0.001f}}), {}, QStringLiteral("Quiet room"));
    ASSERT_TRUE(std::holds_alternative<MeetingTranscript>(result));
    EXPECT_TRUE(std::get<MeetingTranscript>(result).segments.isEmpty());
    EXPECT_EQ(engine->started(), 0);
    EXPECT_TRUE(records->transcriptions.empty());
    EXPECT_EQ(controller->state(), DictationState::idle);
}

TEST_F(MeetingTranscriptionTest, PrivateMeetingsLeaveNoHistory) {
    struct Case {
        const char* name;
        std::function<void()> duringCapture;
        bool kept;
    };
    const Case cases[] = {
        {"private at the capture's start", [] { PrivateSessionController::shared().setActive(false); }, false},
        {"made private while recording", [&] { controller->markCurrentRecordingPrivate(); }, false},
        {"private when transcription starts", [] { PrivateSessionController::shared().setActive(true); }, false},
        {"never private", [] {}, true},
    };
    for (const Case& c : cases) {
        SetUp();
        makeReady();
        answerTheMeeting();
        PrivateSessionController::shared().setActive(std::string(c.name) == "private at the capture's start");
        controller->setCaptureActive(CaptureSource::meeting, true);
        c.duringCapture();
        const MeetingTranscriptionResult result = transcribe(microphoneTrack(), systemTrack());
        controller->setCaptureActive(CaptureSource::meeting, false);
        PrivateSessionController::shared().setActive(false);
        EXPECT_TRUE(std::holds_alternative<MeetingTranscript>(result)) << c.name;
        EXPECT_EQ(records->transcriptions.size(), c.kept ? 1u : 0u) << c.name;
        TearDown();
    }
}

TEST_F(MeetingTranscriptionTest, ARefusedMeetingKeepsItsRecordingUntilATranscriptionSucceeds) {
    // The model is still loading: the meeting is refused, the state untouched, the audio kept.
    PrivateSessionController::shared().setActive(true);
    controller->setCaptureActive(CaptureSource::meeting, true);
    PrivateSessionController::shared().setActive(false);
    const DictationState before = controller->state();
    states.clear();
    const MeetingTranscriptionResult refused = transcribe(microphoneTrack(), systemTrack());
    EXPECT_EQ(errorOf(refused), QStringLiteral("Finish current dictations before processing the meeting."));
    EXPECT_EQ(controller->state(), before);
    EXPECT_TRUE(states.empty());
    controller->setCaptureActive(CaptureSource::meeting, false);

    ASSERT_EQ(controller->pendingMeetings().size(), 1u);
    const std::shared_ptr<const CapturedMeeting> kept = controller->pendingMeetings().front();
    EXPECT_EQ(*kept->microphoneSamples, microphoneTrack());
    EXPECT_EQ(*kept->systemSamples, systemTrack());
    EXPECT_DOUBLE_EQ(kept->duration, 37.5);
    EXPECT_EQ(kept->title, QStringLiteral("Weekly sync"));

    // Busy with a dictation: refused again, still kept.
    makeReady();
    answerTheMeeting();
    record(1600);
    std::optional<MeetingTranscriptionResult> result;
    controller->retryMeetingTranscription(kept->id, [&](MeetingTranscriptionResult r) { result = std::move(r); });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(errorOf(*result), QStringLiteral("Finish current dictations before processing the meeting."));
    EXPECT_EQ(controller->state(), DictationState::recording);
    ASSERT_EQ(controller->pendingMeetings().size(), 1u);
    EXPECT_EQ(controller->pendingMeetings().front(), kept);
    controller->cancelRecording();

    // Tried again once the controller is free: it succeeds, stays private although its capture
    // has ended since, and is let go of.
    result = retry(kept->id);
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(std::holds_alternative<MeetingTranscript>(*result)) << errorOf(*result).toStdString();
    EXPECT_EQ(std::get<MeetingTranscript>(*result).segments.size(), 3);
    EXPECT_TRUE(records->transcriptions.empty());
    EXPECT_TRUE(controller->pendingMeetings().empty());

    result.reset();
    controller->retryMeetingTranscription(kept->id, [&](MeetingTranscriptionResult r) { result = std::move(r); });
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(errorOf(*result).isEmpty());
}

TEST_F(MeetingTranscriptionTest, AMeetingTheEngineFailedOnThroughoutIsAFailureAndStaysPending) {
    const QString engineError = QStringLiteral("The Whisper engine could not transcribe the audio (error -6).");
    struct Case {
        const char* name;
        std::map<float, QString> failures;
        bool fails;
    };
    const Case cases[] = {
        {"every heard chunk fails", {{echo, engineError}, {own, engineError}, {remote, engineError}}, true},
        {"one chunk of three fails", {{echo, engineError}}, false},
    };
    for (const Case& c : cases) {
        SetUp();
        makeReady();
        answerTheMeeting();
        engine->failures = c.failures;
        const MeetingTranscriptionResult result = transcribe(microphoneTrack(), systemTrack());
        EXPECT_EQ(errorOf(result), c.fails ? engineError : QString()) << c.name;
        EXPECT_EQ(controller->state(), DictationState::idle) << c.name;
        EXPECT_EQ(overlay->current, QStringLiteral("hidden")) << c.name;
        EXPECT_EQ(records->transcriptions.size(), c.fails ? 0u : 1u) << c.name;
        // The audio stays for another try only when nothing came of it.
        EXPECT_EQ(controller->pendingMeetings().size(), c.fails ? 1u : 0u) << c.name;
        TearDown();
    }
}

TEST_F(MeetingTranscriptionTest, EveryPendingMeetingIsKeptUntilTranscribedOrDiscarded) {
    // The first fails, the second is refused while the controller is busy: both wait.
    makeReady();
    engine->failures = {{0.2f, QStringLiteral("The engine failed.")}, {0.4f, QStringLiteral("The engine failed.")}};
    EXPECT_FALSE(errorOf(transcribe(track({{second, 0.2f}}), {}, QStringLiteral("First"))).isEmpty());
    record(1600);
    EXPECT_EQ(errorOf(transcribe(track({{second, 0.3f}}), {}, QStringLiteral("Second"))),
              QStringLiteral("Finish current dictations before processing the meeting."));
    controller->cancelRecording();
    EXPECT_EQ(errorOf(transcribe(track({{second, 0.4f}}), {}, QStringLiteral("Third"))),
              QStringLiteral("The engine failed."));
    std::vector<QString> titles;
    for (const auto& meeting : controller->pendingMeetings())
        titles.push_back(meeting->title);
    ASSERT_EQ(titles,
              (std::vector<QString>{QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")}));

    // Each is transcribed on its own; a discarded one is gone, from disk too.
    engine->failures.clear();
    const auto pending = controller->pendingMeetings();
    const std::optional<MeetingTranscriptionResult> result = retry(pending[1]->id);
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(std::holds_alternative<MeetingTranscript>(*result)) << errorOf(*result).toStdString();
    EXPECT_EQ(std::get<MeetingTranscript>(*result).title, QStringLiteral("Second"));
    controller->discardPendingMeeting(pending[0]->id);
    ASSERT_EQ(controller->pendingMeetings().size(), 1u);
    EXPECT_EQ(controller->pendingMeetings().front()->title, QStringLiteral("Third"));
    EXPECT_TRUE(waitUntil([&] { return MeetingRecoveryStore(recoveryFolder).list().size() == 1; }));
}

// What is kept on disk, across a process that is killed while its engine works on the meeting.
TEST_F(MeetingTranscriptionTest, AMeetingSurvivesAKilledProcessAndIsOfferedAtTheNextStart) {
    ASSERT_NO_FATAL_FAILURE(killMeetingProcess());

    int changes = 0;
    controller->onPendingMeetingsChange = [&] { ++changes; };
    ASSERT_TRUE(restoreKeptMeetings());
    ASSERT_EQ(controller->pendingMeetings().size(), 1u);
    EXPECT_EQ(changes, 1);
    const auto recovered = controller->pendingMeetings().front();
    EXPECT_EQ(recovered->title, QStringLiteral("Quarterly planning"));
    EXPECT_DOUBLE_EQ(recovered->duration, 45.0);
    EXPECT_TRUE(recovered->wasPrivate);
    // Told once the model is ready, not while its preparation holds the overlay.
    EXPECT_NE(overlay->current, QStringLiteral("message: 1 meeting recording waits to be transcribed"));
    makeReady();
    EXPECT_EQ(overlay->current, QStringLiteral("message: 1 meeting recording waits to be transcribed"));

    // Transcribed again from disk: both tracks whole, kept out of the history as a private
    // meeting, and the folder goes once the transcript is in hand.
    engine->answers = {{0.2f, QStringLiteral("I will send the plan.")}, {0.3f, QStringLiteral("Thanks.")}};
    const std::optional<MeetingTranscriptionResult> result = retry(recovered->id);
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(std::holds_alternative<MeetingTranscript>(*result)) << errorOf(*result).toStdString();
    const MeetingTranscript& meeting = std::get<MeetingTranscript>(*result);
    EXPECT_EQ(meeting.title, QStringLiteral("Quarterly planning"));
    EXPECT_EQ(engine->transcribed(), (std::vector<float>{0.2f, 0.2f, 0.3f}));
    ASSERT_FALSE(meeting.segments.isEmpty());
    EXPECT_DOUBLE_EQ(meeting.segments.last().endTime, 45.0);
    // The system audio had stopped 20 s in; the transcript made from disk still says so.
    EXPECT_EQ(meeting.systemAudioStoppedAt, std::optional<double>(20.0));
    EXPECT_TRUE(records->transcriptions.empty());
    EXPECT_TRUE(controller->pendingMeetings().empty());
    EXPECT_TRUE(waitUntil([&] { return QDir(recoveryFolder).isEmpty(); }));

    // Nothing left: the next start offers nothing.
    overlay->calls.clear();
    ASSERT_TRUE(restoreKeptMeetings());
    EXPECT_TRUE(controller->pendingMeetings().empty());
    EXPECT_TRUE(overlay->calls.empty());
}

// A meeting still being recorded when the process is killed: what reached the disk (all but
// its last moments) is offered at the next start like a stopped meeting, and transcribed from it.
TEST_F(MeetingTranscriptionTest, AMeetingKilledWhileRecordingIsOfferedAtTheNextStart) {
    ASSERT_NO_FATAL_FAILURE(killMeetingProcess({QStringLiteral("recording")}));

    ASSERT_TRUE(restoreKeptMeetings());
    ASSERT_EQ(controller->pendingMeetings().size(), 1u);
    const auto recovered = controller->pendingMeetings().front();
    EXPECT_EQ(recovered->title, QStringLiteral("Quarterly planning"));
    EXPECT_GE(recovered->duration, 2.0);
    EXPECT_TRUE(recovered->wasPrivate);
    EXPECT_EQ(recovered->handedOverAt, clock->current);

    makeReady();
    engine->answers = {{0.2f, QStringLiteral("I will send the plan.")}, {0.3f, QStringLiteral("Thanks.")}};
    const std::optional<MeetingTranscriptionResult> result = retry(recovered->id);
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(std::holds_alternative<MeetingTranscript>(*result)) << errorOf(*result).toStdString();
    EXPECT_EQ(engine->transcribed(), (std::vector<float>{0.2f, 0.3f}));
    EXPECT_TRUE(waitUntil([&] { return QDir(recoveryFolder).isEmpty(); }));
}

// A meeting killed while recording whose one track was then damaged beyond mending (cut inside its
// header, which names the sizes reached): it is still offered, its readable track transcribed and
// the lost one named.
TEST_F(MeetingTranscriptionTest, AMeetingKilledWhileRecordingWithAnUnmendableTrackIsOffered) {
    struct Case {
        QString cut;
        float heard;
        QString lost;
    };
    const Case cases[] = {
        {QStringLiteral("microphone.wav"), 0.3f, QStringLiteral("the microphone track (microphone.wav)")},
        {QStringLiteral("system.wav"), 0.2f, QStringLiteral("the system audio track (system.wav)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cut.toStdString());
        controller.reset();
        recoveryFolder = makeScratchDir(QStringLiteral("recovery"));
        SetUp();
        ASSERT_NO_FATAL_FAILURE(killMeetingProcess({QStringLiteral("recording")}));
        const QStringList folders = QDir(recoveryFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_EQ(folders.size(), 1);
        const QString folder = recoveryFolder + QLatin1Char('/') + folders.front();
        {
            // Cut inside its header, which says how far the track had reached (the writer brings
            // it up to date every second; the kill may come just before the first update).
            QFile track(folder + QLatin1Char('/') + c.cut);
            ASSERT_TRUE(track.open(QIODevice::ReadWrite));
            ASSERT_TRUE(track.resize(20));
            ASSERT_TRUE(track.seek(4));
            const char reached[4] = {'\x32', '\xf4', '\x01', '\x00'};
            ASSERT_EQ(track.write(reached, 4), 4);
        }

        ASSERT_TRUE(restoreKeptMeetings());
        ASSERT_EQ(controller->pendingMeetings().size(), 1u);
        const auto recovered = controller->pendingMeetings().front();
        EXPECT_EQ(recovered->title, QStringLiteral("Quarterly planning"));
        EXPECT_GE(recovered->duration, 2.0);

        makeReady();
        engine->answers = {{0.2f, QStringLiteral("I will send the plan.")}, {0.3f, QStringLiteral("Thanks.")}};
        const std::optional<MeetingTranscriptionResult> result = retry(recovered->id);
        ASSERT_TRUE(result.has_value());
        ASSERT_TRUE(std::holds_alternative<MeetingTranscript>(*result)) << errorOf(*result).toStdString();
        EXPECT_EQ(engine->transcribed(), std::vector<float>{c.heard});
        const auto& transcript = std::get<MeetingTranscript>(*result);
        ASSERT_TRUE(transcript.lostTrack);
        EXPECT_TRUE(transcript.lostTrack->startsWith(c.lost)) << transcript.lostTrack->toStdString();
    }
}

// Quitting or the end of the session while a meeting records: the copy keeps every block it was
// given, for the next start; a stopped meeting's copy becomes the kept meeting as it is.
TEST_F(MeetingTranscriptionTest, QuittingWhileRecordingKeepsEveryBlockForTheNextStart) {
    controller->setCaptureActive(CaptureSource::meeting, true);
    std::vector<QString> failures;
    auto copy = controller->beginMeetingRecordingCopy(QStringLiteral("Design review"),
                                                      [&](const QString& reason) { failures.push_back(reason); });
    ASSERT_NE(copy, nullptr);
    for (int block = 0; block < 25; ++block) {
        copy->appendMicrophone(std::vector<float>(1600, 0.2f));
        copy->appendSystemAudio(std::vector<float>(1000, 0.3f));
    }
    copy.reset(); // the page goes with the capture's recorders
    controller.reset();
    EXPECT_TRUE(failures.empty());

    SetUp(); // the next start
    ASSERT_TRUE(restoreKeptMeetings());
    ASSERT_EQ(controller->pendingMeetings().size(), 1u);
    const auto kept = controller->pendingMeetings().front();
    EXPECT_EQ(kept->title, QStringLiteral("Design review"));
    EXPECT_DOUBLE_EQ(kept->duration, 2.5);
    EXPECT_FALSE(kept->wasPrivate);
    const auto loaded = MeetingRecoveryStore(recoveryFolder).load(kept->id);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const CapturedMeeting>>(loaded));
    EXPECT_EQ(*std::get<std::shared_ptr<const CapturedMeeting>>(loaded)->microphoneSamples,
              std::vector<float>(40000, 0.2f));
    EXPECT_EQ(*std::get<std::shared_ptr<const CapturedMeeting>>(loaded)->systemSamples,
              std::vector<float>(25000, 0.3f));

    // Recorded again and stopped: the copy is the meeting, completed by the stop's last blocks,
    // whose transcription fails: it waits, on disk.
    controller->discardPendingMeeting(kept->id);
    controller->setCaptureActive(CaptureSource::meeting, true);
    copy = controller->beginMeetingRecordingCopy(QStringLiteral("Retro"),
                                                 [&](const QString& r) { failures.push_back(r); });
    copy->appendMicrophone(std::vector<float>(16000, 0.2f));
    auto microphone = std::vector<float>(16000, 0.2f);
    microphone.resize(20000, 0.25f);
    makeReady();
    engine->failures = {{0.2f, QStringLiteral("failed")}, {0.3f, QStringLiteral("failed")}};
    std::optional<MeetingTranscriptionResult> result;
    controller->transcribeMeeting(
        shared(microphone), shared(std::vector<float>(8000, 0.3f)), 1.25, QStringLiteral("Retro, renamed"),
        std::nullopt, [&](MeetingTranscriptionResult r) { result = std::move(r); }, copy);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_EQ(controller->pendingMeetings().size(), 1u);
    EXPECT_EQ(controller->pendingMeetings().front()->id, static_cast<MeetingRecoveryRecording&>(*copy).id());
    EXPECT_EQ(controller->pendingMeetings().front()->notKept, std::nullopt);
    controller.reset();
    copy.reset();
    const std::vector<CapturedMeeting> listed = MeetingRecoveryStore(recoveryFolder).list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].title, QStringLiteral("Retro, renamed"));
    EXPECT_DOUBLE_EQ(listed[0].duration, 1.25);
    const auto retro = MeetingRecoveryStore(recoveryFolder).load(listed[0].id);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const CapturedMeeting>>(retro));
    EXPECT_EQ(*std::get<std::shared_ptr<const CapturedMeeting>>(retro)->microphoneSamples, microphone);
    EXPECT_EQ(*std::get<std::shared_ptr<const CapturedMeeting>>(retro)->systemSamples, std::vector<float>(8000, 0.3f));
    EXPECT_TRUE(failures.empty());
}

// A full disk: the copy says why at once, no meeting folder is left, and the stopped meeting
// waits in memory, marked as not kept.
TEST_F(MeetingTranscriptionTest, AFullDiskKeepsTheMeetingInMemoryAndSaysWhy) {
    SmallDisk disk(256);
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
    ASSERT_TRUE(QDir().mkpath(disk.path() + QStringLiteral("/Meeting Recovery")));
    disk.fill();
    controller.reset();
    recoveryFolder = disk.path() + QStringLiteral("/Meeting Recovery");
    SetUp();
    makeReady();

    controller->setCaptureActive(CaptureSource::meeting, true);
    std::vector<QString> failures;
    auto copy = controller->beginMeetingRecordingCopy(QStringLiteral("Budget"),
                                                      [&](const QString& reason) { failures.push_back(reason); });
    ASSERT_TRUE(waitUntil([&] { return !failures.empty(); }));
    EXPECT_EQ(failures, std::vector<QString>{QStringLiteral("No space left on device")});
    copy->appendMicrophone(std::vector<float>(16000, 0.2f));

    engine->failures = {{own, QStringLiteral("The engine failed.")}};
    std::optional<MeetingTranscriptionResult> result;
    controller->transcribeMeeting(
        shared(std::vector<float>(16000, own)), shared({}), 1.0, QStringLiteral("Budget"), std::nullopt,
        [&](MeetingTranscriptionResult r) { result = std::move(r); }, copy);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(errorOf(*result), QStringLiteral("The engine failed."));
    ASSERT_EQ(controller->pendingMeetings().size(), 1u);
    EXPECT_EQ(controller->pendingMeetings().front()->notKept,
              std::optional<QString>(QStringLiteral("No space left on device")));
    EXPECT_EQ(*controller->pendingMeetings().front()->microphoneSamples, std::vector<float>(16000, own));
    EXPECT_EQ(QDir(recoveryFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());

    // Still in memory, so it is transcribed all the same once the engine works.
    engine->failures.clear();
    result = retry(controller->pendingMeetings().front()->id);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(std::holds_alternative<MeetingTranscript>(*result)) << errorOf(*result).toStdString();
}

// A description that cannot be read hides nothing: the tracks are offered untitled, dated by
// their files, and the damaged description is kept aside beside them.
TEST_F(MeetingTranscriptionTest, ADamagedDescriptionOffersItsTracksAndIsKeptAside) {
    CapturedMeeting meeting;
    meeting.handedOverAt = QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
    meeting.microphoneSamples = shared(std::vector<float>(24000, own));
    meeting.systemSamples = shared(std::vector<float>(8000, remote));
    meeting.title = QStringLiteral("Lost title");
    ASSERT_EQ(MeetingRecoveryStore(recoveryFolder).save(meeting), std::nullopt);
    const QString folder = recoveryFolder + QLatin1Char('/') + meeting.id.toString(QUuid::WithoutBraces);
    const QByteArray damaged = "{\"id\": \"" + meeting.id.toString(QUuid::WithoutBraces).toUtf8() + "\", \"tit";
    {
        QFile description(folder + QStringLiteral("/meeting.json"));
        ASSERT_TRUE(description.open(QIODevice::WriteOnly | QIODevice::Truncate));
        description.write(damaged);
    }
    const QDateTime recordedAt = QFileInfo(folder + QStringLiteral("/system.wav")).lastModified();

    ASSERT_TRUE(restoreKeptMeetings());
    ASSERT_EQ(controller->pendingMeetings().size(), 1u);
    const auto offered = controller->pendingMeetings().front();
    EXPECT_EQ(offered->id, meeting.id);
    EXPECT_EQ(offered->title, QString());
    EXPECT_EQ(offered->handedOverAt, recordedAt);
    EXPECT_DOUBLE_EQ(offered->duration, 1.5);
    const QStringList aside = QDir(folder).entryList({QStringLiteral("meeting.json.corrupt-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(folder + QLatin1Char('/') + aside.front());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);

    makeReady();
    engine->answers = {{own, QStringLiteral("I will send the plan.")}, {remote, QStringLiteral("Thanks.")}};
    const std::optional<MeetingTranscriptionResult> result = retry(meeting.id);
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(std::holds_alternative<MeetingTranscript>(*result)) << errorOf(*result).toStdString();
    EXPECT_EQ(engine->transcribed(), (std::vector<float>{own, remote}));
}

TEST_F(MeetingTranscriptionTest, TheMeetingIsOnDiskBeforeTheEngineHearsIt) {
    makeReady();
    engine->hold();
    std::optional<MeetingTranscriptionResult> result;
    controller->transcribeMeeting(shared(microphoneTrack()), shared(systemTrack()), 37.5, QStringLiteral("Weekly sync"),
                                  std::nullopt, [&](MeetingTranscriptionResult r) { result = std::move(r); });
    ASSERT_TRUE(waitUntil([&] { return engine->started() > 0; }));
    const std::vector<CapturedMeeting> kept = MeetingRecoveryStore(recoveryFolder).list();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].title, QStringLiteral("Weekly sync"));
    EXPECT_EQ(kept[0].handedOverAt, clock->current);
    EXPECT_FALSE(kept[0].wasPrivate);
    const auto loaded = MeetingRecoveryStore(recoveryFolder).load(kept[0].id);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const CapturedMeeting>>(loaded));
    const auto& meeting = std::get<std::shared_ptr<const CapturedMeeting>>(loaded);
    EXPECT_EQ(*meeting->microphoneSamples, microphoneTrack());
    EXPECT_EQ(*meeting->systemSamples, systemTrack());
    // Other people's voices are the user's alone.
    const QString folder = recoveryFolder + QLatin1Char('/') + kept[0].id.toString(QUuid::WithoutBraces);
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/system.wav")).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFileDevice::Permissions());
    engine->release(100);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(waitUntil([&] { return QDir(recoveryFolder).isEmpty(); }));
}

// An hour's track is 230 MB: the controller keeps the tracks it is handed, it does not copy them.
TEST_F(MeetingTranscriptionTest, TheTracksHandedOverAreKeptNotCopied) {
    makeReady();
    engine->hold();
    const auto microphone = shared(microphoneTrack());
    const auto system = shared(systemTrack());
    std::optional<MeetingTranscriptionResult> result;
    controller->transcribeMeeting(microphone, system, 37.5, QStringLiteral("Weekly sync"), std::nullopt,
                                  [&](MeetingTranscriptionResult r) { result = std::move(r); });
    ASSERT_EQ(controller->pendingMeetings().size(), 1u);
    EXPECT_EQ(controller->pendingMeetings()[0]->microphoneSamples.get(), microphone.get());
    EXPECT_EQ(controller->pendingMeetings()[0]->systemSamples.get(), system.get());
    engine->release(100);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
}

// "Quit Tavo" right after a meeting was handed over: the meeting is on disk before the
// controller is gone.
TEST_F(MeetingTranscriptionTest, QuittingDuringTheHandOverKeepsTheMeeting) {
    makeReady();
    controller->transcribeMeeting(shared(microphoneTrack()), shared(systemTrack()), 37.5, QStringLiteral("Weekly sync"),
                                  std::nullopt, [](MeetingTranscriptionResult) {});
    controller.reset();
    const std::vector<CapturedMeeting> kept = MeetingRecoveryStore(recoveryFolder).list();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].title, QStringLiteral("Weekly sync"));
}

// A kept meeting with a damaged track: the readable one is transcribed and the lost one named;
// with neither readable the meeting fails, says why, and stays offered.
TEST_F(MeetingTranscriptionTest, AKeptMeetingWithADamagedTrackTranscribesWhatCanBeRead) {
    struct Case {
        QStringList cut;
        QString heard; // what the engine was given, or nothing when the meeting fails
        QString lost;  // how the lost track is named
    };
    const Case cases[] = {
        {{QStringLiteral("microphone.wav")},
         QStringLiteral("remote"),
         QStringLiteral("the microphone track (microphone.wav) could not be read (damaged WAV header); only the system "
                        "audio was transcribed.")},
        {{QStringLiteral("system.wav")},
         QStringLiteral("own"),
         QStringLiteral("the system audio track (system.wav) could not be read (damaged WAV header); only the "
                        "microphone was transcribed.")},
        {{QStringLiteral("microphone.wav"), QStringLiteral("system.wav")}, QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cut.join(QLatin1Char(' ')).toStdString());
        controller.reset();
        recoveryFolder = makeScratchDir(QStringLiteral("recovery"));
        SetUp();
        makeReady();
        engine->failures = {
            {echo, QStringLiteral("failed")}, {own, QStringLiteral("failed")}, {remote, QStringLiteral("failed")}};
        const MeetingTranscriptionResult failed = transcribe(track({{2 * second, own}}), track({{2 * second, remote}}));
        ASSERT_FALSE(errorOf(failed).isEmpty());
        const QUuid id = controller->pendingMeetings().front()->id;
        controller.reset();
        const QString folder = recoveryFolder + QLatin1Char('/') + id.toString(QUuid::WithoutBraces);
        for (const QString& file : c.cut)
            ASSERT_TRUE(QFile::resize(folder + QLatin1Char('/') + file, 20)); // cut inside its header

        SetUp(); // a new start of Tavo on the same data folder
        ASSERT_TRUE(restoreKeptMeetings());
        ASSERT_EQ(controller->pendingMeetings().size(), 1u);
        makeReady();
        engine->answers = {{own, QStringLiteral("I will send the plan.")}, {remote, QStringLiteral("Thanks.")}};
        const std::optional<MeetingTranscriptionResult> result = retry(id);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(controller->state(), DictationState::idle);
        if (c.heard.isEmpty()) {
            EXPECT_TRUE(errorOf(*result).startsWith(QStringLiteral("The kept meeting recording cannot be read")))
                << errorOf(*result).toStdString();
            EXPECT_EQ(controller->pendingMeetings().size(), 1u);
            EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/system.wav")));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<MeetingTranscript>(*result)) << errorOf(*result).toStdString();
        const auto& transcript = std::get<MeetingTranscript>(*result);
        EXPECT_EQ(engine->transcribed(), (std::vector<float>{c.heard == QLatin1String("own") ? own : remote}));
        ASSERT_EQ(transcript.segments.size(), 1);
        EXPECT_EQ(transcript.lostTrack, std::optional<QString>(c.lost));
        EXPECT_TRUE(transcript.markdown().contains(QStringLiteral("- Missing audio: ") + c.lost));
        EXPECT_TRUE(controller->pendingMeetings().empty());
    }
}

// The disk fills while the meeting is being recorded: the copy says why in the disk's words.
TEST_F(MeetingTranscriptionTest, ADiskThatFillsDuringTheMeetingSaysWhy) {
    SmallDisk disk(256);
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
    controller.reset();
    recoveryFolder = disk.path() + QStringLiteral("/Meeting Recovery");
    SetUp();
    makeReady();

    controller->setCaptureActive(CaptureSource::meeting, true);
    std::vector<QString> failures;
    auto copy = controller->beginMeetingRecordingCopy(QStringLiteral("Budget"),
                                                      [&](const QString& reason) { failures.push_back(reason); });
    // Five seconds of each track are 640 KiB: more than the disk holds.
    for (int second = 0; second < 5 && failures.empty(); ++second) {
        copy->appendMicrophone(std::vector<float>(16000, own));
        copy->appendSystemAudio(std::vector<float>(16000, remote));
    }
    ASSERT_TRUE(waitUntil([&] { return !failures.empty(); }));
    EXPECT_EQ(failures, std::vector<QString>{QStringLiteral("No space left on device")});
    controller->setCaptureActive(CaptureSource::meeting, false);
}

TEST_F(MeetingTranscriptionTest, WhisperGivesNoLiveDraft) {
    makeReady(false);
    EXPECT_FALSE(controller->makeMeetingLiveTranscription([](const QString&) {}).has_value());
}

} // namespace
} // namespace tavo::test
