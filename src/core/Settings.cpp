#include "core/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace tavo {
namespace {

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<UserDefaults>& sharedInstance() {
    static std::unique_ptr<UserDefaults> instance;
    return instance;
}

} // namespace

UserDefaults& UserDefaults::standard() {
    std::lock_guard lock(sharedMutex());
    auto& instance = sharedInstance();
    if (!instance) instance = std::make_unique<UserDefaults>();
    return *instance;
}

void UserDefaults::useFile(const QString& path) {
    std::lock_guard lock(sharedMutex());
    sharedInstance() = std::make_unique<UserDefaults>(path);
}

UserDefaults::UserDefaults(const QString& path) : path_(path) { open(); }

UserDefaults::UserDefaults()
    : UserDefaults(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   QStringLiteral("/Tavo/Tavo.conf")) {}

UserDefaults::~UserDefaults() {
    if (settings_) settings_->sync();
}

UserDefaults::FileState UserDefaults::stateOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return {};
    return {true, info.size(), info.lastModified()};
}

void UserDefaults::open() const {
    unsaved_.clear();
    const FileState state = stateOf(path_);
    settings_ = std::make_unique<QSettings>(path_, QSettings::IniFormat);
    // QSettings would write back only what it managed to parse, so a damaged file would lose
    // everything else at the first change: such a file is left alone. Its sections are parsed
    // only when first read, so everything is read once here to learn whether it can be.
    settings_->allKeys();
    if (state.exists && settings_->status() != QSettings::NoError) {
        settings_.reset();
        unreadableState_ = state;
    }
}

void UserDefaults::reopenIfFixed() const {
    if (settings_ || stateOf(path_) == unreadableState_) return;
    open();
}

bool UserDefaults::contains(const QString& key) const {
    std::lock_guard lock(mutex_);
    reopenIfFixed();
    return settings_ ? settings_->contains(key) : unsaved_.contains(key);
}

QVariant UserDefaults::object(const QString& key) const {
    std::lock_guard lock(mutex_);
    reopenIfFixed();
    return settings_ ? settings_->value(key) : unsaved_.value(key);
}

void UserDefaults::set(const QString& key, const QVariant& value) {
    std::lock_guard lock(mutex_);
    reopenIfFixed();
    if (!settings_) {
        unsaved_.insert(key, value);
        return;
    }
    settings_->setValue(key, value);
    settings_->sync();
}

void UserDefaults::remove(const QString& key) {
    std::lock_guard lock(mutex_);
    reopenIfFixed();
    if (!settings_) {
        unsaved_.remove(key);
        return;
    }
    settings_->remove(key);
    settings_->sync();
}

void UserDefaults::sync() {
    std::lock_guard lock(mutex_);
    reopenIfFixed();
    if (settings_) settings_->sync();
}

QString UserDefaults::fileName() const { return path_; }

bool UserDefaults::isUnreadable() const {
    std::lock_guard lock(mutex_);
    reopenIfFixed();
    return !settings_;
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

template <typename E> E readEnum(const QString& key, E fallback) {
    if (!defaults().contains(key)) return fallback;
    return fromRawValue<E>(defaults().string(key)).value_or(fallback);
}

} // namespace

bool boolValue(const QString& key, bool defaultValue) {
    // The user may have switched these off in the file that cannot be read: nothing personal is
    // kept until it can be.
    static const QStringList keepsPersonalTraces = {SettingsKey::saveTranscriptionHistory,
                                                    SettingsKey::learnFromCorrections, SettingsKey::footprintsEnabled,
                                                    SettingsKey::useContextVocabulary};
    if (keepsPersonalTraces.contains(key) && defaults().isUnreadable()) return false;
    const QVariant value = defaults().object(key);
    if (!value.isValid()) return defaultValue;
    return UserDefaults::toBool(value);
}

void setBool(const QString& key, bool value) { defaults().set(key, value); }

