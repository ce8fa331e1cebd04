// Our declarations of the sherpa-onnx C API against the real library, without a model: every
// field set to a name of its own must come back under that field in the library's own dump.
#include "core/TavoError.h"
#include "support/TestSupport.h"
#include "voice/SherpaOnnxLibrary.h"
#include "voice/SherpaOnnxVoiceRuntime.h"

#include <QFile>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace tavo {
namespace {

// Exercises the sherpa-onnx C interface without a voice model, reading what the library says on
// standard error. One test fills a config with a different value per field, lets creation fail and
// looks for the values in the printed dump. The next goes through SherpaOnnxVoiceRuntime with
// folders that lack one model file at a time, so the complaint shows which option was given which
// path. The last covers library paths that cannot be loaded. A StandardErrorCapture has to exist
// before the call whose output is wanted, and its text is read after that call.
const QString libraryPath = QStringLiteral(TAVO_VOICE_RUNTIME_LIBRARY);

// The library prints with fprintf.
using test::StandardErrorCapture;

TEST(SherpaOnnxLayoutTest, EveryFieldIsReadUnderItsOwnName) {
    const auto library = SherpaOnnxLibrary::open(libraryPath);
    // The struct layout and the wording of the dump belong to one release, so a library upgrade
    // shows up here first and both need checking again.
    EXPECT_EQ(library->version(), QStringLiteral("2.0.3"));

    // The braces zero the struct, so a field not assigned below reaches the library as null or 0
    // instead of a stray pointer.
    sherpa::TtsConfig c{};
    // These lists are filled by position, so their order has to follow the struct declarations. A
    // member added or moved there must be added or moved here too.
    c.model.vits = {"/nx/VITS_MODEL",  "/nx/VITS_LEXICON", "/nx/VITS_TOKENS", "/nx/VITS_DATADIR", 0.11f, 0.22f, 0.33f,
                    "/nx/VITS_DICTDIR"};
    c.model.num_threads = 7;
    c.model.debug = 1;
    c.model.provider = "PROVIDER_SENTINEL";
    c.model.matcha = {
        "/nx/MATCHA_AM", "/nx/MATCHA_VOCODER", "/nx/MATCHA_LEXICON", "/nx/MATCHA_TOKENS", "/nx/MATCHA_DATADIR", 0.44f,
        0.55f,           "/nx/MATCHA_DICTDIR"};
    // Struct order and dump order differ: the lexicon is the seventh value here, while the
    // expected text below has it fourth, before data_dir.
    c.model.kokoro = {"/nx/KOKORO_MODEL", "/nx/KOKORO_VOICES",  "/nx/KOKORO_TOKENS", "/nx/KOKORO_DATADIR", 0.66f,
                      "/nx/KOKORO_DICT",  "/nx/KOKORO_LEXICON", "KOKORO_LANG"};
    c.model.kitten = {"/nx/KITTEN_MODEL",  "/nx/KITTEN_VOICES", "/nx/KITTEN_TOKENS", "/nx/KITTEN_DATADIR", 0.77f,
                      "/nx/KITTEN_LEXICON"};
    // Four floats of the same type sit side by side at the end. Their different values are what
    // tells feat_scale from t_shift, target_rms or guidance_scale in the dump.
    c.model.zipvoice = {"/nx/ZIP_TOKENS",
                        "/nx/ZIP_ENCODER",
                        "/nx/ZIP_DECODER",
                        "/nx/ZIP_VOCODER",
                        "/nx/ZIP_DATADIR",
                        "/nx/ZIP_LEXICON",
                        0.12f,
                        0.34f,
                        0.56f,
                        0.78f};
    // The closing 33 is an integer behind seven pointers. It comes back as
    // voice_embedding_cache_capacity only if those seven slots are all declared.
    c.model.pocket = {"/nx/POCKET_LM_FLOW",   "/nx/POCKET_LM_MAIN", "/nx/POCKET_ENCODER",   "/nx/POCKET_DECODER",
                      "/nx/POCKET_TEXT_COND", "/nx/POCKET_VOCAB",   "/nx/POCKET_TOKSCORES", 33};
    c.model.supertonic = {"/nx/ST_DURPRED", "/nx/ST_TEXTENC", "/nx/ST_VECEST",    "/nx/ST_VOCODER",
                          "/nx/ST_TTSJSON", "/nx/ST_UNIIDX",  "/nx/ST_VOICESTYLE"};
    // The outer fields follow the nested model struct, so they also catch a wrong size in it: one
    // missing pointer there would shift the offsets of these.
    c.rule_fsts = "/nx/RULE_FSTS";
    c.max_num_sentences = 9;
    c.rule_fars = "/nx/RULE_FARS";
    c.silence_scale = 0.123f;

    StandardErrorCapture capture;
    const sherpa::OfflineTts* tts = library->createOfflineTts(&c);
    const QString dump = capture.text();
    // None of the model paths is meant to exist, so creation has to fail. A non-fatal check lets
    // the destroy call below still release an object that was created after all; normally that
    // call receives null.
    EXPECT_EQ(tts, nullptr);
    library->destroyOfflineTts(tts);

    // Each entry must appear as one unbroken stretch of the dump, which ties a value to its name
    // and to its neighbours. The order of the entries themselves does not matter.
    const QStringList expected = {
        // The slots the dump does not print (vits data_dir and dict_dir, the matcha and kokoro
        // dictionaries) are fixed by their neighbours, which it does.
        QStringLiteral(R"(vits=OfflineTtsVitsModelConfig(model="/nx/VITS_MODEL", lexicon="/nx/VITS_LEXICON", )"
                       R"(tokens="/nx/VITS_TOKENS", noise_scale=0.11, noise_scale_w=0.22, length_scale=0.33))"),
        QStringLiteral(
            R"(matcha=OfflineTtsMatchaModelConfig(acoustic_model="/nx/MATCHA_AM", vocoder="/nx/MATCHA_VOCODER", )"
            R"(lexicon="/nx/MATCHA_LEXICON", tokens="/nx/MATCHA_TOKENS", data_dir="/nx/MATCHA_DATADIR", )"
            R"(noise_scale=0.44, length_scale=0.55))"),
        QStringLiteral(R"(kokoro=OfflineTtsKokoroModelConfig(model="/nx/KOKORO_MODEL", voices="/nx/KOKORO_VOICES", )"
                       R"(tokens="/nx/KOKORO_TOKENS", lexicon="/nx/KOKORO_LEXICON", data_dir="/nx/KOKORO_DATADIR", )"
                       R"(length_scale=0.66, lang="KOKORO_LANG"))"),
        QStringLiteral(
            R"(zipvoice=OfflineTtsZipvoiceModelConfig(tokens="/nx/ZIP_TOKENS", encoder="/nx/ZIP_ENCODER", )"
            R"(decoder="/nx/ZIP_DECODER", vocoder="/nx/ZIP_VOCODER", data_dir="/nx/ZIP_DATADIR", )"
            R"(lexicon="/nx/ZIP_LEXICON", feat_scale=0.12, t_shift=0.34, target_rms=0.56, guidance_scale=0.78))"),
        QStringLiteral(R"(kitten=OfflineTtsKittenModelConfig(model="/nx/KITTEN_MODEL", voices="/nx/KITTEN_VOICES", )"
                       R"(tokens="/nx/KITTEN_TOKENS", lexicon="/nx/KITTEN_LEXICON", data_dir="/nx/KITTEN_DATADIR", )"
                       R"(length_scale=0.77))"),
        QStringLiteral(
            R"(pocket=OfflineTtsPocketModelConfig(lm_flow="/nx/POCKET_LM_FLOW", lm_main="/nx/POCKET_LM_MAIN", )"
            R"(encoder="/nx/POCKET_ENCODER", decoder="/nx/POCKET_DECODER", text_conditioner="/nx/POCKET_TEXT_COND", )"
            R"(vocab_json="/nx/POCKET_VOCAB", token_scores_json="/nx/POCKET_TOKSCORES", )"
            R"(voice_embedding_cache_capacity=33))"),
        QStringLiteral(
            R"(supertonic=OfflineTtsSupertonicModelConfig(duration_predictor="/nx/ST_DURPRED", )"
            R"(text_encoder="/nx/ST_TEXTENC", vector_estimator="/nx/ST_VECEST", vocoder="/nx/ST_VOCODER", )"
            R"(tts_json="/nx/ST_TTSJSON", unicode_indexer="/nx/ST_UNIIDX", voice_style="/nx/ST_VOICESTYLE"))"),
        QStringLiteral(R"(num_threads=7, debug=True, provider="PROVIDER_SENTINEL"))"),
        QStringLiteral(
            R"(rule_fsts="/nx/RULE_FSTS", rule_fars="/nx/RULE_FARS", max_num_sentences=9, silence_scale=0.123))"),
    };
    for (const QString& part : expected)
        EXPECT_TRUE(dump.contains(part)) << part.toStdString() << "\nnot in:\n" << dump.toStdString();
}

// Leaves out one file per round and expects the library to name the option that belongs to it. A
// path put into the wrong field would be reported under another option.
TEST(SherpaOnnxLayoutTest, OurRuntimeGivesEachModelFileItsOwnField) {
    const QStringList files = {QStringLiteral("lm_flow.int8.onnx"),     QStringLiteral("lm_main.int8.onnx"),
                               QStringLiteral("encoder.onnx"),          QStringLiteral("decoder.int8.onnx"),
                               QStringLiteral("text_conditioner.onnx"), QStringLiteral("vocab.json"),
                               QStringLiteral("token_scores.json")};
    // Runs parallel to files: entry i is the option that must receive files[i], so both lists have
    // to change together.
    const QStringList fields = {QStringLiteral("--pocket-lm-flow"),          QStringLiteral("--pocket-lm-main"),
                                QStringLiteral("--pocket-encoder"),          QStringLiteral("--pocket-decoder"),
                                QStringLiteral("--pocket-text-conditioner"), QStringLiteral("--pocket-vocab-json"),
                                QStringLiteral("--pocket-token-scores-json")};
    // One runtime serves all eight failing loads, so a failed load must leave it able to try
    // again.
    SherpaOnnxVoiceRuntime runtime(libraryPath);
    for (qsizetype missing = 0; missing < files.size(); ++missing) {
        SCOPED_TRACE(files[missing].toStdString());
        // The round depends on the missing file really being absent, so it cannot share a folder
        // with the round before.
        const QString folder = test::makeScratchDir(QStringLiteral("pocket"));
        for (qsizetype i = 0; i < files.size(); ++i)
            if (i != missing) QFile(folder + QLatin1Char('/') + files[i]).open(QIODevice::WriteOnly);
        StandardErrorCapture capture;
        EXPECT_THROW(runtime.loadModel(folder), TavoError);
        const QString said = capture.text();
        // With missing at 2 the text sought is --pocket-encoder '<folder>/encoder.onnx' does not
        // exist.
        EXPECT_TRUE(said.contains(fields[missing] + QStringLiteral(" '") + folder + QLatin1Char('/') + files[missing] +
                                  QStringLiteral("' does not exist")))
            << said.toStdString();
    }

    // Every file there but empty: the library refuses to load it, and nothing crashes.
    const QString folder = test::makeScratchDir(QStringLiteral("pocket"));
    for (const QString& file : files)
        QFile(folder + QLatin1Char('/') + file).open(QIODevice::WriteOnly);
    StandardErrorCapture capture;
    try {
        runtime.loadModel(folder);
        // ADD_FAILURE does not leave the test, unlike FAIL, so the captured output is still
        // checked below.
        ADD_FAILURE() << "an empty model loaded";
    } catch (const TavoError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The local voice model in %1 could not be loaded.").arg(folder));
    }
    // This line on standard error shows that the refusal came from creating the engine, after the
    // file checks had passed.
    EXPECT_TRUE(capture.text().contains(QStringLiteral("Failed to create OfflineTts")));
}

TEST(SherpaOnnxLayoutTest, AMissingLibraryIsReportedNotFatal) {
    // Construction stands outside the try block: a bad library path must not throw here but
    // surface at loadModel.
    SherpaOnnxVoiceRuntime runtime(test::scratchRoot() + QStringLiteral("/no-such/libsherpa-onnx-c-api.so"));
    try {
        runtime.loadModel(test::scratchRoot());
        FAIL() << "loaded without a library";
    } catch (const TavoError& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("The voice engine is unavailable: "))) << error.what();
    }
    const QString notALibrary =
        test::makeScratchDir(QStringLiteral("lib")) + QStringLiteral("/libsherpa-onnx-c-api.so");
    // This path exists but holds plain text, so opening it fails at loading the library rather
    // than at finding the file.
    QFile fake(notALibrary);
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not an ELF file");
    // Closing flushes the buffered text, so the loader meets the finished file.
    fake.close();
    EXPECT_THROW(SherpaOnnxLibrary::open(notALibrary), TavoError);
}

} // namespace
} // namespace tavo
