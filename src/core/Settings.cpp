#include "core/Settings.h"

#include "core/Log.h"
#include "core/MainThread.h"
#include "core/NotificationCenter.h"
#include "core/PlainFile.h"
#include "core/PrivateFiles.h"
#include "core/ProcessEnd.h"
#include "core/SerialQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tavo {
namespace {

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<UserDefaults>& sharedInstance() {
    static std::unique_ptr<UserDefaults> instance;
    // The application ends without destructors: the standard defaults sync then, as they would
    // when destroyed.
    static const bool syncedAtEnd = (ProcessEnd::finishAtProcessEnd([] {
                                         std::lock_guard lock(sharedMutex());
                                         if (instance) instance->sync();
                                     }),
                                     true);
    (void)syncedAtEnd;
    return instance;
}

// The shared instance's last changes reach the file while the application object goes: the queue
// writes with Qt's settings classes, which are gone by the time the process's statics are.
void writeSharedChangesBeforeQtGoes() {
    std::lock_guard lock(sharedMutex());
    if (sharedInstance()) sharedInstance()->sync();
}

// With sharedMutex() held.
void makeShared(const QString* path) {
    static std::once_flag registered;
    std::call_once(registered, [] { qAddPostRoutine(writeSharedChangesBeforeQtGoes); });
    sharedInstance() = path ? std::make_unique<UserDefaults>(*path) : std::make_unique<UserDefaults>();
}

// Whether writing `next` over `stored` leaves the file as it was. A value read back from the
// file is text ("true", "4") where the value written was a Boolean or a number.
bool sameStoredValue(const QVariant& stored, const QVariant& next) {
    if (stored.isValid() != next.isValid()) return false;
    if (stored == next) return true;
    const auto scalar = [](const QVariant& value) {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::QString: return true;
        default: return false;
        }
    };
    return scalar(stored) && scalar(next) && stored.toString() == next.toString();
}

// A settings file is a few kilobytes: anything that is not a regular file of a sensible size (a
// pipe would block QSettings for ever, a device would be read without end) cannot be it.
constexpr qint64 maximumSettingsSize = qint64(4) << 20;

// A link that leads nowhere is no file yet, and is written through like a missing one.
bool isPlainSettingsFile(const QString& path) {
    const auto refusal = PlainFile::look(path, maximumSettingsSize);
    return !refusal || refusal->kind == FileRefusal::Kind::danglingLink;
}

// Why the folder of `path` takes no file, as well as can be told after the fact.
QString whyNotWritable(const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::access(folder.constData(), W_OK) != 0) return QString::fromLocal8Bit(std::strerror(errno));
    struct statvfs disk {};
    if (::statvfs(folder.constData(), &disk) == 0 && disk.f_bavail == 0)
        return QString::fromLocal8Bit(std::strerror(ENOSPC));
    return QStringLiteral("the file could not be written");
}

void postNotice(const QString& text) {
    if (isMainThread())
        NotificationCenter::shared().postUserNotice(text);
    else
        postToMain(&NotificationCenter::shared(), [text] { NotificationCenter::shared().postUserNotice(text); });
}

void announceChange() {
    if (isMainThread())
        NotificationCenter::shared().post(Notification::settingsDidChange);
    else
        postToMain(&NotificationCenter::shared(),
                   [] { NotificationCenter::shared().post(Notification::settingsDidChange); });
}

} // namespace

UserDefaults& UserDefaults::standard() {
    std::lock_guard lock(sharedMutex());
    auto& instance = sharedInstance();
    if (!instance) {
        makeShared(nullptr);
        instance->announcesChanges_ = true;
    }
    return *instance;
}

void UserDefaults::useFile(const QString& path) {
    std::lock_guard lock(sharedMutex());
    // The file is read only once the old instance's last changes are in it.
    sharedInstance().reset();
    makeShared(&path);
    sharedInstance()->announcesChanges_ = true;
}

UserDefaults::UserDefaults(const QString& path) : path_(path) { open(); }

UserDefaults::UserDefaults()
    : UserDefaults(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   QStringLiteral("/Tavo/Tavo.conf")) {}

UserDefaults::~UserDefaults() { sync(); }

UserDefaults::FileState UserDefaults::stateOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return {};
    return {true, info.size(), info.lastModified()};
}

