#pragma once

#include <QString>

#include <cstdint>

namespace tavo::test {

// Model files with the dimensions of the published recognition models and random weights.
// Compute time depends on a model's shapes, not on its weight values, so such a file takes as
// long to load and to transcribe with as the real one; the text it produces is garbage. The
// files are as large as the real ones (up to 1.6 GB): write them to a scratch folder and
// delete them after use.

// Dictated speech runs at about 2.8 words, or 3.7 tokens, a second: 111 tokens in a 30 s window.
inline constexpr double speechTokensPerSecond = 3.7;

struct WhisperShape {
    QString name;
    std::int32_t vocabulary = 51864;   // 51865 and more: a multilingual model
    std::int32_t storedTokens = 50256; // tokens written in the file; the engine names the others
    std::int32_t audioState = 512;
    std::int32_t audioHeads = 8;
    std::int32_t audioLayers = 6;
    std::int32_t textState = 512;
    std::int32_t textHeads = 8;
    std::int32_t textLayers = 6;
    std::int32_t mels = 80;
    // The published file's size: the vocabulary's token texts are lengthened to match it. 0:
    // shortest texts, for cut-down shapes.
    std::int64_t publishedSize = 0;

    bool multilingual() const { return vocabulary >= 51865; }

    static WhisperShape baseEnglish();
    static WhisperShape smallEnglish();
    static WhisperShape largeV3Turbo();
};

struct ParakeetShape {
    QString name;
    std::int32_t vocabulary = 1024;
    std::int32_t audioLayers = 24;
    bool eightBit = false; // q8_0 weights instead of 16-bit floats
    std::int64_t publishedSize = 0;

    static ParakeetShape v2F16();
    static ParakeetShape v3Q8();
};

// Bytes of a file of `shape` with the shortest token texts: the published size can be matched
// only when this is not larger.
std::int64_t minimumFileSize(const WhisperShape& shape);
std::int64_t minimumFileSize(const ParakeetShape& shape);

// A Whisper model whose decoder emits `tokensPerWindow` different tokens (at most 200) in each
// of the first `windows` 30 s windows of audio and then ends the window, as a real model does on
// speech. Later windows may end earlier: each window's prompt holds the text before it, so where
// a window ends depends on how many came before. False when the file cannot be written or the
// published size cannot be matched.
bool writeWhisperModel(const QString& path, const WhisperShape& shape, int tokensPerWindow, int windows = 1);
// Changes the token count of a model made by writeWhisperModel in place: only the decoder's
// position table is rewritten (2.3 MB at most), so one file serves every clip length.
bool setWhisperTokensPerWindow(const QString& path, const WhisperShape& shape, int tokensPerWindow, int windows = 1);

// A Parakeet model whose decoder emits one token every `framesPerToken` encoder frames of 80 ms
// (1 to 4; 3 gives 4.2 tokens a second).
bool writeParakeetModel(const QString& path, const ParakeetShape& shape, int framesPerToken = 3);

} // namespace tavo::test
