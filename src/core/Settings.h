#pragma once

#include "core/DictationShortcut.h"
#include "core/SettingTypes.h"
#include "core/SpeechProfile.h"
#include "core/TranscriptionModel.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tavo {

class SerialQueue;

// The user defaults: one key-value file per user, safe to use from any thread. The values read
// here are as stored; what an absent key means is in the settings table (Settings::table()).
//
// Every value is served from memory: a change is what every reader sees at once, on every thread,
// and is written to the file on a queue of its own ("tavo.settings"), in order, synced before it
// replaces the file, so no thread waits for the disk to read or change a setting.
//
// A file that is there but cannot be read (damaged, not a file) is never written over: until
// it can be read again, every key reads as absent, changes are kept for this run only, and the
// settings that keep personal traces read as off (see Settings::boolValue). A change the file
// cannot take (a read-only folder, a full disk) is kept for this run, tried again with the next
// change, and told to the user once. The file is written 0600 in a 0700 folder.
class UserDefaults {
public:
    // The shared instance, on the desktop's configuration folder ("Tavo/Tavo.conf").
    static UserDefaults& standard();
    // Points the shared instance at another file (tests and isolated self-tests).
    static void useFile(const QString& path);
    // The shared instance posts "TavoSettingsDidChange" on the main thread once for every write
    // that changes a stored value; writing what is already stored posts nothing.

    explicit UserDefaults(const QString& path);
    UserDefaults();
    // Waits for the changes still being written.
    ~UserDefaults();

    bool contains(const QString& key) const;
    QVariant object(const QString& key) const;
    void set(const QString& key, const QVariant& value);
    void remove(const QString& key);
    // Blocks until every change made so far was written, or found unsaveable (it is then held for
    // the run): for the end of the process and for tests, never for the window's thread at work.
    void sync();
    QString fileName() const;

    // The file is there but could not be read; looked at again whenever the file changes.
    bool isUnreadable() const;
    // What to tell the user while the file cannot be read.
    std::optional<QString> unreadableMessage() const;

    // Typed reads with the platform's conversions.
    bool boolValue(const QString& key) const;     // false when absent
    double doubleValue(const QString& key) const; // 0 when absent or not a number
    QString string(const QString& key) const;     // empty when absent
    QByteArray data(const QString& key) const;
    QStringList stringArray(const QString& key) const;

    // The Boolean reading of a stored value: numbers are true when non-zero; text is true when it
    // reads "true", "yes" or "on" (any case) or a non-zero number; everything else is false.
    static bool toBool(const QVariant& value);

private:
    // The file as last looked at: a change of any of these means another look.
    struct FileState {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        friend bool operator==(const FileState&, const FileState&) = default;
    };
    // A change not yet in the file (an invalid value removes the key), numbered in the order made.
    struct Unsaved {
        QVariant value;
        std::uint64_t number = 0;
    };
    static FileState stateOf(const QString& path);
    // With mutex_ held. Reads look at an unreadable file again, so these change under const.
    void open() const;
    void reopenIfFixed() const;
    // With mutex_ held and the file readable: holds one change and asks the queue to write it.
    void hold(const QString& key, const QVariant& value);
    void writeLater();
    // On the queue: writes every change held so far with the file's other keys.
    void writeHeldChanges();
    // On the queue, once, before the first write: the folder 0700 and the file 0600.
    void makePrivate();

    mutable std::mutex mutex_;
    QString path_;
    mutable std::optional<QVariantMap> stored_;    // the file's keys as last read or written; none while unreadable
    mutable FileState unreadableState_;            // the unreadable file, as found
    mutable QVariantMap unsaved_;                  // changes of this run while the file cannot be read
    mutable QMap<QString, Unsaved> unsavedWrites_; // changes the file does not hold yet
    std::uint64_t changesMade_ = 0;
    bool failureTold_ = false;
    bool madePrivate_ = false;            // the queue's own
    bool announcesChanges_ = false;       // the shared instance, which pages observe
    std::unique_ptr<SerialQueue> writes_; // made on the first change; goes first
};

