/*
 * Checks the settings store and the typed accessors over it: defaults, odd or damaged stored
 * values, change notices, file permissions, and saving on slow or failing disks. The fixture
 * switches the shared store to a scratch file, and the tests go through Settings or UserDefaults
 * and often reopen the file to see what was really written. fsync() and fdatasync() are replaced
 * for the whole program, so that the tests can see which thread syncs a file and can hold a sync
 * back. Saving runs on a queue, so sync() has to come before a look at the file.
 */
#include "core/Settings.h"
#include "core/MainThread.h"
#include "core/NotificationCenter.h"
#include "core/TavoError.h"
#include "support/TestSupport.h"
#include "support/UserNotices.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The disk's syncs as this program asks for them: which file, from which thread; and a disk that
// stalls on the settings file until the test lets it go.
struct DiskSyncs {
    // Guards the fields below, which are shared by the thread that syncs, the test and its helper
    // threads.
    std::mutex mutex;
    // Signals several events: a sync has stalled, a reader has answered, or the disk may go on.
    // Each wait therefore names the condition it is waiting for.
    std::condition_variable changed;
    std::vector<std::pair<QString, bool>> made; // the file, whether on the main thread
    // Set by a test to hold the next sync of the settings file; noteSync() clears it again, so one
    // request holds one sync.
    bool stallSettings = false;
    bool stalled = false;
    bool letGo = false;
};
DiskSyncs& diskSyncs() {
    // Created at first use, whichever thread gets here first, so a sync early in the program finds
    // it ready.
    static DiskSyncs syncs;
    return syncs;
}

// Compares the start of the name and not the whole, so that a temporary file such as
// Tavo.conf.abc123, written first and then renamed over the real one, counts too.
bool isSettingsFile(const QString& path) { return QFileInfo(path).fileName().startsWith(QStringLiteral("Tavo.conf")); }

// A sync is given just a descriptor, so the file's path is found by reading the link that Linux
// keeps for it under /proc/self/fd.
int noteSync(int descriptor) {
    char target[4096] = {};
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(descriptor);
    // readlink() adds no terminating zero, so the returned length is what marks the end of the
    // path.
    const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
    // Without a path there is nothing to note; the real sync still follows in the caller.
    if (length <= 0) return 0;
    const QString path = QString::fromLocal8Bit(target, length);
    DiskSyncs& syncs = diskSyncs();
    std::unique_lock lock(syncs.mutex);
    syncs.made.emplace_back(path, tavo::isMainThread());
    if (syncs.stallSettings && isSettingsFile(path)) {
        // Cleared before the wait, so that a later sync of the settings file passes straight
        // through.
        syncs.stallSettings = false;
        syncs.stalled = true;
        syncs.changed.notify_all();
        // The wait gives up the mutex while it lasts, so other threads can read the fields and set
        // letGo. It has no time limit: whoever asks for a stall must also end it.
        syncs.changed.wait(lock, [&] { return syncs.letGo; });
    }
    return 0;
}

} // namespace

// Every sync of the code linked into this test comes here first (a file replaced whole is synced
// with one or the other).
extern "C" int fsync(int descriptor) {
    using Real = int (*)(int);
    // RTLD_NEXT finds the next definition after this one, which is the system's own. Looking the
    // name up in the ordinary way could find this function again and call it without end. The
    // static keeps the result, so the lookup is done once.
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
    // Noted before the real call, so a stalled sync has not reached the disk yet.
    noteSync(descriptor);
    return real(descriptor);
}
// Treated like fsync(), since a library may use either one to put a file on the disk.
extern "C" int fdatasync(int descriptor) {
    using Real = int (*)(int);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fdatasync"));
    noteSync(descriptor);
    return real(descriptor);
}

using namespace tavo;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The path is kept so that tests can open the same file again, through the store or as
        // plain bytes.
        path_ = test::makeScratchDir(QStringLiteral("settings")) + QStringLiteral("/Tavo.conf");
        UserDefaults::useFile(path_);
    }
    void set(const QString& key, const QVariant& value) { UserDefaults::standard().set(key, value); }
    QString path_;
};

