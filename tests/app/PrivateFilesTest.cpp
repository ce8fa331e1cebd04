// Files that hold the user's voice or words are theirs alone (0600, folders 0700) under the usual
// umask of 022, including folders an earlier version left open; what the user exports to a place
// of their choosing is an ordinary document that follows the umask.
#include "core/AppPaths.h"
#include "core/FloatWavWriter.h"
#include "dictation/MeetingRecoveryStore.h"
#include "meetings/MeetingAudioArchiver.h"
#include "platform/AudioEncoder.h"
#include "processing/CustomDictionaryStore.h"
#include "support/TestSupport.h"
#include "voice/StreamingVoiceWAVWriter.h"
#include "voice/VoiceAudioExport.h"
#include "voice/VoiceProfileStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <vector>

#include <sys/stat.h>

using namespace tavo;

namespace {

// A square wave: 20 samples at 0.2, then 20 at -0.2, so samples 0 to 19 are high, 20 to 39 low and
// 40 high again. At 16 kHz that is 400 Hz. The writers get real signal instead of silence.
std::vector<float> tone(std::size_t count) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.2f * static_cast<float>((i % 40) < 20 ? 1 : -1);
    return samples;
}

mode_t modeOf(const QString& path) {
    struct stat status {};
    // A missing file yields 0, which equals none of the modes expected here, so the comparison
    // fails instead of passing unnoticed.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return 0;
    // Keeps the nine permission bits and drops the file type and special bits: 0100600 becomes
    // 0600.
    return status.st_mode & 0777;
}

// Failure messages then show "0600" where a bare mode_t would print as 384.
QString octal(mode_t mode) { return QStringLiteral("0%1").arg(mode, 0, 8); }

// Sets the umask for the test and gives the old one back afterwards.
class Umask {
public:
    // umask() can only be read by setting it; the call returns the old value, which is kept for
    // the destructor. The mask belongs to the whole process, so it also reaches files made on
    // other threads.
    explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
    ~Umask() { ::umask(saved_); }
    // A copy would put the old mask back when it died, while the original was still meant to be in
    // force.
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t saved_;
};

// A data home (and temporary folder) of its own for each case, so what one writer made never
// hides what another did not.
struct ScratchHome {
    // Both folders are initialized before the constructor body exports their paths.
    QString data = test::makeScratchDir(QStringLiteral("data"));
    QString temp = test::makeScratchDir(QStringLiteral("temp"));
    ScratchHome() {
        // The variables are process-wide and stay set afterwards, so the newest ScratchHome is the
        // one in force. Create it before calling a writer.
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        // Qt's temporary path follows TMPDIR, which brings previews into this case's own folder.
        qputenv("TMPDIR", QFile::encodeName(temp));
        // Keeps a value inherited from the caller's environment from reaching the writers.
        qunsetenv("TAVO_VOICE_PROFILE_ROOT");
    }
    // An empty name gives the data folder itself, with a trailing slash that mkpath and stat
    // accept.
    QString tavo(const QString& relative) const { return data + QStringLiteral("/Tavo/") + relative; }
};

// One row of the table both privacy tests walk: the first starts from an empty home, the second
// from the folders and files listed here. To cover a new writer, add a row.
struct PrivateWriter {
    const char* what;
    // Folders ("" for the data folder itself) and files under "<data home>/Tavo" that an earlier
    // version may have left open (0755 and 0644), and that this writer writes into.
    QStringList earlierFolders;
    // The folder of each file must be listed in earlierFolders, because opening a file does not
    // create it.
    QStringList earlierFiles;
    // Runs the writer; the files it wrote.
    std::function<QStringList(const ScratchHome&)> write;
};

