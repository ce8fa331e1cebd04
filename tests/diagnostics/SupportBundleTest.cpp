// The support bundle as a user receives it: the archive read back with libzip holds exactly the
// notice and the allowlisted report, none of the user's words, and no scratch folder stays.
#include "ZipReading.h"
#include "core/PrivateSessionController.h"
#include "core/Settings.h"
#include "core/TavoError.h"
#include "diagnostics/FeatureDiagnostics.h"
#include "diagnostics/SupportBundleBuilder.h"
#include "diagnostics/ZipArchive.h"
#include "processing/TranscriptionHistoryStore.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <zip.h>

namespace tavo {
namespace {

class SupportBundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings go to a fresh file, so the values these tests do not set are the program's
        // defaults and not those of the machine's user.
        UserDefaults::useFile(test::makeScratchDir(QStringLiteral("defaults")) + QStringLiteral("/Tavo.conf"));
        folder = test::makeScratchDir(QStringLiteral("bundle"));
        // Scratch folders of this test only, so leftovers can be counted.
        temp = test::makeScratchDir(QStringLiteral("tmp"));
        // Qt looks up TMPDIR when it is asked for the temporary folder, so this has to be set
        // before an archive is built. The variable holds for the whole process.
        qputenv("TMPDIR", QFile::encodeName(temp));
    }
    QStringList leftovers() const {
        // The name pattern passes over other things that land in the temporary folder. The
        // finished Tavo-Support.zip would not match it either, as it has no hyphen after
        // "Support".
        return QDir(temp).entryList({QStringLiteral("Tavo-Support-*")}, QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    QString folder;
    QString temp;
};

TEST_F(SupportBundleTest, ReportFieldsInSortedOrderWithAnIsoDate) {
    const QByteArray json = SupportBundleBuilder::diagnosticJSONForTesting();
    const QJsonObject report = QJsonDocument::fromJson(json).object();
    // QJsonObject returns its keys sorted, so this proves which fields exist but not how the text
    // orders them. The comparison is of the whole list: a new field in the report fails here until
    // it is added on purpose.
    EXPECT_EQ(report.keys(), (QStringList{"activationMode", "appBuild", "appVersion", "appearanceMode", "architecture",
                                          "checkupStatus", "generatedAt", "listeningDisplayMode",
                                          "listeningDisplayPosition", "modelReady", "osVersion", "permissionStatus",
                                          "privateSessionActive", "schemaVersion", "selectedModel"}));
    EXPECT_EQ(report[QStringLiteral("generatedAt")].toString(), QStringLiteral("1970-01-01T00:00:00Z"));
    EXPECT_EQ(report[QStringLiteral("schemaVersion")].toInt(), 1);
    EXPECT_EQ(report[QStringLiteral("checkupStatus")].toObject(),
              (QJsonObject{{"firstDictationCompleted", true}, {"shortcutVerified", true}}));
    EXPECT_EQ(report[QStringLiteral("permissionStatus")].toObject(),
              (QJsonObject{{"accessibility", true}, {"microphone", "authorized"}}));
    // Pretty-printed, one member per line, in that order in the text itself.
    EXPECT_LT(json.indexOf("\"activationMode\""), json.indexOf("\"appBuild\""));
    // The order goes by character code, where capitals come before small letters: "appV" sorts
    // before "appe". An order that ignored case would put appearanceMode first.
    EXPECT_LT(json.indexOf("\"appVersion\""), json.indexOf("\"appearanceMode\""));
    // The 15 fields take at least a line each and the braces add more, while compact JSON would
    // have no line feed at all.
    EXPECT_GT(json.count('\n'), 15);
}

TEST_F(SupportBundleTest, NoticeIsExactlyTheFixedText) {
    const QByteArray notice = SupportBundleBuilder::readme().toUtf8();
    // The size is in UTF-8 bytes. Together with the fixed start and end it catches text added to
    // or cut from the middle, and the last full stop must not be followed by a line feed.
    EXPECT_EQ(notice.size(), 223);
    EXPECT_TRUE(notice.startsWith("Tavo Support Bundle\n\nThis archive contains only allowlisted"));
    EXPECT_TRUE(notice.endsWith("contacts, or file paths."));
}

TEST_F(SupportBundleTest, ArchiveHoldsOnlyTheAllowedFilesAndKeys) {
    // The user's words are on this machine; none of them may travel.
    const QString secret = QStringLiteral("Quarzbluete confidential merger with Hollowmere");
    TranscriptionHistoryStore history; // the user's own history file
    TranscriptionRecord record;
    record.text = secret;
    // The record carries a folder path as well as words, so the report can be searched for both
    // kinds of leak.
    record.context = folder;
    history.add(record);
    Settings::setActivationMode(ActivationMode::toggle);
    Settings::setListeningDisplayMode(ListeningDisplayMode::signalMeter);
    Settings::setBool(SettingsKey::checkupShortcutVerified, true);
    // This controller is shared by the whole process, so its state would reach later tests if it
    // stayed on.
    PrivateSessionController::shared().setActive(true);

    // A file already there is replaced.
    const QString destination = QDir(folder).filePath(QStringLiteral("Tavo-Support.zip"));
    QFile existing(destination);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("not an archive at all");
    existing.close();

    SupportBundleReport::PermissionStatus permissions;
    permissions.microphone = QStringLiteral("denied");
    // The first argument comes out as modelReady. Accessibility was not set above and must appear
    // as false.
    SupportBundleBuilder::createArchive(destination, SupportBundleBuilder::currentReport(false, permissions));
    // The report was built while the session was on and keeps that value. Switching off here comes
    // before the ASSERT lines on the archive, which can leave the test early.
    PrivateSessionController::shared().setActive(false);

    const auto entries = test::readZip(destination);
    ASSERT_TRUE(entries);
    // Exactly two entries, then both names: together these rule out any further file. The ASSERT
    // forms also guard the at() calls below, which throw for a name that is absent.
    ASSERT_EQ(entries->size(), 2u);
    ASSERT_TRUE(entries->count(QStringLiteral("README.txt")));
    ASSERT_TRUE(entries->count(QStringLiteral("diagnostics.json")));
    EXPECT_EQ(entries->at(QStringLiteral("README.txt")), SupportBundleBuilder::readme().toUtf8());

    const QByteArray json = entries->at(QStringLiteral("diagnostics.json"));
    // Only the report is searched for the user's words. The notice has just been compared with its
    // fixed text, so it cannot hold any.
    EXPECT_FALSE(json.contains("Quarzbluete"));
    EXPECT_FALSE(json.contains("Hollowmere"));
    EXPECT_FALSE(json.contains(QFile::encodeName(folder)));
    const QJsonObject report = QJsonDocument::fromJson(json).object();
    const QSet<QString> forbidden{"transcript", "transcripttext", "clipboard", "audio",   "recording",
                                  "dictionary", "contact",        "name",      "filepath"};
    // Whole key names are compared, at whatever depth jsonKeys collects them, so a field that
    // merely contains one of these words is not refused.
    EXPECT_FALSE(FeatureDiagnostics::jsonKeys(report).intersects(forbidden));
    EXPECT_EQ(report[QStringLiteral("activationMode")].toString(), QStringLiteral("toggle"));
    EXPECT_EQ(report[QStringLiteral("listeningDisplayMode")].toString(), QStringLiteral("signalMeter"));
    EXPECT_EQ(report[QStringLiteral("architecture")].toString(), QSysInfo::buildCpuArchitecture());
    EXPECT_EQ(report[QStringLiteral("osVersion")].toString(), QSysInfo::prettyProductName());
    // The test never sets the appearance, so this is the value reported for a fresh settings file.
    EXPECT_EQ(report[QStringLiteral("appearanceMode")].toString(), QStringLiteral("dark"));
    EXPECT_EQ(report[QStringLiteral("appBuild")].toString(), QStringLiteral("unknown"));
    EXPECT_TRUE(report[QStringLiteral("privateSessionActive")].toBool());
    EXPECT_FALSE(report[QStringLiteral("modelReady")].toBool());
    EXPECT_EQ(report[QStringLiteral("permissionStatus")].toObject(),
              (QJsonObject{{"accessibility", false}, {"microphone", "denied"}}));
    EXPECT_EQ(report[QStringLiteral("checkupStatus")].toObject(),
              (QJsonObject{{"firstDictationCompleted", false}, {"shortcutVerified", true}}));
    const QDateTime generated = QDateTime::fromString(report[QStringLiteral("generatedAt")].toString(), Qt::ISODate);
    // The absolute value accepts a difference in either direction, and a minute leaves room for a
    // slow machine and for the report's whole seconds.
    EXPECT_LT(std::abs(generated.secsTo(QDateTime::currentDateTimeUtc())), 60);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
}

TEST_F(SupportBundleTest, AFailedArchiveLeavesNoScratchFolder) {
    // The parent folder does not exist, so the archive cannot be written at its destination. The
    // builder must throw and still remove its scratch folder on the way out.
    const QString nowhere = QDir(folder).filePath(QStringLiteral("missing-folder/Tavo-Support.zip"));
    EXPECT_THROW(SupportBundleBuilder::createArchive(nowhere, SupportBundleBuilder::currentReport(true, {})),
                 TavoError);
    EXPECT_FALSE(QFile::exists(nowhere));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
}

TEST_F(SupportBundleTest, UnpackingRefusesEntriesOutsideTheFolder) {
    const QString archive = QDir(folder).filePath(QStringLiteral("sneaky.zip"));
    int code = 0;
    // The archive is built with libzip directly, which lets the test choose an entry name that
    // climbs out of the target folder.
    zip_t* zip = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(zip, nullptr);
    // libzip keeps a pointer to these bytes and reads them only in zip_close, so they must live
    // until then. The final 0 below tells it not to free them, and sizeof less one drops the
    // terminating null, leaving 11 bytes.
    static const char payload[] = "overwritten";
    zip_source_t* source = zip_source_buffer(zip, payload, sizeof payload - 1, 0);
    // On success the archive takes over the source, so the test does not free it.
    ASSERT_GE(zip_file_add(zip, "../escaped.txt", source, ZIP_FL_ENC_UTF_8), 0);
    // Closing is what writes the file. Before this call there is no archive on disk to extract.
    ASSERT_EQ(zip_close(zip), 0);

    const QString into = test::makeScratchDir(QStringLiteral("into"));
    EXPECT_THROW(ZipArchive::extract(archive, into), TavoError);
    // The path resolves to a sibling of the target folder, where the entry would land if its name
    // were simply appended. Throwing is not enough if the file was written first.
    EXPECT_FALSE(QFile::exists(QDir(into).filePath(QStringLiteral("../escaped.txt"))));
    // An archive that is not there is reported by the same exception type as a refused entry.
    EXPECT_THROW(ZipArchive::extract(QDir(folder).filePath(QStringLiteral("absent.zip")), into), TavoError);
}

} // namespace
} // namespace tavo
