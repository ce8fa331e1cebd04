/*
 * Builds a complete small speech model in memory and can save it to a file. One Writer appends
 * each section in turn: hyper-parameters, mel filters and window, durations, vocabulary, then
 * tensor records. No offsets are written, so a value in the header sections is known by its
 * position alone. All random values come from the Writer's one generator, so adding, removing or
 * reordering a random draw changes every random value after it, while the same seed and fields
 * give the same bytes.
 */
#include "support/TinyParakeetModel.h"

#include <QFile>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace tavo::test {
namespace {

// Hyper-parameters, in file order. Every value lies within the loader's limits.
constexpr int32_t vocabularySize = 64;
constexpr int32_t audioContext = 1000;
constexpr int32_t audioState = 16;
constexpr int32_t audioHeads = 2;
constexpr int32_t audioLayers = 1;
// Must stay a multiple of the subsampling factor, since the pre-encoder's input width is worked
// out as mels / subsampling * channels: 16 / 8 * 4 = 8.
constexpr int32_t mels = 16;
constexpr int32_t ftypeF32 = 0;
constexpr int32_t fftSize = 512;
constexpr int32_t subsampling = 8;
constexpr int32_t subsamplingChannels = 4;
constexpr int32_t convKernel = 9;
constexpr int32_t predictionDim = 16;
constexpr int32_t durationCount = 5;
constexpr int32_t maxTokensPerStep = 10;

constexpr int32_t typeF32 = 0;
constexpr int32_t typeI32 = 26;
// Durations are frame skips; the last one jumps past any audio a test feeds.
constexpr uint32_t durations[durationCount] = {0, 1, 2, 3, 1000000};
// The index in the vocabulary where the word is stored; the joint bias points at the same index,
// so the two must agree.
constexpr int wordToken = 1;
// Large beside the joint weights, which lie within ±0.02, so the biased outputs win whatever the
// random part adds.
constexpr float dominantBias = 30.0f;

class Writer {
public:
    explicit Writer(unsigned seed) : random_(seed) {}

    void i32(int32_t v) { raw(&v, sizeof v); }
    void u32(uint32_t v) { raw(&v, sizeof v); }
    void f32(float v) { raw(&v, sizeof v); }
    // A byte count, then the bytes with no terminator. The count is of UTF-8 bytes, not
    // characters, so a non-ASCII word takes a larger one.
    void text(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        bytes_.append(s.data(), static_cast<qsizetype>(s.size()));
    }

    // One tensor record: dimensions, name, then the values (random unless given).
    void tensor(const std::string& name, std::initializer_list<int32_t> shape, float scale = 0.02f,
                const std::vector<float>& values = {}) {
        // The name's length comes before the shape but its bytes come after it, so text() cannot
        // be used for tensor names.
        i32(static_cast<int32_t>(shape.size()));
        i32(static_cast<int32_t>(name.size()));
        i32(typeF32);
        int64_t count = 1;
        for (int32_t n : shape) {
            i32(n);
            count *= n;
        }
        bytes_.append(name.data(), static_cast<qsizetype>(name.size()));
        // Given values are written as they are, without a check against the shape, so the caller
        // must pass exactly as many as the dimensions multiply to. They also draw nothing from the
        // generator.
        if (!values.empty()) {
            for (float v : values)
                f32(v);
            return;
        }
        std::uniform_real_distribution<float> uniform(-scale, scale);
        for (int64_t i = 0; i < count; ++i)
            f32(uniform(random_));
    }

    void constantTensor(const std::string& name, int32_t n, float value) {
        tensor(name, {n}, 0, std::vector<float>(static_cast<size_t>(n), value));
    }

    // Same record layout as tensor(), but with one 32-bit integer, zero, as its data.
    void batchCounter(const std::string& name) {
        i32(1);
        i32(static_cast<int32_t>(name.size()));
        i32(typeI32);
        i32(1);
        bytes_.append(name.data(), static_cast<qsizetype>(name.size()));
        i32(0);
    }

    float uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random_); }
    const QByteArray& bytes() const { return bytes_; }

