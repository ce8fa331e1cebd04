// Every feature check passes on this build and fails, with its own message, when the subject it
// guards is broken: a store that forgets, an export with the wrong time format, a validator that
// trusts the size alone.
#include "CheckFailure.h"
#include "app/ApplicationMenu.h"
#include "core/Settings.h"
#include "core/TavoError.h"
#include "desktop/HotkeyManager.h"
#include "diagnostics/DiagnosticDictationController.h"
#include "diagnostics/FeatureDiagnostics.h"
#include "diagnostics/FeatureRun.h"
#include "diagnostics/FeatureSubjects.h"
#include "diagnostics/StoreChecks.h"
#include "diagnostics/SupportBundleBuilder.h"
#include "diagnostics/ZipArchive.h"
#include "processing/ContextVocabularyStore.h"
#include "processing/CorrectionMemoryStore.h"
#include "processing/VoiceSnippetStore.h"
#include "processing/WholePhraseReplacer.h"
#include "speech/ModelFileIntegrity.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"
#include "ui/DarkAppearance.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

namespace tavo {
namespace {

namespace F = FeatureDiagnostics;
using test::failureOf;

// The message a check failed with; empty when it passed.
QString failed(const char* promise) {
    // Builds the line a check is expected to fail with: the common prefix, then the promise. The
    // tests mostly compare it whole, so rewording a promise in a check means changing it here too.
    return QStringLiteral("Feature diagnostic failed: ") + QString::fromUtf8(promise);
}

// Stores that break one promise each.
struct ForgetfulCorrections : CorrectionMemoryStore {
    // Every store opened "on the same file" reads a file of its own: nothing persists.
    explicit ForgetfulCorrections(const std::optional<QString>&)
        : CorrectionMemoryStore(F::temporaryFile(QStringLiteral("elsewhere.json"))) {}
};
// Approves every suggestion with the flag off, whatever the caller asked for. The check is a
// template over the store's type, so it finds this method before the one of the base.
struct UnscopedCorrections : CorrectionMemoryStore {
    using CorrectionMemoryStore::CorrectionMemoryStore;
    void approve(const CorrectionSuggestion& suggestion, bool) { CorrectionMemoryStore::approve(suggestion, false); }
};
struct ReplacingSnippets : VoiceSnippetStore {
    using VoiceSnippetStore::VoiceSnippetStore;
    // An edit that makes a new snippet instead of changing the old one.
    void update(const QUuid& id, const QString& trigger, const QString& templateText) {
        // add() is not given the old id, so the edited snippet cannot keep it, and a check that
        // looks for that id afterwards notices.
        remove(id);
        add(trigger, templateText);
    }
};
struct DeafVocabulary : ContextVocabularyStore {
    using ContextVocabularyStore::ContextVocabularyStore;
    // Hands the text back as it came, so no term is ever repaired.
    QString apply(const QString& text, const std::optional<QString>&) const { return text; }
};
struct LeakyFootprints : FootprintsStore {
    using FootprintsStore::FootprintsStore;
    // The unnamed flag is dropped and false passed on, so a private dictation is counted like any
    // other.
    bool record(const QString& text, double duration, bool, const QDateTime& now) {
        return FootprintsStore::record(text, duration, false, now);
    }
};

class FeatureChecksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test gets a settings file of its own, so the checks that read or switch settings
        // neither see nor change the user's.
        UserDefaults::useFile(test::makeScratchDir(QStringLiteral("defaults")) + QStringLiteral("/Tavo.conf"));
    }
};

TEST_F(FeatureChecksTest, EveryCheckOfThisBuildPasses) {
    // The program installs its main menu before any self-test runs.
    ApplicationMenu::install();
    // failureOf() turns a failure into text, so one failing check does not keep the rest of the
    // list from running.
    for (const FeatureCheck& check : featureChecks())
        EXPECT_EQ(failureOf(check.run), QString()) << check.name.toStdString();
}