// No file exists at the path yet, so each value below comes from the defaults in the program.
TEST_F(SettingsTest, FreshFileReadsEveryDefault) {
    EXPECT_EQ(Settings::transcriptionModel(), TranscriptionModelID::parakeetEnglish);
    EXPECT_EQ(Settings::activationMode(), ActivationMode::hold);
    EXPECT_EQ(Settings::dictationShortcut(), DictationShortcut::defaultShortcut());
    EXPECT_EQ(Settings::listeningDisplayMode(), ListeningDisplayMode::fullTranscript);
    EXPECT_EQ(Settings::listeningDisplayPosition(), ListeningDisplayPosition::nearTargetWindow);
    EXPECT_EQ(Settings::soundStyle(), DictationSoundStyle::subtle);
    EXPECT_EQ(Settings::speechProfile(), SpeechProfile::standard);
    EXPECT_EQ(Settings::appearanceMode(), AppAppearanceMode::dark);
    EXPECT_TRUE(Settings::silenceSystemAudioWhileRecording());
    EXPECT_TRUE(Settings::saveTranscriptionHistory());
    EXPECT_TRUE(Settings::enableZeroWaitChaining());
    EXPECT_TRUE(Settings::enableVoiceContinuations());
    EXPECT_TRUE(Settings::learnFromCorrections());
    EXPECT_TRUE(Settings::useContextVocabulary());
    EXPECT_FALSE(Settings::enableConfidenceVerification());
    EXPECT_FALSE(Settings::saveMeetingAudio());
    // These three are read twice, here straight from the store and below through the typed
    // accessors. Their default is false, so both ways must agree even with nothing stored.
    EXPECT_FALSE(UserDefaults::standard().boolValue(SettingsKey::footprintsEnabled));
    EXPECT_FALSE(UserDefaults::standard().boolValue(SettingsKey::checkupShortcutVerified));
    EXPECT_FALSE(UserDefaults::standard().boolValue(SettingsKey::checkupFirstDictationCompleted));
    EXPECT_FALSE(Settings::footprintsEnabled());
    EXPECT_FALSE(Settings::checkupShortcutVerified());
    EXPECT_FALSE(Settings::checkupFirstDictationCompleted());
    EXPECT_FALSE(Settings::accessibilityRequestAnswered());
    EXPECT_TRUE(Settings::automaticallyChecksForUpdates());
    EXPECT_TRUE(Settings::automaticallyDownloadsUpdates());
    EXPECT_DOUBLE_EQ(Settings::continuationWindow(), 4.0);
    EXPECT_EQ(Settings::language(), QStringLiteral("en"));
    // Settings without a default give nullopt rather than an empty string, so that "not chosen"
    // can be told from a value.
    EXPECT_FALSE(Settings::model().has_value());
    EXPECT_FALSE(Settings::microphoneDeviceUID().has_value());
    EXPECT_TRUE(UserDefaults::standard().stringArray(SettingsKey::privateBundleIdentifiers).isEmpty());
    // Reading never writes: the file is still absent.
    EXPECT_FALSE(QFile::exists(path_));
}

TEST_F(SettingsTest, TheTableIsWhatTheAccessorsReadFromAFreshFile) {
    // Each row as its typed accessor reads it, in the table's terms.
    const auto raw = [](const QString& key) { return UserDefaults::standard().object(key); };
    // One reading for each row that is not a Boolean. A setting without a value gives an invalid
    // QVariant here, which is how it is compared with its row in the table.
    const std::map<QString, std::function<QVariant()>> readers = {
        {SettingsKey::transcriptionModel, [] { return QVariant(rawValue(Settings::transcriptionModel())); }},
        {SettingsKey::activationMode, [] { return QVariant(rawValue(Settings::activationMode())); }},
        {SettingsKey::dictationShortcut, [] { return QVariant(Settings::dictationShortcut().toJson()); }},
        {SettingsKey::listeningDisplayMode, [] { return QVariant(rawValue(Settings::listeningDisplayMode())); }},
        {SettingsKey::listeningDisplayPosition,
         [] { return QVariant(rawValue(Settings::listeningDisplayPosition())); }},
        {SettingsKey::soundStyle, [] { return QVariant(rawValue(Settings::soundStyle())); }},
        {SettingsKey::speechProfile, [] { return QVariant(rawValue(Settings::speechProfile())); }},
        {SettingsKey::appearanceMode, [] { return QVariant(rawValue(Settings::appearanceMode())); }},
        {SettingsKey::continuationWindow, [] { return QVariant(Settings::continuationWindow()); }},
        {SettingsKey::language, [] { return QVariant(Settings::language()); }},
        {SettingsKey::model, [] { return Settings::model() ? QVariant(*Settings::model()) : QVariant(); }},
        {SettingsKey::microphoneDeviceUID,
         [] { return Settings::microphoneDeviceUID() ? QVariant(*Settings::microphoneDeviceUID()) : QVariant(); }},
        {SettingsKey::privateBundleIdentifiers,
         [] { return QVariant(UserDefaults::standard().stringArray(SettingsKey::privateBundleIdentifiers)); }},
        {SettingsKey::lastSeenWhatsNewVersion, [raw] { return raw(SettingsKey::lastSeenWhatsNewVersion); }},
        {SettingsKey::lastUpdateCheckTime, [raw] { return raw(SettingsKey::lastUpdateCheckTime); }},
        {SettingsKey::workbenchFrame, [raw] { return raw(SettingsKey::workbenchFrame); }},
    };
    // The Boolean settings share one signature, so plain function pointers are enough for them.
    const std::map<QString, bool (*)()> switches = {
        {SettingsKey::silenceSystemAudioWhileRecording, Settings::silenceSystemAudioWhileRecording},
        {SettingsKey::saveTranscriptionHistory, Settings::saveTranscriptionHistory},
        {SettingsKey::enableZeroWaitChaining, Settings::enableZeroWaitChaining},
        {SettingsKey::enableVoiceContinuations, Settings::enableVoiceContinuations},
        {SettingsKey::learnFromCorrections, Settings::learnFromCorrections},
        {SettingsKey::useContextVocabulary, Settings::useContextVocabulary},
        {SettingsKey::enableConfidenceVerification, Settings::enableConfidenceVerification},
        {SettingsKey::saveMeetingAudio, Settings::saveMeetingAudio},
        {SettingsKey::footprintsEnabled, Settings::footprintsEnabled},
        {SettingsKey::checkupShortcutVerified, Settings::checkupShortcutVerified},
        {SettingsKey::checkupFirstDictationCompleted, Settings::checkupFirstDictationCompleted},
        {SettingsKey::accessibilityRequestAnswered, Settings::accessibilityRequestAnswered},
        {SettingsKey::automaticallyChecksForUpdates, Settings::automaticallyChecksForUpdates},
        {SettingsKey::automaticallyDownloadsUpdates, Settings::automaticallyDownloadsUpdates},
    };
    QStringList keys;
    for (const SettingDefinition& row : Settings::table()) {
        SCOPED_TRACE(row.key.toStdString());
        EXPECT_FALSE(keys.contains(row.key)) << "listed twice";
        keys << row.key;
        // Comparing addresses shows that definition() returns the row of the table itself and not
        // a copy of it.
        EXPECT_EQ(&Settings::definition(row.key), &row);
        if (row.type == SettingType::boolean) {
            EXPECT_EQ(row.defaultValue.typeId(), QMetaType::Bool);
            EXPECT_EQ(Settings::boolValue(row.key), row.defaultValue.toBool());
            // A Boolean row may lack a typed accessor, since boolValue() has already checked it. A
            // row of another type must have a reader, or the test stops there.
            if (auto typed = switches.find(row.key); typed != switches.end()) {
                EXPECT_EQ(typed->second(), row.defaultValue.toBool());
            }
            continue;
        }
        const auto reader = readers.find(row.key);
        ASSERT_NE(reader, readers.end()) << "no typed reading";
        EXPECT_EQ(reader->second(), row.defaultValue);
    }
    // The loop above goes from the table to the accessors; these two go the other way, so a key
    // that is read here but has no row in the table is found as well.
    for (const auto& [key, reader] : readers)
        EXPECT_TRUE(keys.contains(key)) << key.toStdString();
    for (const auto& [key, reader] : switches)
        EXPECT_TRUE(keys.contains(key)) << key.toStdString();
    // Going through the whole table must not create the file either.
    EXPECT_FALSE(QFile::exists(path_));
}

