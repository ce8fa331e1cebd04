// The audio-file loader against real files made by espeak-ng and the ffmpeg tool.
#include "platform/AudioFileLoader.h"
#include "core/TavoError.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <stop_token>

namespace tavo {
namespace {

using test::encodeWithFfmpeg;
using test::runFfmpeg;

// Running ffmpeg is slow, so the scratch folder and the source tone are made once and shared by
// the tests. The tests derive their own files from the tone under other names and must leave the
// tone itself unchanged.
class AudioFileLoaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Has to come first, since the tone's path is built from the folder.
        folder_ = new QString(test::makeScratchDir(QStringLiteral("audio")));
        // Two seconds of a 440 Hz tone in the left channel and silence in the right, at 44.1 kHz.
        tone_ = new QString(*folder_ + QStringLiteral("/tone.wav"));
        ASSERT_TRUE(runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                               QStringLiteral("sine=frequency=440:sample_rate=44100:duration=2"), QStringLiteral("-af"),
                               QStringLiteral("pan=stereo|c0=c0|c1=0*c0"), *tone_}));
    }
    static void TearDownTestSuite() {
        delete folder_;
        delete tone_;
    }

    // Keeps the leading part of a file, rounded down to whole bytes: 1001 bytes at 0.5 leave 500.
    // The copy gets its own name, so the source stays whole for other cases.
    static QString copyCut(const QString& source, const QString& name, double fraction) {
        QFile in(source);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        return write(name, bytes.left(static_cast<qsizetype>(bytes.size() * fraction)));
    }
    // The file cut a few bytes into one of its frames, half-way through.
    static QString cutInsideAFrame(const QString& source, const QString& name) {
        const QByteArray bytes = contents(source);
        // MP3 and ADTS frames both begin with at least eleven set bits: a 0xFF byte, then one
        // whose top three bits are set. 0xFB passes the 0xE0 mask, while 0x1B gives 0 and the
        // search moves on to the next 0xFF.
        qsizetype frame = bytes.indexOf("\xFF", bytes.size() / 2);
        while (frame >= 0 && (static_cast<unsigned char>(bytes[frame + 1]) & 0xE0) != 0xE0)
            frame = bytes.indexOf("\xFF", frame + 1);
        EXPECT_GE(frame, 0);
        // Forty bytes keep the frame's header and the start of its body, so the header promises
        // more data than the file holds.
        return write(name, bytes.left(frame + 40));
    }
    static QByteArray contents(const QString& path) {
        QFile in(path);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return in.readAll();
    }
    // Truncate replaces an earlier file of the same name, which lets a test encode a file and then
    // overwrite it with altered bytes. The QFile is flushed and closed as it goes out of scope,
    // before the caller opens the path.
    static QString write(const QString& name, const QByteArray& bytes) {
        const QString path = *folder_ + QLatin1Char('/') + name;
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        return path;
    }
    // Turns both outcomes into a string, so one comparison covers a wrong message and a file that
    // loaded unexpectedly. Only TavoError is caught; an exception of an unrelated type fails the
    // test.
    static QString messageOf(const QString& path) {
        try {
            AudioFileLoader::load16kMono(path);
        } catch (const TavoError& error) {
            return error.message();
        }
        return QStringLiteral("(loaded without error)");
    }
    // The file's audio read 1000 samples at a time, as a long file is transcribed.
    static std::vector<float> readInPieces(const QString& path) {
        const std::unique_ptr<AudioFileLoader::TrackReader> reader = AudioFileLoader::open(path);
        std::vector<float> samples;
        // Each read appends to the same vector, and a count below 1000 marks the end. For 32000
        // samples that means 32 full reads and a last one that returns 0.
        while (reader->read(samples, 1000) == 1000) {
        }
        // value_or(0) makes an unknown length fail unless the audio is empty: by the end, the
        // reader must know its exact total.
        EXPECT_EQ(reader->expectedSamples().value_or(0), samples.size()) << "once read to its end";
        return samples;
    }
    // An error may surface when the file is opened or only in a later read; both lie inside this
    // try block, so the caller need not care which.
    static QString messageReadingInPiecesOf(const QString& path) {
        try {
            (void)readInPieces(path);
        } catch (const TavoError& error) {
            return error.message();
        }
        return QStringLiteral("(loaded without error)");
    }

    static inline QString* folder_ = nullptr;
    static inline QString* tone_ = nullptr;
};