// Built on first use and kept for the life of the process, so the returned reference stays valid.
const std::vector<PrivateWriter>& privateWriters() {
    static const std::vector<PrivateWriter> writers{
        {"voice reference recording and profile",
         {QStringLiteral("Voice Studio"), QStringLiteral("Voice Studio/Generated")},
         {QStringLiteral("Voice Studio/my-voice-reference.wav"), QStringLiteral("Voice Studio/my-voice.json")},
         [](const ScratchHome&) {
             // Nine seconds at 16 kHz, 144000 samples. One save writes both the recording and the
             // profile that describes it.
             VoiceProfileStore::save(tone(16000 * 9), QStringLiteral("Ann"), VoiceEnrollmentMode::quick);
             return QStringList{VoiceProfileStore::referencePath(), VoiceProfileStore::profilePath()};
         }},
        {"voice recording preview in the user's temporary folder",
         {},
         {},
         [](const ScratchHome&) { return QStringList{VoiceProfileStore::writePreview(tone(16000))}; }},
        {"generated speech",
         {QStringLiteral("Voice Studio"), QStringLiteral("Voice Studio/Generated")},
         {},
         [](const ScratchHome&) {
             StreamingVoiceWAVWriter writer(VoiceProfileStore::newGeneratedURL(), VoiceAudioExport::sampleRate);
             writer.write(tone(24000));
             // The file is completed before its path is returned for checking.
             writer.finish();
             return QStringList{writer.path()};
         }},
        {"meeting WAV archive",
         {QString(), QStringLiteral("Meetings")},
         {},
         [](const ScratchHome&) {
             MeetingAudioCapture capture;
             capture.microphoneSamples = std::make_shared<const std::vector<float>>(tone(16000));
             capture.systemSamples = std::make_shared<const std::vector<float>>(tone(8000));
             const QString folder = MeetingAudioArchiver::save(capture, QStringLiteral("Budget review"));
             // EXPECT rather than ASSERT, because a failed ASSERT returns without a value, which
             // does not compile in a lambda that returns a list.
             EXPECT_EQ(modeOf(folder), 0700u) << "the meeting's own folder: " << folder.toStdString();
             return QStringList{folder + QStringLiteral("/microphone.wav"),
                                folder + QStringLiteral("/system-audio.wav")};
         }},
        {"meeting recovery tracks",
         {QString(), QStringLiteral("Meeting Recovery"),
          QStringLiteral("Meeting Recovery/7c9e6679-7425-40de-944b-e07fc1f90ae7")},
         {QStringLiteral("Meeting Recovery/7c9e6679-7425-40de-944b-e07fc1f90ae7/microphone.wav")},
         [](const ScratchHome&) {
             CapturedMeeting meeting;
             // The fixed id matches the folder listed above. A random one would send the recording
             // to a brand-new folder, and the second test would no longer show that an open one is
             // narrowed.
             meeting.id = QUuid::fromString(QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"));
             meeting.title = QStringLiteral("Budget review");
             meeting.handedOverAt = QDateTime::currentDateTimeUtc();
             meeting.microphoneSamples = std::make_shared<const std::vector<float>>(tone(16000));
             meeting.systemSamples = std::make_shared<const std::vector<float>>(tone(16000));
             MeetingRecoveryStore store(MeetingRecoveryStore::defaultFolder());
             // A value here is the reason the save failed; an empty optional means success.
             const std::optional<QString> failure = store.save(meeting);
             EXPECT_FALSE(failure.has_value()) << failure.value_or(QString()).toStdString();
             // The default form of an id has braces, which the folder name lacks.
             const QString folder = store.folder() + QLatin1Char('/') + meeting.id.toString(QUuid::WithoutBraces);
             return QStringList{folder + QStringLiteral("/microphone.wav"), folder + QStringLiteral("/system.wav"),
                                folder + QStringLiteral("/meeting.json")};
         }},
        {"stores (the custom dictionary)",
         {QString()},
         {QStringLiteral("dictionary.json")},
         [](const ScratchHome&) {
             CustomDictionaryStore store;
             store.add(QStringLiteral("tavo"), QStringLiteral("Tavo"));
             return QStringList{store.storageURL()};
         }},
    };
    return writers;
}

void expectPrivate(const QString& path, mode_t wanted, const char* what) {
    EXPECT_EQ(octal(modeOf(path)), octal(wanted)) << what << ": " << path.toStdString();
}

// Everything that was written, and every folder on the way to it, is the user's alone.
void expectAllPrivate(const ScratchHome& home, const QStringList& written, const char* what) {
    // An empty list would skip the loop below and pass without checking a file. A failed ASSERT
    // leaves just this helper, so the caller goes on to the next writer.
    ASSERT_FALSE(written.isEmpty()) << what;
    for (const QString& file : written) {
        ASSERT_TRUE(QFileInfo(file).isFile()) << what << ": " << file.toStdString();
        expectPrivate(file, 0600, what);
    }
    // Walks the whole data home, hidden entries included, so side files and intermediate folders
    // that the writer did not report are checked too. Files in the temporary folder lie outside
    // this walk and are covered by the loop above.
    QDirIterator all(home.data, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QString path = all.next();
        expectPrivate(path, QFileInfo(path).isDir() ? 0700 : 0600, what);
    }
}

TEST(PrivateFilesTest, EveryWriterOfTheUsersVoiceOrWordsMakesPrivateFilesAndFolders) {
    // Under this mask an ordinary file gets 0666 less 022, that is 0644, and a folder 0755.
    // Private modes must therefore come from the writers. The guard needs a name: an unnamed one
    // would restore the old mask at once.
    const Umask usual(022);
    for (const PrivateWriter& writer : privateWriters()) {
        // Made before the writer runs, since the writers find their folders through the
        // environment it sets.
        const ScratchHome home;
        expectAllPrivate(home, writer.write(home), writer.what);
    }
}

TEST(PrivateFilesTest, FoldersAndFilesAnEarlierVersionLeftOpenAreNarrowedWhenWrittenInto) {
    const Umask usual(022);
    for (const PrivateWriter& writer : privateWriters()) {
        const ScratchHome home;
        for (const QString& folder : writer.earlierFolders)
            ASSERT_TRUE(QDir().mkpath(home.tavo(folder)));
        for (const QString& file : writer.earlierFiles) {
            // Destroyed at the end of each pass, which closes and flushes the file before the
            // writer opens it.
            QFile old(home.tavo(file));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly)) << file.toStdString();
            // Some content, so the writer meets a file that is already in use; the same two
            // characters go into JSON and WAV files alike.
            old.write("[]");
        }
        // Confirms the open starting point. Were the folders private already, the checks after the
        // write would prove nothing.
        for (const QString& folder : writer.earlierFolders)
            ASSERT_EQ(modeOf(home.tavo(folder)), 0755u);
        const QStringList written = writer.write(home);
        ASSERT_FALSE(written.isEmpty()) << writer.what;
        for (const QString& file : written) {
            expectPrivate(file, 0600, writer.what);
            // The temporary folder is the system's; only Tavo's own folders are narrowed.
            if (file.startsWith(home.data)) expectPrivate(QFileInfo(file).absolutePath(), 0700, writer.what);
        }
        // Covers folders that received no file in this run as well: saving a voice profile writes
        // into "Voice Studio", yet "Voice Studio/Generated" has to be narrowed too.
        for (const QString& folder : writer.earlierFolders)
            expectPrivate(home.tavo(folder), 0700, writer.what);
    }
}