TEST_F(SettingsTest, EachChangeIsAnnouncedOnce) {
    int announced = 0;
    QObject observer;
    NotificationCenter::shared().observe(Notification::settingsDidChange, &observer,
                                         [&announced](QObject*) { ++announced; });
    // Returns a function that writes later, so that each step acts in its turn in the loop and not
    // while the table is being built.
    const auto write = [](const QVariant& value) {
        return [value] { UserDefaults::standard().set(SettingsKey::saveMeetingAudio, value); };
    };
    const auto remove = [] { UserDefaults::standard().remove(SettingsKey::saveMeetingAudio); };
    struct Step {
        const char* name;
        std::function<void()> act;
        int announcements;
    };
    // The steps build on one another and must stay in this order. The first stores true, so
    // writing true again, even after reopening the file or as the text "true", announces nothing.
    // Then false, true and the removal are real changes, and a second removal finds nothing to
    // remove. The last step writes to a store of its own, which the observers of the shared one do
    // not hear of.
    const Step steps[] = {
        {"a first value", write(true), 1},
        {"the same value", write(true), 0},
        {"the same value read back from the file", [] { UserDefaults::useFile(UserDefaults::standard().fileName()); },
         0},
        {"the same value over the file's text", write(true), 0},
        {"the same value as text", write(QStringLiteral("true")), 0},
        {"another value", write(false), 1},
        {"a typed setter", [] { Settings::setBool(SettingsKey::saveMeetingAudio, true); }, 1},
        {"a removal", remove, 1},
        {"a removal of what is absent", remove, 0},
        {"another file than the shared one",
         [this] { UserDefaults(path_ + QStringLiteral(".other")).set(SettingsKey::saveMeetingAudio, true); }, 0},
    };
    for (const Step& step : steps) {
        // Reset before each step, so that the number belongs to that step alone.
        announced = 0;
        step.act();
        EXPECT_EQ(announced, step.announcements) << step.name;
    }
}

