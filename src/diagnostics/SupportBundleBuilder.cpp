/*
 * Collects settings, system facts and permission states into a report, encodes it as JSON and
 * packs it with a fixed notice into a zip archive. The createArchive that takes a readiness flag
 * asks for the permissions, builds the current report and hands it to the other overload. That one
 * encodes first, stages both files in a scratch folder and zips them from there. Failures detected
 * here are thrown as TavoError, and the scratch folder's destructor cleans up on the way out.
 */
#include "diagnostics/SupportBundleBuilder.h"

#include "core/PrivateSessionController.h"
#include "core/SaveFiles.h"
#include "core/Settings.h"
#include "core/TavoError.h"
#include "diagnostics/ZipArchive.h"
#include "platform/SoundServer.h"
#include "platform/atspi/AtspiTextAccess.h"
#include "platform/x11/SyntheticKeyLedger.h"
#include "platform/x11/X11KeystrokeSynthesizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QTimeZone>
#include <QUuid>

namespace tavo {
namespace {

// The result of SaveFiles::writeWhole tests true on failure, so the condition is not inverted. The
// message gives the file name without its folder.
void writeWhole(const QString& path, const QByteArray& bytes) {
    if (SaveFiles::writeWhole(path, bytes))
        throw TavoError(QStringLiteral("Tavo could not write ") + QFileInfo(path).fileName() + QLatin1Char('.'));
}

// Removes the scratch folder when the archive is done, whether it succeeded or not.
class ScratchFolder {
public:
    // The UUID gives each archive a folder of its own, so two built at once don't overwrite each
    // other's files. If the folder can't be made the constructor throws, and the destructor
    // doesn't run.
    ScratchFolder()
        : path_(QDir::temp().filePath(QStringLiteral("Tavo-Support-") +
                                      QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())) {
        if (!QDir().mkpath(path_))
            throw TavoError(QStringLiteral("Tavo could not create a folder for the support bundle."));
    }
    ~ScratchFolder() { QDir(path_).removeRecursively(); }
    // A copy's destructor would delete the folder while the other object still used it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    QString file(const QString& name) const { return QDir(path_).filePath(name); }

private:
    QString path_;
};

} // namespace

QByteArray SupportBundleReport::toJson() const {
    // QJsonObject keeps its keys sorted, which gives the file its stable member order.
    const QJsonObject permissions{{QStringLiteral("microphone"), permissionStatus.microphone},
                                  {QStringLiteral("accessibility"), permissionStatus.accessibility}};
    const QJsonObject checkup{{QStringLiteral("shortcutVerified"), checkupStatus.shortcutVerified},
                              {QStringLiteral("firstDictationCompleted"), checkupStatus.firstDictationCompleted}};
    // Every key is written out here, so a field added to the struct reaches the file only once it
    // is listed too. The time is converted before printing: 14:30:00 at +02:00 becomes 12:30:00Z.
    const QJsonObject report{
        {QStringLiteral("schemaVersion"), schemaVersion},
        {QStringLiteral("generatedAt"), generatedAt.toUTC().toString(Qt::ISODate)},
        {QStringLiteral("appVersion"), appVersion},
        {QStringLiteral("appBuild"), appBuild},
        {QStringLiteral("osVersion"), osVersion},
        {QStringLiteral("architecture"), architecture},
        {QStringLiteral("permissionStatus"), permissions},
        {QStringLiteral("selectedModel"), selectedModel},
        {QStringLiteral("modelReady"), modelReady},
        {QStringLiteral("activationMode"), activationMode},
        {QStringLiteral("listeningDisplayMode"), listeningDisplayMode},
        {QStringLiteral("listeningDisplayPosition"), listeningDisplayPosition},
        {QStringLiteral("appearanceMode"), appearanceMode},
        {QStringLiteral("privateSessionActive"), privateSessionActive},
        {QStringLiteral("checkupStatus"), checkup},
    };
    return QJsonDocument(report).toJson(QJsonDocument::Indented);
}

namespace SupportBundleBuilder {

QString readme() {
    return QStringLiteral("Tavo Support Bundle\n\nThis archive contains only allowlisted technical configuration and "
                          "readiness information.\nIt does not contain dictated text, recordings, clipboard contents, "
                          "personal vocabulary, contacts, or file paths.");
}

SupportBundleReport::PermissionStatus currentPermissions() {
    SupportBundleReport::PermissionStatus status;
    // Asking replaces the default "unknown", so a report built from this function holds one of
    // these two words.
    status.microphone = SoundServer::microphoneAuthorized() ? QStringLiteral("authorized") : QStringLiteral("denied");
    AtspiTextAccess accessibility;
    X11KeystrokeSynthesizer keystrokes(std::make_shared<SyntheticKeyLedger>());
    // Both halves are needed. When the accessibility bus is off, the keystroke test is skipped and
    // the answer is false.
    status.accessibility = accessibility.isEnabled() && keystrokes.isAvailable();
    return status;
}

// Fields not assigned here keep the struct's defaults, among them the schema version and the
// appearance mode.
SupportBundleReport currentReport(bool modelReady, const SupportBundleReport::PermissionStatus& permissions) {
    SupportBundleReport report;
    report.generatedAt = QDateTime::currentDateTimeUtc();
    // Builds carry a version but no separate build number: appBuild stays "unknown".
    if (const QString version = QCoreApplication::applicationVersion(); !version.isEmpty()) report.appVersion = version;
    report.osVersion = QSysInfo::prettyProductName();
    report.architecture = QSysInfo::buildCpuArchitecture();
    report.permissionStatus = permissions;
    // The settings are stored as their raw text values, so renaming one of those values changes
    // what the report says.
    report.selectedModel = rawValue(Settings::transcriptionModel());
    report.modelReady = modelReady;
    report.activationMode = rawValue(Settings::activationMode());
    report.listeningDisplayMode = rawValue(Settings::listeningDisplayMode());
    report.listeningDisplayPosition = rawValue(Settings::listeningDisplayPosition());
    report.privateSessionActive = PrivateSessionController::shared().isActive();
    report.checkupStatus.shortcutVerified = Settings::checkupShortcutVerified();
    report.checkupStatus.firstDictationCompleted = Settings::checkupFirstDictationCompleted();
    return report;
}

void createArchive(const QString& destination, const SupportBundleReport& report) {
    const QByteArray json = report.toJson();
    // Encoding comes before the scratch folder, so a report that can't be encoded leaves nothing
    // on disk.
    if (json.isEmpty()) throw TavoError(QStringLiteral("Tavo could not encode the support report."));
    // Must live until the zip call is done, as the paths handed to it point into this folder.
    const ScratchFolder scratch;
    const QString diagnostics = scratch.file(QStringLiteral("diagnostics.json"));
    const QString notice = scratch.file(QStringLiteral("README.txt"));
    writeWhole(diagnostics, json);
    writeWhole(notice, readme().toUtf8());
    ZipArchive::create(destination, {notice, diagnostics});
}

void createArchive(const QString& destination, bool modelReady) {
    // The permission states are asked before the report's time is taken, so a slow answer doesn't
    // make that time stale.
    createArchive(destination, currentReport(modelReady, currentPermissions()));
}

QByteArray diagnosticJSONForTesting() {
    // The fields that differ by machine, moment or user choice are pinned, so repeated calls give
    // the same JSON. The rest come from the struct's defaults.
    SupportBundleReport sample;
    sample.generatedAt = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    sample.appVersion = QStringLiteral("0.0.0");
    sample.appBuild = QStringLiteral("0");
    sample.osVersion = QStringLiteral("test");
    sample.architecture = QStringLiteral("test");
    sample.permissionStatus = {QStringLiteral("authorized"), true};
    sample.selectedModel = QStringLiteral("parakeetEnglish");
    sample.modelReady = true;
    sample.activationMode = QStringLiteral("hold");
    sample.listeningDisplayMode = QStringLiteral("waveform");
    sample.listeningDisplayPosition = QStringLiteral("bottom");
    sample.checkupStatus = {true, true};
    return sample.toJson();
}

} // namespace SupportBundleBuilder
} // namespace tavo
