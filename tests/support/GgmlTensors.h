#pragma once

// What the generated model files share: ggml's tensor records and the layer list of a Whisper
// encoder or decoder block.

#include <cstdint>
#include <string>
#include <vector>

namespace tavo::test {

constexpr std::uint32_t ggmlMagic = 0x67676d6c; // "ggml"

enum TensorType : std::int32_t { f32 = 0, f16 = 1, q8_0 = 8, i32 = 26 };

struct Tensor {
    std::string name;
    std::vector<std::int32_t> shape; // innermost dimension first
    TensorType type;

    std::int64_t elements() const;
    std::int64_t dataBytes() const;
    // The record: dimension count, name length, type, the dimensions, the name and the data.
    std::int64_t fileBytes() const;
};

// Rounds towards zero; too small gives a signed zero, too large the largest half.
std::uint16_t toHalf(float value);

// The tensors of one Whisper block of width `n` under `prefix` ("encoder.blocks.0."), in the
// order the converter writes them; decoder blocks also attend to the audio (`cross`).
void appendWhisperBlock(std::vector<Tensor>& list, const std::string& prefix, std::int32_t n, bool cross);

} // namespace tavo::test