TEST_F(SettingsTest, EnumerationsReadOnlyExactRawValues) {
    struct Case {
        QString stored;
        ActivationMode mode;
        DictationSoundStyle sound;
        SpeechProfile profile;
        TranscriptionModelID model;
    };
    // The same text is stored under all four keys, and it is valid for one of them at most. The
    // others must read their defaults: "toggle" changes the activation mode and leaves the sound
    // subtle, while "Toggle" changes nothing.
    const Case cases[] = {
        {QStringLiteral("toggle"), ActivationMode::toggle, DictationSoundStyle::subtle, SpeechProfile::standard,
         TranscriptionModelID::parakeetEnglish},
        {QStringLiteral("Toggle"), ActivationMode::hold, DictationSoundStyle::subtle, SpeechProfile::standard,
         TranscriptionModelID::parakeetEnglish},
        {QStringLiteral("off"), ActivationMode::hold, DictationSoundStyle::off, SpeechProfile::standard,
         TranscriptionModelID::parakeetEnglish},
        {QStringLiteral("classic"), ActivationMode::hold, DictationSoundStyle::classic, SpeechProfile::standard,
         TranscriptionModelID::parakeetEnglish},
        {QStringLiteral("loud"), ActivationMode::hold, DictationSoundStyle::subtle, SpeechProfile::standard,
         TranscriptionModelID::parakeetEnglish},
        {QStringLiteral("softSpeech"), ActivationMode::hold, DictationSoundStyle::subtle, SpeechProfile::softSpeech,
         TranscriptionModelID::parakeetEnglish},
        {QStringLiteral("Standard"), ActivationMode::hold, DictationSoundStyle::subtle, SpeechProfile::standard,
         TranscriptionModelID::parakeetEnglish},
        {QStringLiteral("whisperBaseEnglish"), ActivationMode::hold, DictationSoundStyle::subtle,
         SpeechProfile::standard, TranscriptionModelID::whisperBaseEnglish},
        {QStringLiteral("WhisperBaseEnglish"), ActivationMode::hold, DictationSoundStyle::subtle,
         SpeechProfile::standard, TranscriptionModelID::parakeetEnglish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        for (const QString& key : {SettingsKey::activationMode, SettingsKey::soundStyle, SettingsKey::speechProfile,
                                   SettingsKey::transcriptionModel})
            set(key, c.stored);
        EXPECT_EQ(Settings::activationMode(), c.mode);
        EXPECT_EQ(Settings::soundStyle(), c.sound);
        EXPECT_EQ(Settings::speechProfile(), c.profile);
        EXPECT_EQ(Settings::transcriptionModel(), c.model);
    }
}

// Where no valid new value is stored, an older Boolean key decides: showLiveTranscription for the
// mode and showHUDNearCaret for the position.
TEST_F(SettingsTest, DisplayModeAndPositionFallBackOnLegacyKeys) {
    struct Case {
        const char* name;
        QVariant stored;
        QVariant legacy;
        ListeningDisplayMode mode;
        ListeningDisplayPosition position;
    };
    // An invalid QVariant means that nothing is stored under the key. In the last row "Waveform"
    // has the wrong case and is ignored; the waveform mode expected there comes from the legacy
    // false, as the position at the bottom shows.
    const Case cases[] = {
        {"nothing stored", {}, {}, ListeningDisplayMode::fullTranscript, ListeningDisplayPosition::nearTargetWindow},
        {"legacy false", {}, false, ListeningDisplayMode::waveform, ListeningDisplayPosition::bottom},
        {"legacy true", {}, true, ListeningDisplayMode::fullTranscript, ListeningDisplayPosition::nearTargetWindow},
        {"stored wins", QStringLiteral("signalMeter"), false, ListeningDisplayMode::signalMeter,
         ListeningDisplayPosition::nearTargetWindow},
        {"invalid falls through", QStringLiteral("Waveform"), false, ListeningDisplayMode::waveform,
         ListeningDisplayPosition::bottom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file for each case, since keys stored by the row before would otherwise still be read.
        UserDefaults::useFile(test::makeScratchDir() + QStringLiteral("/Tavo.conf"));
        if (c.stored.isValid()) {
            set(SettingsKey::listeningDisplayMode, c.stored);
            // A stored position wins too; an invalid one falls through like the mode.
            set(SettingsKey::listeningDisplayPosition, c.stored.toString() == QStringLiteral("signalMeter")
                                                           ? QStringLiteral("nearTargetWindow")
                                                           : c.stored.toString());
        }
        if (c.legacy.isValid()) {
            set(SettingsKey::showLiveTranscription, c.legacy);
            set(SettingsKey::showHUDNearCaret, c.legacy);
        }
        EXPECT_EQ(Settings::listeningDisplayMode(), c.mode);
        EXPECT_EQ(Settings::listeningDisplayPosition(), c.position);
    }
    // The legacy keys are read, never written or removed.
    EXPECT_TRUE(UserDefaults::standard().contains(SettingsKey::showLiveTranscription));
}

TEST_F(SettingsTest, ContinuationWindowIsClamped) {
    // Positive numbers are held between 1 and 12, so 0.5 gives 1 and 30 gives 12. Zero, a negative
    // number or text counts as not set and gives the default 4, not the lower limit.
    const std::pair<QVariant, double> cases[] = {{0.5, 1.0},  {1.0, 1.0}, {30.0, 12.0}, {12.0, 12.0},
                                                 {-3.0, 4.0}, {0.0, 4.0}, {6.5, 6.5},   {QStringLiteral("x"), 4.0}};
    for (const auto& [stored, expected] : cases) {
        set(SettingsKey::continuationWindow, stored);
        EXPECT_DOUBLE_EQ(Settings::continuationWindow(), expected) << stored.toString().toStdString();
    }
}

TEST_F(SettingsTest, BooleanReadingOfOddStoredValues) {
    // A present key is read with the Boolean conversion, never as its default.
    const std::pair<QVariant, bool> cases[] = {
        {false, false},
        {true, true},
        {QStringLiteral("true"), true},
        {QStringLiteral("YES"), true},
        {QStringLiteral("on"), true},
        {QStringLiteral("1"), true},
        {QStringLiteral("2.5"), true},
        {QStringLiteral("0"), false},
        {QStringLiteral("no"), false},
        {QStringLiteral("maybe"), false},
        {QStringLiteral(""), false},
        {0, false},
        {7, true},
    };
    // The two settings have opposite defaults, history on and confidence verification off. The
    // same result from both shows that it comes from the stored value: "maybe" turns history off
    // although its default is on.
    for (const auto& [stored, expected] : cases) {
        set(SettingsKey::saveTranscriptionHistory, stored);
        set(SettingsKey::enableConfidenceVerification, stored);
        EXPECT_EQ(Settings::saveTranscriptionHistory(), expected) << stored.toString().toStdString();
        EXPECT_EQ(Settings::enableConfidenceVerification(), expected) << stored.toString().toStdString();
    }
}

TEST_F(SettingsTest, ValuesSurviveAReopenedFile) {
    Settings::setTranscriptionModel(TranscriptionModelID::whisperSmallEnglish);
    Settings::setDictationShortcut({2, 0x40000 | 0x80000});
    Settings::setBool(SettingsKey::silenceSystemAudioWhileRecording, false);
    Settings::setSpeechProfile(SpeechProfile::disfluencyAssist);
    // Opens the same file again without a sync() before it; the changes made just above must still
    // be found.
    UserDefaults::useFile(path_);
    EXPECT_EQ(Settings::transcriptionModel(), TranscriptionModelID::whisperSmallEnglish);
    // 0x40000 and 0x80000 together make 0xC0000, that is control and option.
    EXPECT_EQ(Settings::dictationShortcut(), (DictationShortcut{2, 0xC0000}));
    EXPECT_FALSE(Settings::silenceSystemAudioWhileRecording());
    EXPECT_EQ(Settings::speechProfile(), SpeechProfile::disfluencyAssist);
}

TEST_F(SettingsTest, UndecodableShortcutReadsAsDefault) {
    // One lacks the modifiers, one is not JSON, and one has a key code above 65535, which cut to
    // 16 bits would turn into key 4464. In each case the whole shortcut falls back, not just the
    // bad part.
    for (const QByteArray& data : {QByteArray("{\"keyCode\":2}"), QByteArray("not json"),
                                   QByteArray("{\"keyCode\":70000,\"modifiersRawValue\":0}")}) {
        set(SettingsKey::dictationShortcut, data);
        EXPECT_EQ(Settings::dictationShortcut(), DictationShortcut::defaultShortcut()) << data.constData();
    }
    set(SettingsKey::dictationShortcut, QStringLiteral("a string, not data"));
    EXPECT_EQ(Settings::dictationShortcut(), DictationShortcut::defaultShortcut());
}

TEST_F(SettingsTest, InstructionSentencesUseTheShortcutName) {
    // The default shortcut, key 61, whose display name "Right Alt" goes into each sentence.
    const DictationShortcut shortcut;
    EXPECT_EQ(configuredInstruction(ActivationMode::hold, shortcut),
              QStringLiteral("Hold Right Alt to dictate; release to stop and insert."));
    EXPECT_EQ(configuredInstruction(ActivationMode::toggle, shortcut),
              QStringLiteral("Press Right Alt to start; press it again to stop and insert."));
    EXPECT_EQ(shortcutTestInstruction(ActivationMode::hold, shortcut),
              QStringLiteral("Hold Right Alt briefly, then release."));
    EXPECT_EQ(shortcutTestInstruction(ActivationMode::toggle, shortcut), QStringLiteral("Press Right Alt once."));
}

// The settings that keep personal traces, as the pipeline, the learning and the stores read them.
std::vector<bool> personalTraces() {
    // The order counts, because the tests compare the whole vector: history, learning, vocabulary,
    // usage statistics.
    return {Settings::saveTranscriptionHistory(), Settings::learnFromCorrections(), Settings::useContextVocabulary(),
            Settings::footprintsEnabled()};
}

TEST_F(SettingsTest, AnUnreadableFileIsLeftAloneAndKeepsNothingPersonal) {
    // Both values differ from the defaults. If any of this were taken from the damaged file,
    // footprintsEnabled=true would show up among the personal traces.
    const QByteArray userFile = "[General]\nsaveTranscriptionHistory=false\nfootprintsEnabled=true\n";
    enum class Stand { file, folder, pipe, endlessDevice };
    struct Case {
        const char* name;
        Stand stand;
        QByteArray content;
    };
    // The garbage is given with its length of 16 because it starts with a zero byte, at which a
    // plain C string would end. In the second row a missing bracket alone makes the file
    // unreadable, although the lines below it look sound.
    const Case cases[] = {
        {"binary garbage", Stand::file, QByteArray("\x00\x01\xff\xfe garbage \x00 \n", 16) + userFile},
        {"damaged section", Stand::file, "[General\nsaveTranscriptionHistory=false\nactivationMode=toggle\n"},
        {"a folder", Stand::folder, {}},
        // Read as a file, a pipe blocks for ever and a device never ends.
        {"a pipe", Stand::pipe, {}},
        {"a link to an endless device", Stand::endlessDevice, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path is called Tavo.conf in each case; what stands there is made by the switch
        // below, before the store opens it.
        const QString path = test::makeScratchDir(QStringLiteral("unreadable")) + QStringLiteral("/Tavo.conf");
        switch (c.stand) {
        case Stand::folder: ASSERT_TRUE(QDir().mkpath(path)); break;
        case Stand::pipe: ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); break;
        case Stand::endlessDevice: ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)); break;
        case Stand::file: {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
            file.close();
        }
        }
        UserDefaults::useFile(path);
        // Nothing further makes sense if the store took the file for a good one, so the test stops
        // here.
        ASSERT_TRUE(UserDefaults::standard().isUnreadable());
        // The message must name the path, so that the user can find the file it speaks of.
        EXPECT_TRUE(UserDefaults::standard().unreadableMessage().value_or(QString()).contains(path));
        // History, learning, vocabulary and usage statistics stay off, whatever the defaults say
        // and whatever is switched on in this run.
        EXPECT_EQ(personalTraces(), std::vector<bool>(4, false));
        set(SettingsKey::saveTranscriptionHistory, true);
        // Switching history on is not refused with an error, but the value read stays off for as
        // long as the file cannot be read.
        EXPECT_EQ(personalTraces(), std::vector<bool>(4, false));
        // Everything else reads its default, and a change holds for this run only.
        EXPECT_TRUE(Settings::silenceSystemAudioWhileRecording());
        // The damaged file says toggle, so hold shows that not even its readable lines are used.
        EXPECT_EQ(Settings::activationMode(), ActivationMode::hold);
        set(SettingsKey::activationMode, QStringLiteral("toggle"));
        Settings::setSpeechProfile(SpeechProfile::verbatim);
        EXPECT_EQ(Settings::activationMode(), ActivationMode::toggle);
        // Asks for a save on purpose: the checks below must find the user's file as it was even
        // after this.
        UserDefaults::standard().sync();
        UserDefaults::useFile(path_); // the unreadable one is let go

        // What stood at the path must still be there: the folder, the pipe, the link with its
        // target, or the file with the same bytes. The store may not replace it with a new
        // settings file.
        switch (c.stand) {
        case Stand::folder: EXPECT_TRUE(QFileInfo(path).isDir()); break;
        case Stand::pipe: EXPECT_FALSE(QFileInfo(path).isFile()); break;
        case Stand::endlessDevice: EXPECT_EQ(QFileInfo(path).symLinkTarget(), QStringLiteral("/dev/zero")); break;
        case Stand::file: {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), c.content);
        }
        }
    }
}