TranscriptionModelID transcriptionModel() {
    return transcriptionModelFromRaw(defaults().string(SettingsKey::transcriptionModel))
        .value_or(TranscriptionModelID::parakeetEnglish);
}
void setTranscriptionModel(TranscriptionModelID model) {
    defaults().set(SettingsKey::transcriptionModel, rawValue(model));
}

ActivationMode activationMode() { return readEnum(SettingsKey::activationMode, ActivationMode::hold); }
void setActivationMode(ActivationMode mode) { defaults().set(SettingsKey::activationMode, rawValue(mode)); }

DictationShortcut dictationShortcut() {
    return DictationShortcut::fromJson(defaults().data(SettingsKey::dictationShortcut))
        .value_or(DictationShortcut::defaultShortcut());
}
void setDictationShortcut(const DictationShortcut& shortcut) {
    defaults().set(SettingsKey::dictationShortcut, shortcut.toJson());
}

ListeningDisplayMode listeningDisplayMode() {
    if (auto stored = fromRawValue<ListeningDisplayMode>(defaults().string(SettingsKey::listeningDisplayMode)))
        return *stored;
    const QVariant legacy = defaults().object(SettingsKey::showLiveTranscription);
    if (legacy.isValid() && !UserDefaults::toBool(legacy)) return ListeningDisplayMode::waveform;
    return ListeningDisplayMode::fullTranscript;
}
void setListeningDisplayMode(ListeningDisplayMode mode) {
    defaults().set(SettingsKey::listeningDisplayMode, rawValue(mode));
}

ListeningDisplayPosition listeningDisplayPosition() {
    if (auto stored = fromRawValue<ListeningDisplayPosition>(defaults().string(SettingsKey::listeningDisplayPosition)))
        return *stored;
    const QVariant legacy = defaults().object(SettingsKey::showHUDNearCaret);
    if (legacy.isValid() && !UserDefaults::toBool(legacy)) return ListeningDisplayPosition::bottom;
    return ListeningDisplayPosition::nearTargetWindow;
}
void setListeningDisplayPosition(ListeningDisplayPosition position) {
    defaults().set(SettingsKey::listeningDisplayPosition, rawValue(position));
}

DictationSoundStyle soundStyle() { return readEnum(SettingsKey::soundStyle, DictationSoundStyle::subtle); }
void setSoundStyle(DictationSoundStyle style) { defaults().set(SettingsKey::soundStyle, rawValue(style)); }

SpeechProfile speechProfile() {
    return speechProfileFromRaw(defaults().string(SettingsKey::speechProfile)).value_or(SpeechProfile::standard);
}
void setSpeechProfile(SpeechProfile profile) { defaults().set(SettingsKey::speechProfile, rawValue(profile)); }

AppAppearanceMode appearanceMode() { return readEnum(SettingsKey::appearanceMode, AppAppearanceMode::dark); }
void setAppearanceMode(AppAppearanceMode mode) { defaults().set(SettingsKey::appearanceMode, rawValue(mode)); }

bool silenceSystemAudioWhileRecording() { return boolValue(SettingsKey::silenceSystemAudioWhileRecording, true); }
bool saveTranscriptionHistory() { return boolValue(SettingsKey::saveTranscriptionHistory, true); }
bool enableZeroWaitChaining() { return boolValue(SettingsKey::enableZeroWaitChaining, true); }
bool enableVoiceContinuations() { return boolValue(SettingsKey::enableVoiceContinuations, true); }
bool learnFromCorrections() { return boolValue(SettingsKey::learnFromCorrections, true); }
bool useContextVocabulary() { return boolValue(SettingsKey::useContextVocabulary, true); }
bool enableConfidenceVerification() { return boolValue(SettingsKey::enableConfidenceVerification, false); }
bool saveMeetingAudio() { return boolValue(SettingsKey::saveMeetingAudio, false); }

double continuationWindow() {
    const double value = defaults().doubleValue(SettingsKey::continuationWindow);
    if (!(value > 0)) return 4.0;
    if (value <= 1) return 1.0;
    if (value > 12) return 12.0;
    return value;
}

QString language() {
    if (!defaults().contains(SettingsKey::language)) return QStringLiteral("en");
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