void UserDefaults::open() const {
    unsaved_.clear();
    unsavedWrites_.clear();
    const FileState state = stateOf(path_);
    if (!isPlainSettingsFile(path_)) {
        stored_.reset();
        unreadableState_ = state;
        return;
    }
    // QSettings would write back only what it managed to parse, so a damaged file would lose
    // everything else at the first change: such a file is left alone. Its sections are parsed
    // only when first read, so everything is read once here to learn whether it can be.
    const QSettings file(path_, QSettings::IniFormat);
    const QStringList keys = file.allKeys();
    if (state.exists && file.status() != QSettings::NoError) {
        stored_.reset();
        unreadableState_ = state;
        return;
    }
    QVariantMap values;
    for (const QString& key : keys)
        values.insert(key, file.value(key));
    stored_ = std::move(values);
}

void UserDefaults::reopenIfFixed() const {
    if (stored_ || stateOf(path_) == unreadableState_) return;
    open();
}

bool UserDefaults::contains(const QString& key) const {
    std::lock_guard lock(mutex_);
    reopenIfFixed();
    if (!stored_) return unsaved_.contains(key);
    if (const auto held = unsavedWrites_.constFind(key); held != unsavedWrites_.cend()) return held->value.isValid();
    return stored_->contains(key);
}

QVariant UserDefaults::object(const QString& key) const {
    std::lock_guard lock(mutex_);
    reopenIfFixed();
    if (!stored_) return unsaved_.value(key);
    if (const auto held = unsavedWrites_.constFind(key); held != unsavedWrites_.cend()) return held->value;
    return stored_->value(key);
}

void UserDefaults::set(const QString& key, const QVariant& value) {
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        reopenIfFixed();
        if (!stored_) {
            changed = !sameStoredValue(unsaved_.value(key), value);
            unsaved_.insert(key, value);
        } else {
            const auto held = unsavedWrites_.constFind(key);
            const QVariant current = held != unsavedWrites_.cend() ? held->value : stored_->value(key);
            changed = !sameStoredValue(current, value);
            hold(key, value);
        }
    }
    // Observers read the settings again, so they hear of it only once the lock is released.
    if (changed && announcesChanges_) announceChange();
}

void UserDefaults::remove(const QString& key) {
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        reopenIfFixed();
        if (!stored_) {
            changed = unsaved_.remove(key) > 0;
        } else {
            const auto held = unsavedWrites_.constFind(key);
            changed = held != unsavedWrites_.cend() ? held->value.isValid() : stored_->contains(key);
            hold(key, QVariant());
        }
    }
    if (changed && announcesChanges_) announceChange();
}

void UserDefaults::sync() {
    SerialQueue* writes = nullptr;
    {
        std::lock_guard lock(mutex_);
        writes = writes_.get();
    }
    // Made once and kept until this goes, so it can be waited for without the lock.
    if (writes) writes->sync();
}

void UserDefaults::hold(const QString& key, const QVariant& value) {
    // Changes that could not be saved earlier go with this one.
    unsavedWrites_.insert(key, Unsaved{value, ++changesMade_});
    writeLater();
}

void UserDefaults::writeLater() {
    if (!writes_)
        writes_ = std::make_unique<SerialQueue>(QStringLiteral("tavo.settings"), SerialQueue::Priority::utility);
    writes_->async([this] { writeHeldChanges(); });
}