// The private applications and the privacy switches live in this file.
TEST_F(SettingsTest, TheFileIsWrittenPrivateInAPrivateFolder) {
    // Neither config nor Tavo exists yet, so in the first case the store has to create the folders
    // itself.
    const QString folder = test::makeScratchDir(QStringLiteral("private")) + QStringLiteral("/config/Tavo");
    struct Case {
        const char* name;
        bool existsOpen; // left 0644 in a 0755 folder by an earlier version
    };
    // Both cases use the same folder. The first leaves it private, and the second opens it to
    // others again before it puts its file there.
    for (const Case c : {Case{"a new file", false}, Case{"a file open to others", true}}) {
        SCOPED_TRACE(c.name);
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(c.name) + QStringLiteral(".conf");
        if (c.existsOpen) {
            ASSERT_TRUE(QDir().mkpath(folder));
            // Together these bits are 0755, and the ones for the file below are 0644.
            ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                          QFile::ExeOther));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("[General]\nsoundStyle=off\n");
            file.close();
            ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                        QFile::ReadOther));
        }
        // A store of its own on this path; the shared one stays on the fixture's file.
        UserDefaults defaults(path);
        defaults.set(SettingsKey::privateBundleIdentifiers, QStringList{QStringLiteral("org.keepassxc.KeePassXC")});
        defaults.sync();
        // Qt also reports what the current user may do, in the User bits, which repeat the owner's
        // rights here. They are masked out, so the comparison is with 0600, and with 0700 for the
        // folder below.
        EXPECT_EQ(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                  QFile::ReadOwner | QFile::WriteOwner);
        EXPECT_EQ(QFileInfo(folder).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A second store on the path reads the list back, so tightening the permissions did not
        // cost the content.
        EXPECT_EQ(UserDefaults(path).stringArray(SettingsKey::privateBundleIdentifiers),
                  QStringList{QStringLiteral("org.keepassxc.KeePassXC")});
    }
}