namespace SettingsKey {
inline const QString transcriptionModel = QStringLiteral("transcriptionModel");
inline const QString activationMode = QStringLiteral("activationMode");
inline const QString dictationShortcut = QStringLiteral("dictationShortcut");
inline const QString listeningDisplayMode = QStringLiteral("listeningDisplayMode");
inline const QString listeningDisplayPosition = QStringLiteral("listeningDisplayPosition");
inline const QString soundStyle = QStringLiteral("soundStyle");
inline const QString speechProfile = QStringLiteral("speechProfile");
inline const QString appearanceMode = QStringLiteral("appearanceMode");
inline const QString silenceSystemAudioWhileRecording = QStringLiteral("silenceSystemAudioWhileRecording");
inline const QString saveTranscriptionHistory = QStringLiteral("saveTranscriptionHistory");
inline const QString enableZeroWaitChaining = QStringLiteral("enableZeroWaitChaining");
inline const QString enableVoiceContinuations = QStringLiteral("enableVoiceContinuations");
inline const QString learnFromCorrections = QStringLiteral("learnFromCorrections");
inline const QString useContextVocabulary = QStringLiteral("useContextVocabulary");
inline const QString enableConfidenceVerification = QStringLiteral("enableConfidenceVerification");
inline const QString saveMeetingAudio = QStringLiteral("saveMeetingAudio");
inline const QString footprintsEnabled = QStringLiteral("footprintsEnabled");
inline const QString checkupShortcutVerified = QStringLiteral("checkupShortcutVerified");
inline const QString checkupFirstDictationCompleted = QStringLiteral("checkupFirstDictationCompleted");
inline const QString continuationWindow = QStringLiteral("continuationWindow");
inline const QString language = QStringLiteral("language");
inline const QString model = QStringLiteral("model");
inline const QString microphoneDeviceUID = QStringLiteral("microphoneDeviceUID");
inline const QString privateBundleIdentifiers = QStringLiteral("privateBundleIdentifiers");
inline const QString lastSeenWhatsNewVersion = QStringLiteral("lastSeenWhatsNewVersion");
// The user has answered the question whether Tavo may switch the desktop's accessibility on.
inline const QString accessibilityRequestAnswered = QStringLiteral("accessibilityRequestAnswered");
inline const QString showLiveTranscription = QStringLiteral("showLiveTranscription");
inline const QString showHUDNearCaret = QStringLiteral("showHUDNearCaret");
inline const QString automaticallyChecksForUpdates = QStringLiteral("SUEnableAutomaticChecks");
inline const QString automaticallyDownloadsUpdates = QStringLiteral("SUAutomaticallyUpdate");
inline const QString lastUpdateCheckTime = QStringLiteral("SULastCheckTime");
inline const QString workbenchFrame = QStringLiteral("TavoGuidedWorkbenchAdaptiveV4");
} // namespace SettingsKey

// What a stored value is read as.
enum class SettingType { boolean, number, text, textList, data, dateTime, choice };

// One setting: its key, how its value is read, and what an absent key reads as (an invalid
// default: the setting stays absent until something is chosen).
struct SettingDefinition {
    QString key;
    SettingType type = SettingType::boolean;
    QVariant defaultValue;
    // The user may have switched it off in a file that cannot be read: it reads as off until the
    // file can be read, so nothing personal is kept meanwhile.
    bool offWhileUnreadable = false;
};

// Typed accessors over the user defaults. Every call reads or writes at once; no state is kept.
namespace Settings {

// Every setting Tavo keeps, each once.
const std::vector<SettingDefinition>& table();
// The row of `key`; a key missing from the table is a programming error and aborts.
const SettingDefinition& definition(const QString& key);

TranscriptionModelID transcriptionModel();
void setTranscriptionModel(TranscriptionModelID);
ActivationMode activationMode();
void setActivationMode(ActivationMode);
DictationShortcut dictationShortcut();
void setDictationShortcut(const DictationShortcut&);
ListeningDisplayMode listeningDisplayMode();
void setListeningDisplayMode(ListeningDisplayMode);
ListeningDisplayPosition listeningDisplayPosition();
void setListeningDisplayPosition(ListeningDisplayPosition);
DictationSoundStyle soundStyle();
void setSoundStyle(DictationSoundStyle);
SpeechProfile speechProfile();
void setSpeechProfile(SpeechProfile);
AppAppearanceMode appearanceMode();
void setAppearanceMode(AppAppearanceMode);

bool silenceSystemAudioWhileRecording();
bool saveTranscriptionHistory();
bool enableZeroWaitChaining();
bool enableVoiceContinuations();
bool learnFromCorrections();
bool useContextVocabulary();
bool enableConfidenceVerification();
bool saveMeetingAudio();
bool footprintsEnabled();
bool checkupShortcutVerified();
bool checkupFirstDictationCompleted();
bool accessibilityRequestAnswered();
bool automaticallyChecksForUpdates();
bool automaticallyDownloadsUpdates();
void setBool(const QString& key, bool value);

// Seconds: not above 0 → 4; up to 1 → 1; above 12 → 12; otherwise as stored.
double continuationWindow();
QString language(); // "en" when absent
std::optional<QString> model();
std::optional<QString> microphoneDeviceUID();
void setMicrophoneDeviceUID(const std::optional<QString>&);

// The Boolean reading of a boolean row: only an absent key gives the table's default.
bool boolValue(const QString& key);

} // namespace Settings
} // namespace tavo