void UserDefaults::writeHeldChanges() {
    // Shares its data with unsavedWrites_, which the main thread changes in place once this copy
    // is gone; Qt's check for that does not order our reads before it, the lock does: every read
    // of the copy comes before this task takes the lock again.
    QMap<QString, Unsaved> changes;
    {
        std::lock_guard lock(mutex_);
        // An earlier write took these already.
        if (!stored_ || unsavedWrites_.isEmpty()) return;
        changes = unsavedWrites_;
    }
    if (!madePrivate_) makePrivate();
    std::optional<QVariantMap> written;
    {
        QSettings file(path_, QSettings::IniFormat);
        // A file that no longer reads whole is not written over (see open()).
        if (isPlainSettingsFile(path_)) {
            file.allKeys();
            if (file.status() == QSettings::NoError) {
                for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
                    if (change->value.isValid())
                        file.setValue(change.key(), change->value);
                    else
                        file.remove(change.key());
                }
                file.sync();
            }
        }
        if (file.status() == QSettings::NoError && isPlainSettingsFile(path_)) {
            // QSaveFile keeps the mode of the file it replaces, but a file made by an earlier version
            // or by hand may be open to others: it holds the private applications.
            (void)::chmod(QFile::encodeName(path_).constData(), S_IRUSR | S_IWUSR);
            QVariantMap values;
            for (const QString& key : file.allKeys())
                values.insert(key, file.value(key));
            written = std::move(values);
        }
    }
    bool tell = false;
    {
        std::lock_guard lock(mutex_);
        if (!stored_) return;
        if (written) {
            // What changed again meanwhile stays held for the next write, which is queued already.
            for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
                const auto held = unsavedWrites_.constFind(change.key());
                if (held != unsavedWrites_.cend() && held->number == change->number)
                    unsavedWrites_.remove(change.key());
            }
            stored_ = std::move(written);
            failureTold_ = false;
        } else if (!failureTold_) {
            // This run goes on with what the user chose, which never turns a switch back on behind
            // their back.
            failureTold_ = true;
            tell = true;
        }
    }
    if (!tell) return;
    const QString message =
        QStringLiteral("Tavo could not save its settings to %1 (%2). Your changes last until Tavo quits; settings you "
                       "turned off for privacy, such as the transcription history, will be on again at the next start "
                       "unless the file can be saved.")
            .arg(QDir::toNativeSeparators(path_), whyNotWritable(path_));
    Log::error(QStringLiteral("Settings"), message);
    postNotice(message);
}

void UserDefaults::makePrivate() {
    madePrivate_ = true;
    const QString folder = QFileInfo(path_).absolutePath();
    if (!PrivateFiles::makeFolder(folder)) return;
    const QByteArray native = QFile::encodeName(path_);
    // Made 0600 before QSettings writes into it, so it is never open to others for a moment.
    const int descriptor = ::open(native.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (descriptor < 0) return;
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) (void)::fchmod(descriptor, S_IRUSR | S_IWUSR);
    ::close(descriptor);
}

QString UserDefaults::fileName() const { return path_; }

bool UserDefaults::isUnreadable() const {
    std::lock_guard lock(mutex_);
    reopenIfFixed();
    return !stored_;
}

std::optional<QString> UserDefaults::unreadableMessage() const {
    if (!isUnreadable()) return std::nullopt;
    return QStringLiteral("Tavo could not read its settings file %1, so it uses the standard settings for now and "
                          "leaves the file as it is. Until the file can be read, history, learning from corrections, "
                          "usage statistics and context vocabulary stay off. Repair or remove the file to bring your "
                          "settings back.")
        .arg(QDir::toNativeSeparators(path_));
}

bool UserDefaults::toBool(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return false;
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double: return value.toDouble() != 0.0;
    case QMetaType::QString: {
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("yes") || text == QLatin1String("on")) return true;
        bool ok = false;
        const double number = text.toDouble(&ok);
        return ok && number != 0.0;
    }
    default: return false;
    }
}

bool UserDefaults::boolValue(const QString& key) const { return toBool(object(key)); }

double UserDefaults::doubleValue(const QString& key) const {
    bool ok = false;
    const double value = object(key).toDouble(&ok);
    return ok ? value : 0.0;
}

QString UserDefaults::string(const QString& key) const {
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::QStringList) return {};
    return value.toString();
}

QByteArray UserDefaults::data(const QString& key) const {
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::QByteArray) return value.toByteArray();
    return {};
}

QStringList UserDefaults::stringArray(const QString& key) const {
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::QStringList) return value.toStringList();
    // A one-element list reads back from the file as a plain string.
    if (value.typeId() == QMetaType::QString) return {value.toString()};
    return {};
}