// Unticking a privacy switch on a disk that takes nothing: the user hears of it, and this run
// keeps the switch off rather than falling back to what the file still says.
TEST_F(SettingsTest, AChangeThatCannotBeSavedIsToldAndHeldForTheRun) {
    enum class Trouble { readOnly, full };
    for (const Trouble trouble : {Trouble::readOnly, Trouble::full}) {
        SCOPED_TRACE(trouble == Trouble::full ? "full disk" : "read-only folder");
        test::SmallDisk disk;
        // Setting up a small disk may not be possible on each machine; the test is then skipped
        // with the reason and not failed.
        if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
        const QString path = disk.path() + QStringLiteral("/Tavo.conf");
        UserDefaults::useFile(path);
        set(SettingsKey::saveTranscriptionHistory, true);
        UserDefaults::standard().sync();
        // The file must hold true before the disk stops taking changes; otherwise the later
        // reading of false would prove nothing.
        ASSERT_TRUE(UserDefaults(path).boolValue(SettingsKey::saveTranscriptionHistory));
        if (trouble == Trouble::full)
            disk.fill();
        else
            ASSERT_TRUE(disk.makeReadOnly());
        QStringList notices;
        // Collects the notices from here on, so a failure to save has to come from the changes
        // that follow.
        const test::UserNotices heard(notices);
        set(SettingsKey::saveTranscriptionHistory, false);
        // The save fails on the queue and the notice comes back later, so the test has to wait for
        // it.
        ASSERT_TRUE(test::waitUntil([&] { return !notices.isEmpty(); }));
        EXPECT_TRUE(notices.first().startsWith(QStringLiteral("Tavo could not save its settings to ") + path))
            << notices.first().toStdString();
        // The file still says true at this point; the value set in this run wins over it.
        EXPECT_FALSE(Settings::saveTranscriptionHistory());
        // What the file still says (read as bytes: this process's QSettings share their unsaved changes).
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("saveTranscriptionHistory=true"));
        // Further changes are held too, and told once.
        Settings::setSoundStyle(DictationSoundStyle::off);
        EXPECT_EQ(Settings::soundStyle(), DictationSoundStyle::off);
        EXPECT_FALSE(Settings::saveTranscriptionHistory());
        UserDefaults::standard().remove(SettingsKey::soundStyle);
        // A removal is held as well: the sound reads its default again, although this change was
        // not saved either.
        EXPECT_EQ(Settings::soundStyle(), DictationSoundStyle::subtle);
        UserDefaults::standard().sync();
        // Three changes have failed by now. After sync() any further notice would be waiting for
        // the main thread, so it is let in before the count.
        QCoreApplication::processEvents();
        EXPECT_EQ(notices.size(), 1) << notices.join(QLatin1Char('\n')).toStdString();
        // The shared store has to leave the file before the small disk goes at the end of this
        // round.
        UserDefaults::useFile(path_);
    }
}