// Hands each check a subject with one thing broken and compares the message word for word. A check
// that lets the fault pass returns an empty message, and one that trips over something else
// returns another promise; both show up as a difference.
TEST_F(FeatureChecksTest, EachCheckFailsWhenItsSubjectIsBroken) {
    struct Case {
        const char* what;
        std::function<void()> check;
        QString message;
    };
    const std::vector<Case> cases = {
        {"a light look",
         [] { F::checkDarkOnlyAppearance([](QApplication& app) { app.setPalette(QPalette(Qt::white)); }); },
         failed("dark-only application appearance")},
        {"a correction store that forgets", [] { F::checkCorrectionMemoryOf<ForgetfulCorrections>(); },
         failed("correction suggestion editing persistence")},
        {"corrections approved everywhere", [] { F::checkCorrectionMemoryOf<UnscopedCorrections>(); },
         failed("correction scoping")},
        {"a snippet edit that replaces the snippet", [] { F::checkVoiceSnippetsOf<ReplacingSnippets>(); },
         failed("voice snippet matching and editing")},
        {"a vocabulary that repairs nothing", [] { F::checkContextVocabularyOf<DeafVocabulary>(); },
         failed("context vocabulary")},
        {"captions with a decimal point",
         [] {
             // Only the captions are replaced; the other exports stay as MeetingExports sets them
             // up. SRT writes a comma before the milliseconds, so 00:00:01,500 becomes
             // 00:00:01.500.
             F::MeetingExports exports;
             exports.srt = [](const MeetingTranscript& t) {
                 return t.srt().replace(QLatin1Char(','), QLatin1Char('.'));
             };
             F::checkMeetingExports(exports);
         },
         failed("meeting exports")},
        {"a Markdown export without the brief",
         [] {
             // Only the heading goes, the rest of the Markdown stays. The failure has to name the
             // brief and not the exports in general, although the same check judges both.
             F::MeetingExports exports;
             exports.markdown = [](const MeetingTranscript& t) {
                 return t.markdown().remove(QStringLiteral("## Decisions"));
             };
             F::checkMeetingExports(exports);
         },
         failed("automatic local meeting brief")},
        {"X key names in the instructions",
         [] {
             // The first function is broken and the second passes its arguments straight on, so
             // the failure can only come from the configured instruction.
             F::checkDictationMenuCopy(
                 [](ActivationMode mode, const DictationShortcut& s) {
                     return configuredInstruction(mode, s).replace(QStringLiteral("Right Alt"),
                                                                   QStringLiteral("Alt_R"));
                 },
                 [](ActivationMode mode, const DictationShortcut& s) { return shortcutTestInstruction(mode, s); });
         },
         failed("self-explanatory dictation menu copy")},
        {"a microphone choice that ignores the preference",
         [] {
             F::checkTavoCheckup(
                 [](const std::vector<AudioInputDeviceDescriptor>& devices, const std::optional<QString>&) {
                     // Still answers nothing for an empty list, so the ignored preference is the
                     // one fault left to find.
                     return devices.empty() ? std::nullopt : std::optional(devices.front());
                 });
         },
         failed("Tavo Checkup readiness contract")},
        {"undo that ignores what was typed after",
         [] {
             // The range parameter is ignored and the text is searched for anywhere. With "hi"
             // inserted and "hi you" in the field it offers the range at 0 of length 2, although
             // more was typed since.
             F::checkUndoAndRetry(
                 [](const QString& inserted, const QString& value, TextRange) -> std::optional<TextRange> {
                     const qsizetype at = value.indexOf(inserted);
                     if (at < 0) return std::nullopt;
                     return TextRange{at, inserted.size()};
                 });
         },
         failed("exact last insertion undo contract")},
        {"a controller that starts idle",
         [] {
             // The check takes a function that makes the controller, so the state can be changed
             // before the check first looks at it.
             F::checkDictationTransientRecovery([] {
                 auto controller = makeDiagnosticDictationController();
                 controller->setState(DictationState::idle);
                 return controller;
             });
         },
         failed("dictation model preparation initial state")},
        {"a shortcut that needs its modifier to end",
         [] {
             // Swallows a key-up that carries no modifier. When the modifier is let go first, the
             // key's own release arrives just like that, and without it the manager is not told
             // that the key came up.
             F::checkShortcutReleaseRecovery([](HotkeyManager& manager, const KeyEvent& event) {
                 if (event.type == KeyEvent::Type::keyUp && event.modifierFlags == 0) return;
                 manager.handleTriggerEvent(event);
             });
         },
         failed("modified shortcut must recover when its modifier is released first")},
        {"a private session that does not reach the meeting",
         [] { F::checkMeetingCapturePrivacy([](DictationController&) {}); },
         failed("meeting made private while recording must not enter history")},
        {"statistics that count private dictations", [] { F::checkFootprintsOf<LeakyFootprints>(); },
         failed("Footprints Private Session exclusion")},
        {"replacement inside words",
         [] {
             // QString::replace changes the string in place, hence `text` by value. It also finds
             // a phrase inside a longer word, such as "art" in "start".
             F::checkPhraseBoundaries([](const QString& phrase, const QString& replacement, QString text) {
                 return text.replace(phrase, replacement);
             });
         },
         failed("phrase boundaries")},
        {"a model check by size alone",
         [] {
             // Compares the size and leaves the third argument unused, so a file with changed
             // bytes and the same length passes. The next case errs the other way and refuses even
             // the right file, so a check cannot satisfy both by testing one direction.
             F::checkModelFileIntegrity(
                 [](const QString& path, std::int64_t size, const QString&) { return QFileInfo(path).size() == size; });
         },
         failed("Model integrity must reject same-size corrupted files")},
        {"a model check that accepts nothing",
         [] { F::checkModelFileIntegrity([](const QString&, std::int64_t, const QString&) { return false; }); },
         failed("Model integrity must accept the expected file")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failureOf(c.check), c.message) << c.what;
}

TEST_F(FeatureChecksTest, TheVocabularyCheckGivesTheUserSettingBack) {
    // Off by the user: the check and the benchmark switch it on for their run only, pass or fail.
    Settings::setBool(SettingsKey::useContextVocabulary, false);
    // Three ways out of the switched-on state: a check that passes, one that leaves by an
    // exception, and the benchmark. The setting starts off, so one left on would show.
    EXPECT_EQ(failureOf([] { F::checkContextVocabulary(); }), QString());
    EXPECT_FALSE(Settings::useContextVocabulary());
    EXPECT_NE(failureOf([] { F::checkContextVocabularyOf<DeafVocabulary>(); }), QString());
    EXPECT_FALSE(Settings::useContextVocabulary());
    EXPECT_GT(F::benchmarkPostProcessing(2), 0.0);
    EXPECT_FALSE(Settings::useContextVocabulary());
}

// Gives the support bundle check a good bundle, which must pass, and three bad inputs: an extra
// file, a personal key inside the packed report, and a forbidden key in the sample. The messages
// must list the files found, so that a failure tells what was in the archive.
TEST_F(FeatureChecksTest, SupportBundleCheckNamesItsEvidence) {
    // Returns a function that writes the given files to a scratch folder and zips them. It holds
    // its own copy of `files`, as it runs after archiveOf() has returned. The map orders names by
    // character code, so README.txt comes before diagnostics.json.
    const auto archiveOf = [](std::map<QString, QByteArray> files) {
        return [files](const QString& destination) {
            const QString folder = test::makeScratchDir(QStringLiteral("bundle"));
            QStringList paths;
            for (const auto& [name, bytes] : files) {
                QFile file(QDir(folder).filePath(name));
                // On failure this leaves only the inner function, before an archive is made; it
                // can be used here because that function returns nothing.
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(bytes);
                // The file closes at the end of each turn of the loop, so its bytes are written
                // out before the archive is created.
                paths.append(file.fileName());
            }
            ZipArchive::create(destination, paths);
        };
    };
    const QByteArray readme = SupportBundleBuilder::readme().toUtf8();
    const QByteArray report = SupportBundleBuilder::diagnosticJSONForTesting();
    // The real report with one more object in it, whose key "Name" sits a level down and starts
    // with a capital. A search of the top level alone, or one that minds the case, would miss it.
    QJsonObject leaky = QJsonDocument::fromJson(report).object();
    leaky.insert(QStringLiteral("checkupStatus"), QJsonObject{{QStringLiteral("Name"), QStringLiteral("Nora")}});
    const QByteArray leakyReport = QJsonDocument(leaky).toJson();

    struct Case {
        const char* what;
        QByteArray sample;
        F::SupportArchiveMaker archive;
        QString message;
    };
    // Only the beginning of these messages is compared, up to "archive="; what follows is looked
    // at separately.
    const QString prefix = failed("support bundle allowlist files=");
    const std::vector<Case> cases = {
        {"the real bundle", report,
         [](const QString& destination) { SupportBundleBuilder::createArchive(destination, true); }, QString()},
        {"a recording packed with it", report,
         archiveOf({{QStringLiteral("README.txt"), readme},
                    {QStringLiteral("diagnostics.json"), report},
                    {QStringLiteral("recording.wav"), QByteArray(200, 'x')}}),
         prefix + QStringLiteral(R"(["README.txt", "diagnostics.json", "recording.wav"] archive=)")},
        {"a name in the packed report", report,
         archiveOf({{QStringLiteral("README.txt"), readme}, {QStringLiteral("diagnostics.json"), leakyReport}}),
         prefix + QStringLiteral(R"(["README.txt", "diagnostics.json"] archive=)")},
        {"a transcript key in the sample", QByteArray(R"({"appVersion": "1", "osVersion": "x", "permissionStatus": {},
             "selectedModel": "m", "transcript": "hello"})"),
         [](const QString& destination) { SupportBundleBuilder::createArchive(destination, true); },
         prefix + QStringLiteral(R"(["README.txt", "diagnostics.json"] archive=)")},
    };
    for (const Case& c : cases) {
        const QString message = failureOf([&] { F::checkSupportBundle(c.sample, c.archive); });
        // An empty expected message means that the check must pass. It needs its own branch,
        // because every string starts with the empty one and the comparison below would accept any
        // failure.
        if (c.message.isEmpty()) {
            EXPECT_EQ(message, QString()) << c.what;
        } else {
            EXPECT_TRUE(message.startsWith(c.message)) << c.what << ": " << message.toStdString();
            // Holds the message to this unzip result, so a case does not count as caught when the
            // message reports a different one.
            EXPECT_TRUE(message.contains(QStringLiteral(" unzip=0 forbidden="))) << message.toStdString();
        }
    }
    const QString named = failureOf([&] {
        F::checkSupportBundle(report, archiveOf({{QStringLiteral("README.txt"), readme},
                                                 {QStringLiteral("diagnostics.json"), leakyReport}}));
    });
    // The key went in as "Name" and is reported as "name", and it must be the only one listed.
    EXPECT_TRUE(named.endsWith(QStringLiteral(R"(forbidden=["name"])"))) << named.toStdString();
}

