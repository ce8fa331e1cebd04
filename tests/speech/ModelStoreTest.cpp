/*
 * Checks which files in the models folder count as installed Whisper models and which one becomes
 * the active model. Each test places files of chosen names and sizes in a folder that SetUp has
 * cleared, may store a preferred name in a scratch settings file, and compares the paths
 * ModelStore returns. The folder and the settings lie outside the test object, so both have to be
 * reset before each case. No model is ever loaded, so file contents play no part.
 */
#include "speech/ModelStore.h"
#include "core/Settings.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tavo {
namespace {

class ModelStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir(ModelStore::modelsDirectory()).removeRecursively();
        UserDefaults::useFile(test::makeScratchDir(QStringLiteral("defaults")) + QStringLiteral("/Tavo.conf"));
    }
    // Returns void because ASSERT_TRUE needs that; a failure ends only this helper, not the
    // calling test. Placing a name again truncates and resizes the file.
    static void place(const QString& name, qint64 size = 4) {
        ModelStore::ensureDirectory();
        QFile file(ModelStore::modelsDirectory() + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(file.resize(size)); // sparse: sizes of real models cost no disk
    }
    static QString inFolder(const QString& name) { return ModelStore::modelsDirectory() + QLatin1Char('/') + name; }
};

TEST_F(ModelStoreTest, EmptyOrMissingFolderHasNoModels) {
    EXPECT_TRUE(ModelStore::installedModels().isEmpty());
    // The order of these checks matters: listing leaves a missing folder missing, while asking for
    // the active model creates it.
    EXPECT_FALSE(QDir(ModelStore::modelsDirectory()).exists());
    EXPECT_FALSE(ModelStore::activeModelURL());
    EXPECT_TRUE(QDir(ModelStore::modelsDirectory()).exists());
    EXPECT_FALSE(ModelStore::modelURL(TranscriptionModelID::whisperBaseEnglish));
}

TEST_F(ModelStoreTest, OnlyModelFilesCountAndThePreferenceOrderPicks) {
    place(QStringLiteral("ggml-base.en.bin"));
    place(QStringLiteral("ggml-small.en.bin"));
    place(QStringLiteral("ggml-base.en.bin.tavo-verified"));
    place(QStringLiteral(".0A1B2C3D-0000-0000-0000-000000000000.download"));
    place(QStringLiteral("notes.txt"));
    EXPECT_EQ(ModelStore::installedModels(), (QStringList{"ggml-base.en.bin", "ggml-small.en.bin"}));
    // With no stored preference, small wins over base although it comes second in the list.
    EXPECT_EQ(ModelStore::activeModelURL(), inFolder(QStringLiteral("ggml-small.en.bin")));

    UserDefaults::standard().set(SettingsKey::model, QStringLiteral("ggml-base.en.bin"));
    EXPECT_EQ(ModelStore::activeModelURL(), inFolder(QStringLiteral("ggml-base.en.bin")));
    // The stored name is not in the folder, so the choice falls back to small instead of coming
    // back empty.
    UserDefaults::standard().set(SettingsKey::model, QStringLiteral("ggml-large-v3-turbo.bin"));
    EXPECT_EQ(ModelStore::activeModelURL(), inFolder(QStringLiteral("ggml-small.en.bin")));
}

TEST_F(ModelStoreTest, OnlyCatalogueFilesAreChosen) {
    // The engines load nothing but the catalogue's files: choosing another one would leave the
    // second opinion without a model and nobody would know.
    struct Case {
        QStringList files;
        std::optional<QString> userDefault;
        // Both optionals hold bare file names. Nothing in userDefault leaves the setting unset;
        // nothing in chosen means no active model is expected.
        std::optional<QString> chosen;
    };
    const Case cases[] = {
        {{"ggml-my-own-finetune.bin"}, std::nullopt, std::nullopt},
        {{"ggml-medium.en.bin", "ggml-tiny.en.bin", "ggml-large-v3-turbo-q5_0.bin"}, std::nullopt, std::nullopt},
        {{"ggml-medium.en.bin", "ggml-base.en.bin"}, std::nullopt, "ggml-base.en.bin"},
        {{"ggml-medium.en.bin", "ggml-base.en.bin"}, "ggml-medium.en.bin", "ggml-base.en.bin"},
        {{"ggml-large-v3-turbo.bin", "ggml-base.en.bin"}, std::nullopt, "ggml-large-v3-turbo.bin"},
        {{"ggml-large-v3-turbo.bin", "ggml-base.en.bin"}, "ggml-base.en.bin", "ggml-base.en.bin"},
    };
    for (const Case& c : cases) {
        // All rows run in one test body, so the reset is done by hand. Without it the one file of
        // the first row would still lie there in the second, giving four installed models instead
        // of three.
        SetUp();
        for (const QString& name : c.files)
            place(name);
        if (c.userDefault) UserDefaults::standard().set(SettingsKey::model, *c.userDefault);
        const std::optional<QString> expected = c.chosen ? std::optional(inFolder(*c.chosen)) : std::nullopt;
        EXPECT_EQ(ModelStore::activeModelURL(), expected) << c.files.join(' ').toStdString();
        EXPECT_EQ(ModelStore::installedModels().size(), c.files.size()); // still listed as present
    }
}

TEST_F(ModelStoreTest, ParakeetFilesAreNoWhisperModels) {
    // They share the folder; picking one as the Whisper default would fail every dictation.
    place(QStringLiteral("ggml-parakeet-tdt-0.6b-v3-q8_0.bin"));
    EXPECT_TRUE(ModelStore::installedModels().isEmpty());
    EXPECT_FALSE(ModelStore::activeModelURL());
    EXPECT_FALSE(ModelStore::modelURL(TranscriptionModelID::parakeetMultilingual));
    EXPECT_FALSE(ModelStore::isWhisperModelInstalled(TranscriptionModelID::parakeetMultilingual));
}

TEST_F(ModelStoreTest, InstalledMeansTheExactPublishedSize) {
    const auto model = TranscriptionModelID::whisperSmallEnglish;
    // One byte short: modelURL() goes by the name and still finds the file, while
    // isWhisperModelInstalled() also compares the size and refuses it.
    place(fileName(model), expectedSize(model) - 1);
    EXPECT_EQ(ModelStore::modelURL(model), inFolder(fileName(model)));
    EXPECT_FALSE(ModelStore::isWhisperModelInstalled(model));
    place(fileName(model), expectedSize(model));
    EXPECT_TRUE(ModelStore::isWhisperModelInstalled(model));
    EXPECT_EQ(ModelStore::destinationPath(model), inFolder(QStringLiteral("ggml-small.en.bin")));
}

} // namespace
} // namespace tavo