TEST(PrivateFilesTest, ExportsToAPlaceTheUserChoseFollowTheUmask) {
    const Umask usual(022);
    const ScratchHome home;
    const QString generated = home.temp + QStringLiteral("/generated.wav");
    // The result holds an error if writing failed, so no value means the source recording exists
    // for both exports.
    ASSERT_FALSE(FloatWavWriter::writeFile(generated, tone(24000), VoiceAudioExport::sampleRate).has_value());
    const QString chosen = test::makeScratchDir(QStringLiteral("Documents"));
    // Sets 0755 explicitly, whatever mode the scratch folder was created with, so the last check
    // has a known value to compare against.
    ASSERT_TRUE(QFile::setPermissions(chosen, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                  QFile::ExeOther));
    struct Export {
        const char* what;
        QString path;
        std::function<void(const QString&)> run;
    };
    // The lambdas refer to the local path of the source recording, which outlives this list.
    const std::vector<Export> exports{
        {"Voice Studio WAV export", chosen + QStringLiteral("/Tavo Voice.wav"),
         [&](const QString& path) { VoiceAudioExport::exportWAV(generated, path); }},
        {"Voice Studio M4A export", chosen + QStringLiteral("/Tavo Voice.m4a"),
         [&](const QString& path) { VoiceAudioExport::exportM4A(generated, path); }},
    };
    // The usual umask, and a user who keeps everything to themselves.
    for (const auto& [mask, expected] : {std::pair{022, 0644}, std::pair{077, 0600}}) {
        // Nested inside the outer guard: each pass ends by restoring 022. The expected modes are
        // 0666 less the mask, so 022 gives 0644 and 077 gives 0600.
        const Umask users(static_cast<mode_t>(mask));
        for (const Export& e : exports) {
            // Overwriting a file keeps its old mode, so the 0644 left by the first pass could hide
            // what the second mask does. Removing it forces a new file.
            QFile::remove(e.path);
            e.run(e.path);
            ASSERT_TRUE(QFileInfo(e.path).isFile()) << e.what;
            EXPECT_EQ(octal(modeOf(e.path)), octal(expected)) << e.what << " under umask " << octal(mask).toStdString();
        }
    }
    // Exports must not narrow a folder that belongs to the user, unlike Tavo's own folders in the
    // test above.
    EXPECT_EQ(octal(modeOf(chosen)), octal(0755)) << "the user's own folder is left as it was";
}

} // namespace