namespace Settings {
namespace {

UserDefaults& defaults() { return UserDefaults::standard(); }

const QVariant& defaultOf(const QString& key) { return definition(key).defaultValue; }

template <typename E> E readEnum(const QString& key) {
    const E fallback = *fromRawValue<E>(defaultOf(key).toString());
    if (!defaults().contains(key)) return fallback;
    return fromRawValue<E>(defaults().string(key)).value_or(fallback);
}

} // namespace

const std::vector<SettingDefinition>& table() {
    using T = SettingType;
    namespace K = SettingsKey;
    static const std::vector<SettingDefinition> rows = {
        {K::transcriptionModel, T::choice, rawValue(TranscriptionModelID::parakeetEnglish)},
        {K::activationMode, T::choice, rawValue(ActivationMode::hold)},
        {K::dictationShortcut, T::data, DictationShortcut::defaultShortcut().toJson()},
        {K::listeningDisplayMode, T::choice, rawValue(ListeningDisplayMode::fullTranscript)},
        {K::listeningDisplayPosition, T::choice, rawValue(ListeningDisplayPosition::nearTargetWindow)},
        {K::soundStyle, T::choice, rawValue(DictationSoundStyle::subtle)},
        {K::speechProfile, T::choice, rawValue(SpeechProfile::standard)},
        {K::appearanceMode, T::choice, rawValue(AppAppearanceMode::dark)},
        {K::silenceSystemAudioWhileRecording, T::boolean, true},
        {K::saveTranscriptionHistory, T::boolean, true, true},
        {K::enableZeroWaitChaining, T::boolean, true},
        {K::enableVoiceContinuations, T::boolean, true},
        {K::learnFromCorrections, T::boolean, true, true},
        {K::useContextVocabulary, T::boolean, true, true},
        {K::enableConfidenceVerification, T::boolean, false},
        {K::saveMeetingAudio, T::boolean, false},
        {K::footprintsEnabled, T::boolean, false, true},
        {K::checkupShortcutVerified, T::boolean, false},
        {K::checkupFirstDictationCompleted, T::boolean, false},
        {K::accessibilityRequestAnswered, T::boolean, false},
        {K::continuationWindow, T::number, 4.0},
        {K::language, T::text, QStringLiteral("en")},
        {K::model, T::text, {}},
        {K::microphoneDeviceUID, T::text, {}},
        {K::privateBundleIdentifiers, T::textList, QStringList{}},
        {K::lastSeenWhatsNewVersion, T::text, {}},
        // Earlier switches, read only while the listening display's choices are absent.
        {K::showLiveTranscription, T::boolean, true},
        {K::showHUDNearCaret, T::boolean, true},
        {K::automaticallyChecksForUpdates, T::boolean, true},
        {K::automaticallyDownloadsUpdates, T::boolean, true},
        {K::lastUpdateCheckTime, T::dateTime, {}},
        {K::workbenchFrame, T::data, {}},
    };
    return rows;
}

const SettingDefinition& definition(const QString& key) {
    const auto& rows = table();
    const auto row = std::ranges::find(rows, key, &SettingDefinition::key);
    if (row == rows.end()) {
        qFatal("The setting %s is not in the settings table.", qUtf8Printable(key));
        std::abort();
    }
    return *row;
}

bool boolValue(const QString& key) {
    const SettingDefinition& row = definition(key);
    if (row.offWhileUnreadable && defaults().isUnreadable()) return false;
    const QVariant value = defaults().object(key);
    if (!value.isValid()) return row.defaultValue.toBool();
    return UserDefaults::toBool(value);
}

void setBool(const QString& key, bool value) { defaults().set(key, value); }

TranscriptionModelID transcriptionModel() {
    return transcriptionModelFromRaw(defaults().string(SettingsKey::transcriptionModel))
        .value_or(*transcriptionModelFromRaw(defaultOf(SettingsKey::transcriptionModel).toString()));
}
void setTranscriptionModel(TranscriptionModelID model) {
    defaults().set(SettingsKey::transcriptionModel, rawValue(model));
}

ActivationMode activationMode() { return readEnum<ActivationMode>(SettingsKey::activationMode); }
void setActivationMode(ActivationMode mode) { defaults().set(SettingsKey::activationMode, rawValue(mode)); }

DictationShortcut dictationShortcut() {
    return DictationShortcut::fromJson(defaults().data(SettingsKey::dictationShortcut))
        .value_or(*DictationShortcut::fromJson(defaultOf(SettingsKey::dictationShortcut).toByteArray()));
}
void setDictationShortcut(const DictationShortcut& shortcut) {
    defaults().set(SettingsKey::dictationShortcut, shortcut.toJson());
}

ListeningDisplayMode listeningDisplayMode() {
    if (auto stored = fromRawValue<ListeningDisplayMode>(defaults().string(SettingsKey::listeningDisplayMode)))
        return *stored;
    const QVariant legacy = defaults().object(SettingsKey::showLiveTranscription);
    if (legacy.isValid() && !UserDefaults::toBool(legacy)) return ListeningDisplayMode::waveform;
    return *fromRawValue<ListeningDisplayMode>(defaultOf(SettingsKey::listeningDisplayMode).toString());
}
void setListeningDisplayMode(ListeningDisplayMode mode) {
    defaults().set(SettingsKey::listeningDisplayMode, rawValue(mode));
}

ListeningDisplayPosition listeningDisplayPosition() {
    if (auto stored = fromRawValue<ListeningDisplayPosition>(defaults().string(SettingsKey::listeningDisplayPosition)))
        return *stored;
    const QVariant legacy = defaults().object(SettingsKey::showHUDNearCaret);
    if (legacy.isValid() && !UserDefaults::toBool(legacy)) return ListeningDisplayPosition::bottom;
    return *fromRawValue<ListeningDisplayPosition>(defaultOf(SettingsKey::listeningDisplayPosition).toString());
}
void setListeningDisplayPosition(ListeningDisplayPosition position) {
    defaults().set(SettingsKey::listeningDisplayPosition, rawValue(position));
}

DictationSoundStyle soundStyle() { return readEnum<DictationSoundStyle>(SettingsKey::soundStyle); }
void setSoundStyle(DictationSoundStyle style) { defaults().set(SettingsKey::soundStyle, rawValue(style)); }

SpeechProfile speechProfile() {
    return speechProfileFromRaw(defaults().string(SettingsKey::speechProfile))
        .value_or(*speechProfileFromRaw(defaultOf(SettingsKey::speechProfile).toString()));
}
void setSpeechProfile(SpeechProfile profile) { defaults().set(SettingsKey::speechProfile, rawValue(profile)); }

AppAppearanceMode appearanceMode() { return readEnum<AppAppearanceMode>(SettingsKey::appearanceMode); }
void setAppearanceMode(AppAppearanceMode mode) { defaults().set(SettingsKey::appearanceMode, rawValue(mode)); }

bool silenceSystemAudioWhileRecording() { return boolValue(SettingsKey::silenceSystemAudioWhileRecording); }
bool saveTranscriptionHistory() { return boolValue(SettingsKey::saveTranscriptionHistory); }
bool enableZeroWaitChaining() { return boolValue(SettingsKey::enableZeroWaitChaining); }
bool enableVoiceContinuations() { return boolValue(SettingsKey::enableVoiceContinuations); }
bool learnFromCorrections() { return boolValue(SettingsKey::learnFromCorrections); }
bool useContextVocabulary() { return boolValue(SettingsKey::useContextVocabulary); }
bool enableConfidenceVerification() { return boolValue(SettingsKey::enableConfidenceVerification); }
bool saveMeetingAudio() { return boolValue(SettingsKey::saveMeetingAudio); }
bool footprintsEnabled() { return boolValue(SettingsKey::footprintsEnabled); }
bool checkupShortcutVerified() { return boolValue(SettingsKey::checkupShortcutVerified); }
bool checkupFirstDictationCompleted() { return boolValue(SettingsKey::checkupFirstDictationCompleted); }
bool accessibilityRequestAnswered() { return boolValue(SettingsKey::accessibilityRequestAnswered); }
bool automaticallyChecksForUpdates() { return boolValue(SettingsKey::automaticallyChecksForUpdates); }
bool automaticallyDownloadsUpdates() { return boolValue(SettingsKey::automaticallyDownloadsUpdates); }

double continuationWindow() {
    const double value = defaults().doubleValue(SettingsKey::continuationWindow);
    if (!(value > 0)) return defaultOf(SettingsKey::continuationWindow).toDouble();
    if (value <= 1) return 1.0;
    if (value > 12) return 12.0;
    return value;
}

QString language() {
    if (!defaults().contains(SettingsKey::language)) return defaultOf(SettingsKey::language).toString();
    return defaults().string(SettingsKey::language);
}

std::optional<QString> model() {
    if (!defaults().contains(SettingsKey::model)) return std::nullopt;
    return defaults().string(SettingsKey::model);
}

std::optional<QString> microphoneDeviceUID() {
    if (!defaults().contains(SettingsKey::microphoneDeviceUID)) return std::nullopt;
    return defaults().string(SettingsKey::microphoneDeviceUID);
}

void setMicrophoneDeviceUID(const std::optional<QString>& uid) {
    if (uid)
        defaults().set(SettingsKey::microphoneDeviceUID, *uid);
    else
        defaults().remove(SettingsKey::microphoneDeviceUID);
}

} // namespace Settings
} // namespace tavo