TEST_F(FeatureChecksTest, WaveformHeadroomOnARealVoiceAndOnBrokenInput) {
    const QString speech = test::speakToWav(test::makeScratchDir(QStringLiteral("voice")), QStringLiteral("voice.wav"),
                                            QStringLiteral("Please send the quarterly report to the whole team."));
    // Without a recording there is nothing to judge, so the test stops here instead of failing
    // later with a less telling message.
    ASSERT_FALSE(speech.isEmpty());
    EXPECT_EQ(failureOf([&] { F::checkWaveformAudio(speech); }), QString());

    std::vector<float> clipped(16000);
    // A square wave that changes sign every 20 samples: 0 to 19 are -0.99, 20 to 39 are 0.99, and
    // so on. Every sample is close to full scale, so no headroom is left.
    for (std::size_t i = 0; i < clipped.size(); ++i)
        clipped[i] = (i / 20) % 2 ? 0.99F : -0.99F;
    EXPECT_EQ(failureOf([&] { F::checkWaveformLevels(clipped); }), failed("waveform real-voice headroom"));
    // Pure silence must be refused as an unusable recording, not as one lacking headroom: the two
    // messages tell a bad input from a bad level.
    EXPECT_EQ(failureOf([] { F::checkWaveformLevels(std::vector<float>(16000, 0.0F)); }),
              failed("waveform audio fixture"));
    // Shorter than one window of 341 samples: nothing to judge.
    EXPECT_EQ(failureOf([] { F::checkWaveformLevels(std::vector<float>(340, 0.2F)); }),
              failed("waveform audio fixture"));
    // A file that does not decode is the decoder's error, passed on.
    const QString missing = QDir(test::scratchRoot()).filePath(QStringLiteral("missing.wav"));
    // Only the file's name is looked for, since the wording belongs to the decoder and does not
    // follow the checks' own pattern.
    EXPECT_TRUE(failureOf([&] { F::checkWaveformAudio(missing); }).contains(QStringLiteral("missing.wav")));
}

} // namespace
} // namespace tavo