// Counts sign changes between neighbours, with zero on the positive side: -1, 0, 1 is one
// crossing, and a run of silence adds none. Fewer than two samples give 0.
int zeroCrossings(const std::vector<float>& samples) {
    int count = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        count += (samples[i - 1] < 0) != (samples[i] < 0);
    return count;
}

TEST_F(AudioFileLoaderTest, EveryCommonFormatBecomesTwoSecondsOfMono16k) {
    struct Case {
        const char* name;
        QStringList options;
        int toleranceSamples; // lossy encoders pad or trim a few frames
    };
    // The lossless formats may be off by 16 samples, 1 ms at 16 kHz, and the lossy ones by a tenth
    // of a second. The mkv case adds a test picture as a second input, so the loader has to pick
    // the audio out of a file that also holds video.
    const Case cases[] = {
        {"tone-copy.wav", {}, 16},
        {"tone.flac", {}, 16},
        {"tone.mp3", {}, 1600},
        {"tone.m4a", {QStringLiteral("-c:a"), QStringLiteral("aac")}, 1600},
        {"tone.ogg", {QStringLiteral("-c:a"), QStringLiteral("libopus")}, 1600},
        {"tone-video.mkv",
         {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
          QStringLiteral("testsrc=duration=2:size=64x48:rate=10"), QStringLiteral("-c:a"), QStringLiteral("libopus")},
         1600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = encodeWithFfmpeg(*tone_, *folder_, QString::fromLatin1(c.name), c.options);
        ASSERT_FALSE(path.isEmpty());
        const std::vector<float> samples = AudioFileLoader::load16kMono(path);
        // The floats are compared exactly, so stopping at a piece boundary must not disturb the
        // decoder or the rate conversion.
        EXPECT_EQ(readInPieces(path), samples) << "the same, a piece at a time";
        EXPECT_NEAR(static_cast<double>(samples.size()), 32000.0, c.toleranceSamples);
        // A wrong rate conversion would shift the tone: 440 Hz crosses zero 880 times a second.
        EXPECT_NEAR(zeroCrossings(samples), 1760, 20);
        float peak = 0;
        for (const float sample : samples)
            peak = std::max(peak, std::fabs(sample));
        EXPECT_GT(peak, 0.02f); // the left channel reaches the mono mix
        EXPECT_LE(peak, 1.0f);
    }
}

TEST_F(AudioFileLoaderTest, SpeechFromEspeakKeepsItsLength) {
    const QString wav = test::speakToWav(*folder_, QStringLiteral("speech.wav"),
                                         QStringLiteral("The quick brown fox jumps over the lazy dog."));
    ASSERT_FALSE(wav.isEmpty());
    // Takes off the 44-byte WAV header and counts two bytes a sample. A file of 44144 bytes would
    // hold 22050 frames, one second, and should come back as 16000 samples.
    const qint64 sourceFrames = (QFile(wav).size() - 44) / 2; // 16-bit mono at 22 050 Hz
    const std::vector<float> samples = AudioFileLoader::load16kMono(wav);
    EXPECT_NEAR(static_cast<double>(samples.size()), sourceFrames * 16000.0 / 22050.0, 16);
}

TEST_F(AudioFileLoaderTest, StreamThatChangesRateMidwayLosesNothing) {
    // MP3 frames carry their own rate; two streams back to back switch from 44.1 to 22.05 kHz.
    const QString first = encodeWithFfmpeg(*tone_, *folder_, QStringLiteral("part1.mp3"), {});
    const QString second = encodeWithFfmpeg(*tone_, *folder_, QStringLiteral("part2.mp3"),
                                            {QStringLiteral("-ar"), QStringLiteral("22050")});
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    QFile a(first), b(second);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    // An MP3 stream is a run of frames with their own headers, so joining the bytes of two files
    // gives a stream that plays one after the other.
    const QString joined = write(QStringLiteral("joined.mp3"), a.readAll() + b.readAll());
    const std::vector<float> samples = AudioFileLoader::load16kMono(joined);
    // Two parts of two seconds each make 64000 samples. This must be an ASSERT: the slices below
    // read up to sample 56000, which the lower limit of 60000 guarantees.
    ASSERT_NEAR(static_cast<double>(samples.size()), 64000.0, 4000);
    // One second from the middle of each part still holds the 440 Hz tone.
    const auto crossingsIn = [&samples](std::size_t from) {
        return zeroCrossings(std::vector<float>(samples.begin() + from, samples.begin() + from + 16000));
    };
    // The first part fills roughly samples 0 to 32000 and the second the rest, so the slices from
    // 8000 and 40000 each lie well inside one part, clear of the join. If the new rate were
    // ignored, the second slice would have the wrong pitch.
    EXPECT_NEAR(crossingsIn(8000), 880, 10);
    EXPECT_NEAR(crossingsIn(40000), 880, 10);
}

TEST_F(AudioFileLoaderTest, AudioTrackWithoutFramesIsEmptyNotAnError) {
    // The explicit length of 16 matters: without it QByteArray would stop at the first zero byte
    // and lose everything after "RIFF".
    QByteArray header("RIFF\0\0\0\0WAVEfmt ", 16);
    const auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    const auto le16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    // The format chunk describes 16-bit mono PCM at 16 kHz, and its fields must agree: 16000
    // frames of 2 bytes make the 32000 bytes a second.
    header += le32(16) + le16(1) + le16(1) + le32(16000) + le32(32000) + le16(2) + le16(16);
    // A data chunk of length zero gives the file an audio track with nothing in it, unlike a file
    // that has no track at all.
    header += QByteArray("data", 4) + le32(0);
    // The RIFF size excludes its own first 8 bytes, so it can be filled in only once the header is
    // complete: 44 bytes in all give 36.
    qToLittleEndian<quint32>(static_cast<quint32>(header.size() - 8), header.data() + 4);
    EXPECT_TRUE(AudioFileLoader::load16kMono(write(QStringLiteral("silence.wav"), header)).empty());
}

TEST_F(AudioFileLoaderTest, BadFilesFailWithAClearMessage) {
    const QString mp3 = encodeWithFfmpeg(*tone_, *folder_, QStringLiteral("whole.mp3"), {});
    const QString flac = encodeWithFfmpeg(*tone_, *folder_, QStringLiteral("whole.flac"), {});
    // The faststart option puts the index ahead of the audio. The damage done below begins a
    // quarter of the way in, so it spares the front of the file.
    const QString m4a = encodeWithFfmpeg(
        *tone_, *folder_, QStringLiteral("whole.m4a"),
        {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-movflags"), QStringLiteral("+faststart")});
    // Leaves out the Xing header, which would announce the number of frames, so the loader can't
    // detect a cut by comparing lengths.
    const QString mp3WithoutLength = encodeWithFfmpeg(*tone_, *folder_, QStringLiteral("no-length.mp3"),
                                                      {QStringLiteral("-write_xing"), QStringLiteral("0")});
    const QString adts = encodeWithFfmpeg(*tone_, *folder_, QStringLiteral("whole.aac"),
                                          {QStringLiteral("-c:a"), QStringLiteral("aac")});
    const QString ogg = encodeWithFfmpeg(*tone_, *folder_, QStringLiteral("whole.ogg"),
                                         {QStringLiteral("-c:a"), QStringLiteral("libvorbis")});
    // Each Ogg page starts with "OggS", so cutting at the last occurrence below removes the final
    // page and leaves the earlier ones whole.
    const QByteArray oggBytes = contents(ogg);
    const QString fifo = *folder_ + QStringLiteral("/fed.fifo");
    // Nothing writes to this pipe, and a blocking open for reading waits for a writer. The loader
    // has to look at the kind of file before opening it, or this test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The uncut files have to load first; otherwise the failures expected of their shortened
    // copies might not come from the cut.
    for (const QString& whole : {mp3WithoutLength, adts, ogg}) {
        ASSERT_FALSE(whole.isEmpty());
        EXPECT_EQ(messageOf(whole), QStringLiteral("(loaded without error)")) << whole.toStdString();
    }
    const QString video = *folder_ + QStringLiteral("/silent.mkv");
    ASSERT_TRUE(runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("testsrc=duration=1:size=64x48:rate=10"), video}));
    QFile m4aFile(m4a);
    ASSERT_TRUE(m4aFile.open(QIODevice::ReadOnly));
    QByteArray damaged = m4aFile.readAll();
    // Broken throughout (a single broken packet is skipped, as players do).
    for (qsizetype i = damaged.size() / 4; i < damaged.size(); i += 7)
        damaged[i] = static_cast<char>(i * 37);

    struct Case {
        QString path;
        QString message;
    };
    // The helpers called in this table write their files while it is being built, so every path is
    // in place before the loop loads the first one.
    const Case cases[] = {
        {*folder_ + QStringLiteral("/absent.wav"), QStringLiteral("Could not read absent.wav: there is no such file.")},
        {write(QStringLiteral("empty.wav"), {}), QStringLiteral("Could not read empty.wav: the file is empty.")},
        {*folder_,
         QStringLiteral("Could not read %1: it is a folder, not a file.").arg(QFileInfo(*folder_).fileName())},
        {write(QStringLiteral("notes.txt"), "Buy milk.\nCall the dentist.\n"),
         QStringLiteral("Could not read notes.txt: it is not an audio or video file Tavo can read.")},
        {copyCut(mp3, QStringLiteral("stub.mp3"), 0.01),
         QStringLiteral("Could not read stub.mp3: it is not an audio or video file Tavo can read.")},
        {video, QStringLiteral("Could not read silent.mkv: it holds no audio.")},
        // Cut-off files used to come back as shorter recordings; they must fail instead.
        {copyCut(*tone_, QStringLiteral("cut.wav"), 0.5),
         QStringLiteral("Could not read cut.wav: the file ends before the end of its audio; it may be incomplete.")},
        {copyCut(mp3, QStringLiteral("cut.mp3"), 0.5),
         QStringLiteral("Could not read cut.mp3: the file ends before the end of its audio; it may be incomplete.")},
        // Without a length header only the last frame, shorter than its header says, shows the cut.
        {cutInsideAFrame(mp3WithoutLength, QStringLiteral("cut-no-length.mp3")),
         QStringLiteral(
             "Could not read cut-no-length.mp3: the file ends before the end of its audio; it may be incomplete.")},
        {cutInsideAFrame(adts, QStringLiteral("cut.aac")),
         QStringLiteral("Could not read cut.aac: the file ends before the end of its audio; it may be incomplete.")},
        // An Ogg file cut inside a page, or just before its last page, reads to a clean end.
        {copyCut(ogg, QStringLiteral("cut.ogg"), 0.9),
         QStringLiteral("Could not read cut.ogg: the file ends before the end of its audio; it may be incomplete.")},
        {write(QStringLiteral("cut-at-page.ogg"), oggBytes.left(oggBytes.lastIndexOf("OggS"))),
         QStringLiteral(
             "Could not read cut-at-page.ogg: the file ends before the end of its audio; it may be incomplete.")},
        // Devices and pipes report a size of nothing, but they are not empty files.
        {QStringLiteral("/dev/zero"), QStringLiteral("Could not read zero: it is a device or a pipe, not a file.")},
        {QStringLiteral("/dev/urandom"),
         QStringLiteral("Could not read urandom: it is a device or a pipe, not a file.")},
        {fifo, QStringLiteral("Could not read fed.fifo: it is a device or a pipe, not a file.")},
        {copyCut(flac, QStringLiteral("cut.flac"), 0.5),
         QStringLiteral("Could not read cut.flac: its audio is damaged (Invalid data found when processing input).")},
        {write(QStringLiteral("damaged.m4a"), damaged),
         QStringLiteral(
             "Could not read damaged.m4a: its audio is damaged (Invalid data found when processing input).")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(messageOf(c.path), c.message);
        // Loading whole and reading in pieces must report the same sentence, even where the fault
        // shows only after many good pieces.
        EXPECT_EQ(messageReadingInPiecesOf(c.path), c.message) << "read a piece at a time";
    }
}

// Quitting while hours of audio are decoded: the decoder gives up instead of reading on.
TEST_F(AudioFileLoaderTest, ADecodingAskedToStopGivesUp) {
    std::stop_source stop;
    // The same token before any stop request: the load must run to its end, 2 s at 16 kHz, so the
    // token alone changes nothing.
    EXPECT_EQ(AudioFileLoader::load(*tone_, std::nullopt, stop.get_token()).samples.size(), 32000u);
    // A stop request can't be withdrawn, so every token taken from this source from here on
    // reports it.
    stop.request_stop();
    EXPECT_THROW(AudioFileLoader::load(*tone_, std::nullopt, stop.get_token()), AudioFileLoader::Stopped);
    std::vector<float> samples;
    // Opening and reading share one statement, so the check holds whichever of the two notices the
    // request.
    EXPECT_THROW(AudioFileLoader::open(*tone_, stop.get_token())->read(samples, 1000), AudioFileLoader::Stopped);
}

// A file inside a folder Tavo may not enter exists: it is not called missing. Root enters every
// folder, so as root the check runs again in a copy of this test program without the right to
// override permissions.
TEST(AudioFileLoaderLockedFolder, AFileInAFolderTavoMayNotEnterIsNotCalledMissing) {
    // This is a plain TEST, so the fixture's helper is out of reach. In return, the second run,
    // filtered to this suite, needs no ffmpeg tone.
    const auto messageOf = [](const QString& path) {
        try {
            AudioFileLoader::load16kMono(path);
        } catch (const TavoError& error) {
            return error.message();
        }
        return QStringLiteral("(loaded without error)");
    };
    const QString expected =
        QStringLiteral("Could not read talk.wav: Tavo is not allowed to open the folder it is in.");
    // Set only in the second run, where it names the file already locked by the first. Returning
    // here keeps that run from making its own folder or starting yet another process.
    if (const QByteArray given = qgetenv("TAVO_TEST_LOCKED_FILE"); !given.isEmpty()) {
        EXPECT_EQ(messageOf(QString::fromLocal8Bit(given)), expected);
        return;
    }
    const QString folder = test::makeScratchDir(QStringLiteral("locked")) + QStringLiteral("/inner");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/talk.wav");
    // The file has to be created before its folder is locked. The temporary QFile creates it empty
    // and closes it at the end of the statement.
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    // Mode 0 takes away the right to search the folder, so even asking about the file fails with a
    // permission error rather than "no such file". The last line of the test gives the owner
    // access again, so the folder can be cleaned up.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0), 0);
    if (::geteuid() != 0) {
        EXPECT_EQ(messageOf(file), expected);
    } else {
        // These two capabilities let root ignore file permissions. A program started by root gets
        // its capabilities back from the bounding and inheritable sets, so they must be removed
        // from both.
        const QString rights = QStringLiteral("-dac_override,-dac_read_search");
        // The link to this program is resolved here, in the parent. Passed on as it is,
        // /proc/self/exe would mean setpriv by the time setpriv opened it.
        const test::ProcessResult run =
            test::runProcess(QStringLiteral("setpriv"),
                             {QStringLiteral("--bounding-set=") + rights, QStringLiteral("--inh-caps=") + rights,
                              QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                              QStringLiteral("--gtest_filter=AudioFileLoaderLockedFolder.*")},
                             {QStringLiteral("TAVO_TEST_LOCKED_FILE=") + file});
        EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        // A filter that matches no test also exits with 0, so the output must show that one test
        // really ran.
        EXPECT_TRUE(run.out.contains("[  PASSED  ] 1 test")) << run.out.toStdString();
    }
    ::chmod(QFile::encodeName(folder).constData(), 0700);
}

// A damaged frame or two is skipped, as players do, but never silently: the count comes back.
TEST_F(AudioFileLoaderTest, SkippedDamagedFramesAreCounted) {
    const QString mp3 = encodeWithFfmpeg(*tone_, *folder_, QStringLiteral("frames.mp3"),
                                         {QStringLiteral("-write_xing"), QStringLiteral("0")});
    ASSERT_FALSE(mp3.isEmpty());
    EXPECT_EQ(AudioFileLoader::load(mp3).damagedFrames, 0);
    // The header of one frame in the middle overwritten.
    QByteArray bytes = contents(mp3);
    // 0xFF 0xFB opens an MPEG-1 Layer III frame without a checksum; searching from the middle
    // keeps intact frames on both sides.
    const qsizetype frame = bytes.indexOf("\xFF\xFB", bytes.size() / 2);
    ASSERT_GE(frame, 0);
    // Four bytes replace four, so the frames after this one stay where they were and the decoder
    // can find its place again.
    bytes.replace(frame, 4, QByteArray(4, '\x55'));
    const AudioFileLoader::DecodedAudio audio =
        AudioFileLoader::load(write(QStringLiteral("one-bad-frame.mp3"), bytes));
    EXPECT_EQ(audio.damagedFrames, 1);
    // One frame is 1152 samples, about 26 ms at 44.1 kHz, so losing it stays well within the tenth
    // of a second allowed.
    EXPECT_NEAR(double(audio.samples.size()) / 16000.0, 2.0, 0.1);
}

// Audio that would not fit in memory is refused with a sentence, not "std::bad_alloc": up front
// when the file announces its length, while decoding when it does not.
TEST_F(AudioFileLoaderTest, AudioTooLongForMemoryIsRefused) {
    const QString flac = encodeWithFfmpeg(*tone_, *folder_, QStringLiteral("claims-forever.flac"), {});
    ASSERT_FALSE(flac.isEmpty());
    QByteArray bytes = contents(flac);
    // The offsets below count from this marker: 4 bytes of it, 4 of block header, then STREAMINFO,
    // whose sample count takes the low half of byte 21 and bytes 22 to 25.
    ASSERT_TRUE(bytes.startsWith("fLaC"));
    // STREAMINFO's 36-bit sample count: 2^36 - 1 samples, over 400 hours at 44.1 kHz.
    bytes[21] = static_cast<char>(bytes[21] | 0x0F);
    bytes.replace(22, 4, QByteArray(4, '\xFF'));
    const QString claims = write(QStringLiteral("claims-forever.flac"), bytes);
    // The limit counts samples at 16 kHz, so 16000 stands for one second of audio.
    const auto refusal = [](const QString& path, std::size_t maximum) {
        try {
            (void)AudioFileLoader::load(path, maximum);
        } catch (const TavoError& error) {
            return error.message();
        }
        return QStringLiteral("(loaded without error)");
    };
    // 2^36 - 1 samples at 44100 a second come to 432.9 hours, far over the ten allowed here. The
    // file really holds two seconds, so the figure can come only from its header.
    EXPECT_EQ(refusal(claims, 10 * 3600 * 16000),
              QStringLiteral("Could not read claims-forever.flac: it is too long (432.9 hours of audio, more than this "
                             "computer can hold in memory)."));
    const QString mp3 = encodeWithFfmpeg(*tone_, *folder_, QStringLiteral("unannounced.mp3"),
                                         {QStringLiteral("-write_xing"), QStringLiteral("0")});
    // With no announced length the loader learns of the excess while decoding, so the message can
    // say only "over" some length, not the total.
    EXPECT_TRUE(refusal(mp3, 16000).startsWith(QStringLiteral("Could not read unannounced.mp3: it is too long (over ")))
        << refusal(mp3, 16000).toStdString();
    // Two seconds fit under a limit of three, which shows that the refusal above came from the
    // limit and not from the missing length.
    EXPECT_EQ(refusal(mp3, 3 * 16000), QStringLiteral("(loaded without error)"));
}

} // namespace
} // namespace tavo