// A disk that takes its time to sync a file (a USB stick, a network home) never holds the window:
// the settings file is written and synced on its own queue, in the order of the changes.
TEST_F(SettingsTest, ChangesAreSyncedOffTheMainThreadInTheirOrder) {
    {
        // Forgets the syncs of earlier tests, under the lock because a queue may still be adding
        // to the list.
        std::lock_guard lock(diskSyncs().mutex);
        diskSyncs().made.clear();
    }
    // The last round is i = 19: 19 % 2 is 1, which stores false, and 19 % 3 is 1, which stores
    // off. Those are the values expected in the file below, and an older change saved after them
    // would show.
    for (int i = 0; i < 20; ++i) {
        Settings::setBool(SettingsKey::saveTranscriptionHistory, i % 2 == 0);
        Settings::setSoundStyle(i % 3 == 0 ? DictationSoundStyle::classic : DictationSoundStyle::off);
    }
    Settings::setMicrophoneDeviceUID(QStringLiteral("desk"));
    // Passing nullopt removes the key, so the file must not contain it although a value was set
    // just before.
    Settings::setMicrophoneDeviceUID(std::nullopt);
    // Waits for the queue, so that the file and the list of syncs are complete when they are
    // looked at.
    UserDefaults::standard().sync();
    // The last change of each key is what the file holds.
    const UserDefaults file(path_);
    EXPECT_FALSE(file.boolValue(SettingsKey::saveTranscriptionHistory));
    EXPECT_EQ(file.string(SettingsKey::soundStyle), QStringLiteral("off"));
    EXPECT_FALSE(file.contains(SettingsKey::microphoneDeviceUID));
    int settingsSyncs = 0;
    std::lock_guard lock(diskSyncs().mutex);
    for (const auto& [path, onMainThread] : diskSyncs().made) {
        // Other files may be synced in the meantime, and their threads are no concern of this
        // test.
        if (!isSettingsFile(path)) continue;
        ++settingsSyncs;
        EXPECT_FALSE(onMainThread) << path.toStdString();
    }
    // The number is left open, since several changes may be saved in one go. At least one is
    // needed, or the loop above would have checked nothing.
    EXPECT_GE(settingsSyncs, 1);
}

