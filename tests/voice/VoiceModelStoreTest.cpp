// The voice model's manifest, what counts as installed, and what removal may touch.
#include "voice/VoiceModelStore.h"
#include "core/TavoError.h"
#include "speech/VerificationStamp.h"
#include "support/TestSupport.h"
#include "voice/VoiceModelFileDownloader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>

namespace tavo {
namespace {

// An empty result means that the action threw no TavoError. An exception of another type passes
// through and fails the test by itself.
QString errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const TavoError& error) {
        return error.message();
    }
    return {};
}

// The length is set with resize instead of writing that many bytes, so a set of model files
// totalling 198 MB costs almost nothing to make. The ASSERTs return from this helper alone, so a
// caller carries on after a failure here, although the test is already marked as failed.
void writeBytes(const QString& path, std::int64_t size, char fill = 'x') {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(file.resize(size));
    // A write into an empty file would make it one byte long and break the exact size asked for.
    if (size > 0) {
        file.seek(0);
        file.write(QByteArray(1, fill));
    }
}

class VoiceModelStoreTest : public ::testing::Test {
protected:
    // The store's functions are static and take no folder, so the environment variable is how a
    // test steers them to its own scratch folder.
    void SetUp() override {
        root_ = test::makeScratchDir(QStringLiteral("voice-model"));
        qputenv("TAVO_VOICE_MODEL_ROOT", root_.toUtf8());
    }
    // Some tests point the variable elsewhere halfway through. Unsetting it here keeps that from
    // reaching later tests in the same process.
    void TearDown() override { qunsetenv("TAVO_VOICE_MODEL_ROOT"); }
    // Every manifest file at its exact size (sparse files: the content is not the published one).
    void installSameSizedFiles() {
        for (const VoiceModelFile& file : VoiceModelStore::files())
            writeBytes(VoiceModelStore::pathOf(file), file.size);
    }
    QString root_;
};

TEST_F(VoiceModelStoreTest, ManifestTotalsDriveTheTexts) {
    ASSERT_EQ(VoiceModelStore::files().size(), 7u);
    EXPECT_EQ(VoiceModelStore::totalBytes(), 198'291'829);
    // A SHA-256 digest has 256 bits, which is 64 hexadecimal digits.
    for (const VoiceModelFile& file : VoiceModelStore::files())
        EXPECT_EQ(file.sha256.size(), 64) << file.path.toStdString();
    // Both texts count a megabyte as 1,000,000 bytes: 198,291,829 bytes is 198.29 MB, shown as 198
    // on the button and 198.3 in the size text.
    EXPECT_EQ(VoiceModelStore::installButtonTitle(), QStringLiteral("Install Voice Engine (198 MB)"));
    EXPECT_EQ(VoiceModelStore::sizeText(), QStringLiteral("198.3 MB"));
    EXPECT_EQ(VoiceModelStore::downloadURL(VoiceModelStore::files()[0], QUrl(QStringLiteral("https://hub.example/"))),
              QUrl(QStringLiteral("https://hub.example/csukuangfj2/sherpa-onnx-pocket-tts-int8-2026-01-26/resolve/"
                                  "main/lm_flow.int8.onnx?download=true")));
    // This base address has no trailing slash while the one above has, and both must give a single
    // slash before the repository name. Spaces become %20, but the slash inside the file's path
    // stays a separator.
    const VoiceModelFile spaced{QStringLiteral("sub dir/a b.json"), 1, {}};
    EXPECT_EQ(VoiceModelStore::downloadURL(spaced, QUrl(QStringLiteral("https://hub.example/mirror"))).toEncoded(),
              QByteArray("https://hub.example/mirror/csukuangfj2/sherpa-onnx-pocket-tts-int8-2026-01-26/resolve/"
                         "main/sub%20dir/a%20b.json?download=true"));
}

TEST_F(VoiceModelStoreTest, TheEnvironmentRootIsTheFolderItselfUnlessEmpty) {
    EXPECT_EQ(VoiceModelStore::directory(), root_);
    EXPECT_EQ(VoiceModelStore::pathOf(VoiceModelStore::files()[5]), root_ + QStringLiteral("/vocab.json"));
    // Set but empty has to behave like unset. Taken literally, an empty root would turn the
    // manifest's paths into relative or top-level ones.
    qputenv("TAVO_VOICE_MODEL_ROOT", "");
    EXPECT_EQ(VoiceModelStore::directory(),
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                  QStringLiteral("/Tavo/voice-models/sherpa-onnx-pocket-tts-int8-2026-01-26"));
}

TEST_F(VoiceModelStoreTest, InstalledMeansEveryFileAtItsExactSize) {
    EXPECT_FALSE(VoiceModelStore::isInstalled());
    EXPECT_EQ(VoiceModelStore::installedSize(), 0);
    installSameSizedFiles();
    EXPECT_TRUE(VoiceModelStore::isInstalled()); // only the download checks digests
    EXPECT_EQ(VoiceModelStore::installedSize(), 198'291'829);
    writeBytes(root_ + QStringLiteral("/stray.bin"), 1000);
    EXPECT_EQ(VoiceModelStore::installedSize(), 198'291'829);

    const VoiceModelFile& vocab = VoiceModelStore::files()[5];
    // One byte short is enough to lose the installed state, yet the installed size still counts
    // the bytes that are there: 198,291,829 - 1.
    writeBytes(VoiceModelStore::pathOf(vocab), vocab.size - 1);
    EXPECT_FALSE(VoiceModelStore::isInstalled());
    EXPECT_EQ(VoiceModelStore::installedSize(), 198'291'828);
}

TEST_F(VoiceModelStoreTest, RemovalDeletesOnlyWhatTheModelOwns) {
    installSameSizedFiles();
    const QString weights = VoiceModelStore::pathOf(VoiceModelStore::files()[1]);
    // The stamp and the staged download are not manifest entries, but they belong to the model.
    // Either one left behind in the root would keep the folder from being empty, and the check
    // below would fail.
    writeBytes(VerificationStamp::pathFor(weights), 10);
    writeBytes(VoiceModelFileDownloader::stagingPathFor(VoiceModelStore::pathOf(VoiceModelStore::files()[2])), 10);
    VoiceModelStore::remove();
    EXPECT_FALSE(QFileInfo::exists(root_));     // emptied, so the folder goes too
    EXPECT_NO_THROW(VoiceModelStore::remove()); // nothing there: nothing to do

    installSameSizedFiles();
    // A file the model does not own must survive, and it keeps the folder alive too. Listing
    // hidden files as well shows that no other file was left beside it.
    writeBytes(root_ + QStringLiteral("/notes.txt"), 5);
    VoiceModelStore::remove();
    EXPECT_EQ(QDir(root_).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("notes.txt")});
}

TEST_F(VoiceModelStoreTest, RemovalRefusesFoldersThatAreNoModelFolder) {
    const QString file = root_ + QStringLiteral("/plain-file");
    writeBytes(file, 3);
    // The home folder appears with and without a trailing slash, so comparing the raw text with
    // one spelling is not enough. These are real paths, so the refusal has to come before anything
    // is deleted.
    for (const QString& path : {QDir::homePath(), QStringLiteral("/"), file, QDir::homePath() + QStringLiteral("/")}) {
        SCOPED_TRACE(path.toStdString());
        qputenv("TAVO_VOICE_MODEL_ROOT", path.toUtf8());
        EXPECT_TRUE(errorOf([] { VoiceModelStore::remove(); }).startsWith(QStringLiteral("Tavo will not remove")));
    }
    EXPECT_TRUE(QFileInfo(file).isFile());
}

} // namespace
} // namespace tavo