private:
    void raw(const void* data, size_t size) {
        // The format is little-endian, as is every machine this builds on.
        bytes_.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }

    QByteArray bytes_;
    std::mt19937 random_;
};

// Normalisations get weight 1 and bias 0, and the batch norm mean 0 and variance 1, so they add no
// scaling or shift of their own; the other weights are random. The feed-forward parts widen 16 to
// 64 and back.
void writeEncoderLayer(Writer& w, int layer) {
    const std::string p = "encoder.layers." + std::to_string(layer) + ".";
    const int32_t s = audioState;
    w.constantTensor(p + "norm_feed_forward1.weight", s, 1.0f);
    w.constantTensor(p + "norm_feed_forward1.bias", s, 0.0f);
    w.tensor(p + "feed_forward1.linear1.weight", {s, 4 * s});
    w.tensor(p + "feed_forward1.linear2.weight", {4 * s, s});
    w.constantTensor(p + "norm_conv.weight", s, 1.0f);
    w.constantTensor(p + "norm_conv.bias", s, 0.0f);
    w.tensor(p + "conv.pointwise_conv1.weight", {s, 2 * s});
    w.tensor(p + "conv.depthwise_conv.weight", {convKernel, s});
    w.constantTensor(p + "conv.batch_norm.weight", s, 1.0f);
    w.constantTensor(p + "conv.batch_norm.bias", s, 0.0f);
    w.constantTensor(p + "conv.batch_norm.running_mean", s, 0.0f);
    w.constantTensor(p + "conv.batch_norm.running_var", s, 1.0f);
    w.batchCounter(p + "conv.batch_norm.num_batches_tracked");
    w.tensor(p + "conv.pointwise_conv2.weight", {s, s});
    w.constantTensor(p + "norm_self_att.weight", s, 1.0f);
    w.constantTensor(p + "norm_self_att.bias", s, 0.0f);
    // One row per head, each state / heads = 8 wide, so the state must divide evenly by the heads.
    w.tensor(p + "self_attn.pos_bias_u", {s / audioHeads, audioHeads});
    w.tensor(p + "self_attn.pos_bias_v", {s / audioHeads, audioHeads});
    for (const char* name : {"linear_q", "linear_k", "linear_v", "linear_out", "linear_pos"})
        w.tensor(p + "self_attn." + name + ".weight", {s, s});
    w.constantTensor(p + "norm_feed_forward2.weight", s, 1.0f);
    w.constantTensor(p + "norm_feed_forward2.bias", s, 0.0f);
    w.tensor(p + "feed_forward2.linear1.weight", {s, 4 * s});
    w.tensor(p + "feed_forward2.linear2.weight", {4 * s, s});
    w.constantTensor(p + "norm_out.weight", s, 1.0f);
    w.constantTensor(p + "norm_out.bias", s, 0.0f);
}

} // namespace

