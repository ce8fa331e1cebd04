#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace tavo {

// The support bundle: a zip archive holding "diagnostics.json", an allowlisted report of the
// application's technical configuration and readiness, and the fixed notice "README.txt". The
// report never carries dictated text, recordings, clipboard contents, personal vocabulary,
// contacts or file paths: every field is named below.
struct SupportBundleReport {
    struct PermissionStatus {
        // "authorized" when the sound server answers and offers a microphone, else "denied".
        QString microphone = QStringLiteral("unknown");
        bool accessibility = false; // the accessibility bus answers and keystrokes can be made
    };
    struct CheckupStatus {
        bool shortcutVerified = false;
        bool firstDictationCompleted = false;
    };

    int schemaVersion = 1;
    QDateTime generatedAt;
    QString appVersion = QStringLiteral("unknown");
    QString appBuild = QStringLiteral("unknown");
    QString osVersion;
    QString architecture;
    PermissionStatus permissionStatus;
    QString selectedModel;
    bool modelReady = false;
    QString activationMode;
    QString listeningDisplayMode;
    QString listeningDisplayPosition;
    QString appearanceMode = QStringLiteral("dark");
    bool privateSessionActive = false;
    CheckupStatus checkupStatus;

    // Pretty-printed JSON with every object's keys sorted and the date in ISO 8601, UTC, to
    // whole seconds.
    QByteArray toJson() const;
};

namespace SupportBundleBuilder {

// The notice, exactly; no line feed at its end.
QString readme();

// The permission states, asked of the sound server and the accessibility bus. Blocking: keep it
// off the main thread of the running application.
SupportBundleReport::PermissionStatus currentPermissions();

// The report as of now, from the settings, the private session and this build (main thread).
SupportBundleReport currentReport(bool modelReady, const SupportBundleReport::PermissionStatus& permissions);

// Writes the archive of `report` to `destination`, replacing a file there. The two files are
// staged in a scratch folder "Tavo-Support-<UUID>" of the temporary folder, which is removed
// whatever happens. Throws TavoError. Any thread.
void createArchive(const QString& destination, const SupportBundleReport& report);

// The current report with the permission states asked now, written to `destination`. Blocking.
void createArchive(const QString& destination, bool modelReady);

// The JSON of a fixed sample report, for the self-test.
QByteArray diagnosticJSONForTesting();

} // namespace SupportBundleBuilder
} // namespace tavo