// The history switch unticked while the disk is still busy with the file: every reader, on any
// thread (the pipeline, the stores' queues), follows the switch at once.
TEST_F(SettingsTest, EveryThreadReadsAChangeWhileItsFileIsStillBeingSaved) {
    // Puts the opposite value into the file first, and waits for it, so that the stall armed below
    // does not catch this save.
    Settings::setBool(SettingsKey::saveTranscriptionHistory, true);
    UserDefaults::standard().sync();
    DiskSyncs& syncs = diskSyncs();
    {
        std::lock_guard lock(syncs.mutex);
        syncs.stallSettings = true;
        syncs.stalled = false;
        syncs.letGo = false;
    }
    // Read on another thread while the file's sync waits; let the disk go afterwards (or once a
    // reader has waited far longer than any read may).
    std::atomic<int> readElsewhere = -1;
    // Needs no lock of its own: the helper thread writes it, and it is read after that thread has
    // been joined.
    bool answeredWhileStalled = false;
    std::thread disk([&] {
        std::unique_lock lock(syncs.mutex);
        // Waits until the sync really hangs, so that the reading falls into the time when the file
        // is not saved yet.
        if (syncs.changed.wait_for(lock, std::chrono::seconds(60), [&] { return syncs.stalled; })) {
            lock.unlock();
            std::thread reader([&] {
                // The value -1 stands for no answer yet, so 0 and 1 both tell that the reader came
                // through.
                readElsewhere = Settings::saveTranscriptionHistory() ? 1 : 0;
                // The lock is taken before the signal so that it cannot fall between the other
                // thread's look at readElsewhere and the start of its wait, where it would be
                // lost.
                std::lock_guard readerLock(syncs.mutex);
                syncs.changed.notify_all();
            });
            lock.lock();
            // False here means that ten seconds passed without an answer, that is, the reader was
            // held up by the save.
            answeredWhileStalled =
                syncs.changed.wait_for(lock, std::chrono::seconds(10), [&] { return readElsewhere >= 0; });
            // Done whether or not the reader answered. If it hangs on the save, this frees it too,
            // so the test ends with a failed check and does not hang.
            syncs.letGo = true;
            syncs.changed.notify_all();
            // Must come before the join: the reader needs the mutex to send its signal and could
            // not finish while this thread held it.
            lock.unlock();
            reader.join();
            return;
        }
        // No sync came within the minute. The request is withdrawn, or a sync in a later test
        // would stall with nobody left to let it go.
        syncs.stallSettings = false;
    });
    // Starts the save that stalls. The helper thread is already waiting for it and takes over from
    // here.
    Settings::setBool(SettingsKey::saveTranscriptionHistory, false);
    const bool onMainThread = Settings::saveTranscriptionHistory();
    disk.join();
    EXPECT_FALSE(onMainThread);
    EXPECT_TRUE(answeredWhileStalled);
    EXPECT_EQ(readElsewhere.load(), 0);
    // With the disk let go, the held save must still reach the file.
    UserDefaults::standard().sync();
    EXPECT_FALSE(UserDefaults(path_).boolValue(SettingsKey::saveTranscriptionHistory));
}

TEST_F(SettingsTest, AFileThatCanBeReadAgainIsUsedAgain) {
    const QString path = test::makeScratchDir(QStringLiteral("repaired")) + QStringLiteral("/Tavo.conf");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General\nsaveTranscriptionHistory=false\n");
    }
    UserDefaults::useFile(path);
    ASSERT_TRUE(UserDefaults::standard().isUnreadable());
    set(SettingsKey::activationMode, QStringLiteral("toggle")); // kept for this run only
    {
        QFile file(path);
        // Mends the file in place, as a user with an editor would; useFile() is not called again.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[General]\nsaveTranscriptionHistory=false\nsoundStyle=off\n");
    }
    // Asking is enough for the store to notice that the file has changed and can be read.
    EXPECT_FALSE(UserDefaults::standard().isUnreadable());
    EXPECT_FALSE(UserDefaults::standard().unreadableMessage().has_value());
    // History is off because the file says so. Learning and vocabulary are back at their default
    // of on, and usage statistics at their default of off.
    EXPECT_EQ(personalTraces(), (std::vector<bool>{false, true, true, false}));
    EXPECT_EQ(Settings::soundStyle(), DictationSoundStyle::off);
    // The toggle set while the file was unreadable is dropped: the mended file does not name a
    // mode, so the default holds.
    EXPECT_EQ(Settings::activationMode(), ActivationMode::hold);
    // And it is written to again.
    Settings::setSoundStyle(DictationSoundStyle::classic);
    UserDefaults::standard().sync();
    // Read through a second store, so the value comes from this path and not from the shared
    // store's memory of the run.
    EXPECT_EQ(UserDefaults(path).string(SettingsKey::soundStyle), QStringLiteral("classic"));
}

TEST(TavoErrorTest, DescriptionIsTheMessage) {
    const TavoError error(QStringLiteral("No audio input device available."));
    EXPECT_EQ(error.errorDescription(), QStringLiteral("No audio input device available."));
    // what() gives the same message as a C string, for code that catches the error as a standard
    // exception.
    EXPECT_STREQ(error.what(), "No audio input device available.");
}

} // namespace