QByteArray TinyParakeetModel::bytes() const {
    Writer w(seed);
    w.u32(0x67676d6c); // "ggml"
    for (int32_t v :
         {vocabularySize, audioContext, audioState, audioHeads, audioLayers, mels, ftypeF32, fftSize, subsampling,
          subsamplingChannels, convKernel, predictionDim, int32_t(decoderLayers), durationCount, maxTokensPerStep})
        w.i32(v);

    // Mel filter bank and analysis window.
    const int32_t bins = fftSize / 2 + 1;
    w.i32(mels);
    w.i32(bins);
    // 16 * 257 = 4112 weights, drawn from zero upwards so that no filter takes energy away.
    for (int32_t i = 0; i < mels * bins; ++i)
        w.f32(w.uniform(0.0f, 0.01f));
    constexpr int32_t windowLength = 400;
    w.i32(windowLength);
    // A periodic Hann window: the divisor is the length, not the length minus one, so sample 0 is
    // 0 and sample 200 is the peak of 1.
    for (int32_t i = 0; i < windowLength; ++i)
        w.f32(0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * float(i) / float(windowLength)));
    for (uint32_t d : durations)
        w.u32(d);

    // Vocabulary: the blank token is implicit (id = count).
    w.i32(vocabularySize);
    // Exactly vocabularySize entries are written, matching the count before them. With an empty
    // word, entry 1 still gets a placeholder text, so the ids after it do not move.
    for (int32_t i = 0; i < vocabularySize; ++i) {
        if (i == 0)
            w.text("<unk>");
        else if (i == wordToken)
            w.text(word.isEmpty() ? std::string("\xE2\x96\x81unused") : "\xE2\x96\x81" + word.toStdString());
        else
            w.text("\xE2\x96\x81w" + std::to_string(i));
    }

    // Convolutional subsampling.
    const int32_t c = subsamplingChannels;
    // Maps the 8 values left per time step (2 mel bands times 4 channels) to the encoder's state
    // of 16.
    w.tensor("encoder.pre_encode.out.weight", {(mels / subsampling) * c, audioState});
    w.tensor("encoder.pre_encode.out.bias", {audioState});
    for (const char* conv : {"0", "2", "5"}) {
        w.tensor(std::string("encoder.pre_encode.conv.") + conv + ".weight", {3, 3, 1, c}, 0.3f);
        w.tensor(std::string("encoder.pre_encode.conv.") + conv + ".bias", {1, 1, c, 1});
    }
    // These 1x1 kernels mix the channels, 4 in and 4 out, which the 3x3 ones above, with a single
    // input channel per filter, do not.
    for (const char* conv : {"3", "6"}) {
        w.tensor(std::string("encoder.pre_encode.conv.") + conv + ".weight", {1, 1, c, c}, 0.3f);
        w.tensor(std::string("encoder.pre_encode.conv.") + conv + ".bias", {1, 1, c, 1});
    }
    for (int layer = 0; layer < audioLayers; ++layer)
        writeEncoderLayer(w, layer);

    // Prediction network.
    const int32_t p = predictionDim;
    // One row more than the vocabulary, 65 in all, so that the blank token has an embedding too.
    w.tensor("decoder.prediction.embed.weight", {p, vocabularySize + 1});
    for (int layer = 0; layer < decoderLayers; ++layer) {
        const std::string n = std::to_string(layer);
        // The factor 4 holds an LSTM's three gates and its cell candidate in one matrix: 4 * 16 =
        // 64 outputs.
        w.tensor("decoder.prediction.dec_rnn.lstm.weight_ih_l" + n, {p, 4 * p});
        w.tensor("decoder.prediction.dec_rnn.lstm.weight_hh_l" + n, {p, 4 * p});
        w.tensor("decoder.prediction.dec_rnn.lstm.bias_h_l" + n, {4 * p});
    }

    // Joint network: its output bias decides every step (token or blank, then the skip).
    const int32_t outputs = vocabularySize + 1 + durationCount;
    w.tensor("joint.pred.weight", {p, p});
    w.tensor("joint.pred.bias", {p});
    w.tensor("joint.enc.weight", {audioState, p});
    w.tensor("joint.enc.bias", {p});
    w.tensor("joint.joint_net.2.weight", {p, outputs});
    // The 70 outputs are 64 tokens at 0 to 63, the blank at 64 and the five durations at 65 to 69.
    std::vector<float> bias(static_cast<size_t>(outputs), 0.0f);
    // Index 1 makes the word win; with an empty word index 64, the blank, wins instead.
    bias[static_cast<size_t>(word.isEmpty() ? vocabularySize : wordToken)] = dominantBias;
    // Index 64 + 1 + 5 - 1 = 69 is the last duration, the skip of 1000000 frames.
    bias[static_cast<size_t>(vocabularySize + 1 + durationCount - 1)] = dominantBias;
    w.tensor("joint.joint_net.2.bias", {outputs}, 0, bias);
    return w.bytes();
}

bool TinyParakeetModel::writeTo(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray data = bytes();
    // QFile buffers what it is given, so a full disk may show only at the flush; both checks are
    // needed before reporting success. A failure can leave a partial file behind.
    return file.write(data) == data.size() && file.flush();
}

} // namespace tavo::test
