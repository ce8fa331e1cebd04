/*
 * Holds a second, handwritten copy of the model catalogue and compares it field by field with what
 * the lookup functions return. A change to an identifier, file name, size, address or digest in
 * the catalogue therefore has to be made here as well. The other tests check that raw values are
 * matched exactly and that a download address can be built on another hub.
 */
#include "core/TranscriptionModel.h"

#include <gtest/gtest.h>

using namespace tavo;

namespace {

TEST(CatalogueTest, EveryModelMatchesThePublishedFile) {
    struct Row {
        TranscriptionModelID id;
        const char* raw;
        const char* name;
        bool parakeet;
        const char* file;
        std::int64_t size;
        const char* url;
        const char* sha256; // as the model hub publishes it
    };
    // The rows stand in the order of allTranscriptionModels, since the loop pairs them by index.
    // The multilingual Parakeet address names one revision by its hash, while the others follow
    // the main branch.
    const Row rows[] = {
        {TranscriptionModelID::parakeetEnglish, "parakeetEnglish", "Parakeet TDT v2 — English", true,
         "ggml-parakeet-tdt-0.6b-v2-f16.bin", 1237448348,
         "https://huggingface.co/JoaoZaokk/parakeet-tdt-0.6b-v2-ggml/resolve/main/ggml-parakeet-tdt-0.6b-v2-f16.bin",
         "1af0aed998520343d0f9b9b96b3b351accccb2d87a53c98f08015c5b408256cd"},
        {TranscriptionModelID::parakeetMultilingual, "parakeetMultilingual", "Parakeet TDT v3 — Multilingual", true,
         "ggml-parakeet-tdt-0.6b-v3-q8_0.bin", 668757119,
         "https://huggingface.co/ggml-org/parakeet-GGUF/resolve/35156454d1a39de06863303dd209fd2bed6ee079/"
         "ggml-parakeet-tdt-0.6b-v3-q8_0.bin",
         "4d64e9e96c2792186d072fde0034df0ad670cf680a2f53069052ead827fd600e"},
        {TranscriptionModelID::whisperLargeTurbo, "whisperLargeTurbo", "Whisper Large v3 Turbo", false,
         "ggml-large-v3-turbo.bin", 1624555275,
         "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-large-v3-turbo.bin",
         "1fc70f774d38eb169993ac391eea357ef47c88757ef72ee5943879b7e8e2bc69"},
        {TranscriptionModelID::whisperSmallEnglish, "whisperSmallEnglish", "Whisper Small — English", false,
         "ggml-small.en.bin", 487614201, "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-small.en.bin",
         "c6138d6d58ecc8322097e0f987c32f1be8bb0a18532a3f88f734d1bbf9c41e5d"},
        {TranscriptionModelID::whisperBaseEnglish, "whisperBaseEnglish", "Whisper Base — English", false,
         "ggml-base.en.bin", 147964211, "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-base.en.bin",
         "a03779c86df3323075f5e796cb2ce5029f00ec8869eee3fdfb897afe36c6d002"},
    };
    // This must stop the test on a mismatch: the loop indexes the catalogue by the row count and
    // would run past the end of a shorter one.
    ASSERT_EQ(std::size(rows), allTranscriptionModels.size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.raw);
        EXPECT_EQ(allTranscriptionModels[i], r.id);
        EXPECT_EQ(rawValue(r.id), QString::fromUtf8(r.raw));
        // With the line above, this checks the raw value in both directions, so a name written by
        // rawValue() finds its model again.
        EXPECT_EQ(transcriptionModelFromRaw(QString::fromUtf8(r.raw)), r.id);
        EXPECT_EQ(displayName(r.id), QString::fromUtf8(r.name));
        EXPECT_EQ(isParakeet(r.id), r.parakeet);
        EXPECT_EQ(fileName(r.id), QString::fromUtf8(r.file));
        EXPECT_EQ(expectedSize(r.id), r.size);
        EXPECT_EQ(downloadURL(r.id).toString(), QString::fromUtf8(r.url));
        // A digest off by one character would reject every genuine download.
        EXPECT_EQ(expectedSHA256(r.id), QString::fromLatin1(r.sha256));
    }
    // The name has 30 characters, and its long dash takes three bytes in UTF-8, which makes 32. A
    // plain hyphen in its place would give 30.
    EXPECT_EQ(displayName(TranscriptionModelID::parakeetMultilingual).toUtf8().size(), 32);
}

TEST(CatalogueTest, RawValuesAreExact) {
    // A capital first letter or the mere beginning of a name finds nothing; there is no matching
    // by prefix or without regard to case.
    for (const char* bad : {"WhisperBaseEnglish", "", "whisperBase", "parakeet"})
        EXPECT_FALSE(transcriptionModelFromRaw(QString::fromUtf8(bad)).has_value()) << bad;
}

// The other hub's own path, /hub/, is kept and the repository path follows it without a doubled
// slash.
TEST(CatalogueTest, DownloadAddressFollowsAnotherHub) {
    EXPECT_EQ(downloadURL(TranscriptionModelID::whisperSmallEnglish, QUrl(QStringLiteral("http://127.0.0.1:8080/hub/")))
                  .toString(),
              QStringLiteral("http://127.0.0.1:8080/hub/ggerganov/whisper.cpp/resolve/main/ggml-small.en.bin"));
}

} // namespace
