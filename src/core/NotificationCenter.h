#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace tavo {

// Names of the notifications the stores and the settings post after a save.
namespace Notification {
inline const QString historyDidChange = QStringLiteral("TavoHistoryDidChange");
inline const QString footprintsDidChange = QStringLiteral("TavoFootprintsDidChange");
inline const QString correctionMemoryDidChange = QStringLiteral("TavoCorrectionMemoryDidChange");
inline const QString contextVocabularyDidChange = QStringLiteral("TavoContextVocabularyDidChange");
inline const QString voiceSnippetsDidChange = QStringLiteral("TavoVoiceSnippetsDidChange");
inline const QString privateZonesDidChange = QStringLiteral("TavoPrivateZonesDidChange");
inline const QString confidenceReviewsDidChange = QStringLiteral("TavoConfidenceReviewsDidChange");
// A stored setting changed (see UserDefaults::standard()).
inline const QString settingsDidChange = QStringLiteral("TavoSettingsDidChange");
} // namespace Notification

// Named notifications with an optional sender object, delivered synchronously on the
// posting thread (the main thread, where every store lives). The shared center belongs to the
// main thread whichever thread asks for it first; the application makes it there at start.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    static NotificationCenter& shared();

    void post(const QString& name, QObject* object = nullptr);
    // The observation ends when `context` is destroyed or the connection is disconnected.
    QMetaObject::Connection observe(const QString& name, QObject* context, std::function<void(QObject*)> handler);

    // Something the user must hear about once, not only find in the log (a damaged file set
    // aside, ...). Callable from any thread; `userNotice` is emitted on the main thread.
    void postUserNotice(const QString& text);

Q_SIGNALS:
    void posted(const QString& name, QObject* object);
    void userNotice(const QString& text);
};

} // namespace tavo
