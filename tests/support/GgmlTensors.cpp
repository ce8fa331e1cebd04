/*
 * Computes the sizes of tensor records, converts floats to halves and lists the tensors of a
 * Whisper block, so that a file's size can be worked out from shapes alone.
 */
#include "support/GgmlTensors.h"

#include <cstring>

namespace tavo::test {

std::int64_t Tensor::elements() const {
    std::int64_t count = 1;
    for (const std::int32_t n : shape)
        count *= n;
    return count;
}

// q8_0 packs 32 elements into 34 bytes, so 64 elements take 68. The division comes first, so the
// element count must be a multiple of 32.
std::int64_t Tensor::dataBytes() const {
    switch (type) {
    case f16: return elements() * 2;
    case q8_0: return elements() / 32 * 34;
    default: return elements() * 4;
    }
}

// A float tensor "a.bias" of shape {8} takes 12 + 4 + 6 + 32 = 54 bytes.
std::int64_t Tensor::fileBytes() const {
    return 12 + 4 * static_cast<std::int64_t>(shape.size()) + static_cast<std::int64_t>(name.size()) + dataBytes();
}

std::uint16_t toHalf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint32_t sign = (bits >> 16) & 0x8000u;
    // Moves the exponent from bias 127 to bias 15: 1.0 gets 15 and becomes 0x3c00. Results of 0 or
    // less become zero, even where a subnormal half could hold the value.
    const int exponent = static_cast<int>((bits >> 23) & 0xffu) - 127 + 15;
    if (exponent <= 0) return static_cast<std::uint16_t>(sign);
    if (exponent >= 31) return static_cast<std::uint16_t>(sign | 0x7bffu);
    return static_cast<std::uint16_t>(sign | (static_cast<std::uint32_t>(exponent) << 10) | ((bits & 0x7fffffu) >> 13));
}

namespace {

void appendAttention(std::vector<Tensor>& list, const std::string& prefix, std::int32_t n) {
    list.push_back({prefix + "_ln.weight", {n}, f32});
    list.push_back({prefix + "_ln.bias", {n}, f32});
    list.push_back({prefix + ".query.weight", {n, n}, f16});
    list.push_back({prefix + ".query.bias", {n}, f32});
    list.push_back({prefix + ".key.weight", {n, n}, f16});
    list.push_back({prefix + ".value.weight", {n, n}, f16});
    list.push_back({prefix + ".value.bias", {n}, f32});
    list.push_back({prefix + ".out.weight", {n, n}, f16});
    list.push_back({prefix + ".out.bias", {n}, f32});
}

} // namespace

// Adds 15 tensors, or 24 with `cross`; the key projection has no bias.
void appendWhisperBlock(std::vector<Tensor>& list, const std::string& prefix, std::int32_t n, bool cross) {
    list.push_back({prefix + "mlp_ln.weight", {n}, f32});
    list.push_back({prefix + "mlp_ln.bias", {n}, f32});
    list.push_back({prefix + "mlp.0.weight", {n, 4 * n}, f16});
    list.push_back({prefix + "mlp.0.bias", {4 * n}, f32});
    list.push_back({prefix + "mlp.2.weight", {4 * n, n}, f16});
    list.push_back({prefix + "mlp.2.bias", {n}, f32});
    appendAttention(list, prefix + "attn", n);
    if (cross) appendAttention(list, prefix + "cross_attn", n);
}

} // namespace tavo::test
