/*
 * Writes ggml model files with the tensor shapes and byte sizes of real Whisper and Parakeet
 * models but made-up weights, chosen to steer how many tokens decoding yields. A writer first adds
 * up the fixed bytes from the same tensor list it later writes, pads the token texts until the
 * total meets the published size, then streams header, filters, texts and tensors through Writer.
 * For Whisper the position table decides where a window ends, and setWhisperTokensPerWindow
 * replaces that table alone in an existing file. This works because the seeds are constants: a
 * later call rebuilds the vectors the file already holds.
 */
#include "support/RealShapeModels.h"

#include "support/GgmlTensors.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tavo::test {
namespace {

// Enough randomness for weights at the speed of a disk write (a file holds up to 800 million).
class FastRandom {
public:
    // A zero state would stay zero through the shifts and xors, so the lowest bit is forced on.
    // Seeds 4 and 5 therefore give the same sequence.
    explicit FastRandom(std::uint64_t seed) : state_(seed | 1) {}
    std::uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }

private:
    std::uint64_t state_;
};

// Widens a 16-bit float by moving the exponent from bias 15 to bias 127 and the mantissa up 13
// bits: 0x3c00 has exponent 15, which becomes 127 and gives 1.0. An exponent of 0 gives a signed
// zero. Infinities and NaNs have no case of their own, so the input must be finite.
float fromHalf(std::uint16_t half) {
    const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000u) << 16;
    const std::uint32_t exponent = (half >> 10) & 0x1fu;
    const std::uint32_t mantissa = half & 0x3ffu;
    std::uint32_t bits = sign;
    if (exponent != 0) bits |= ((exponent - 15 + 127) << 23) | (mantissa << 13); // never subnormal here
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Random signs and mantissas over four octaves below 2^(top + 1): no zeros, subnormals or
// infinities, whose arithmetic could run at another speed than real weights.
void fillHalves(std::span<std::uint16_t> out, int top, FastRandom& random) {
    std::size_t i = 0;
    while (i < out.size()) {
        std::uint64_t bits = random.next();
        // One 64-bit draw serves four values of 16 bits: bit 0 is the sign, bits 1 and 2 lower the
        // exponent by 0 to 3, and bits 3 to 12 are the mantissa.
        for (int k = 0; k < 4 && i < out.size(); ++k, bits >>= 16) {
            // With top -5 the exponent field runs from 10 down to 7, so magnitudes lie from 2^-8
            // to just under 2^-4. The field has to stay within 1 to 30, which holds for top from
            // -11 to 15.
            const auto exponent = static_cast<std::uint32_t>(top + 15 - static_cast<int>((bits >> 1) & 3u));
            out[i++] = static_cast<std::uint16_t>(((bits & 1u) << 15) | (exponent << 10) | ((bits >> 3) & 0x3ffu));
        }
    }
}

// Token texts: each its base text, lengthened so the whole file has `fileSize` bytes.
std::vector<std::string> tokenTexts(const std::vector<std::string>& base, std::int64_t otherBytes,
                                    std::int64_t fileSize, std::size_t fixedToken, bool& ok) {
    std::vector<std::string> texts = base;
    ok = true;
    if (fileSize <= 0) return texts;
    std::int64_t used = otherBytes;
    for (const std::string& text : base)
        used += 4 + static_cast<std::int64_t>(text.size());
    std::int64_t missing = fileSize - used;
    // Texts can grow but not shrink, so a target below the base size cannot be met.
    if (missing < 0) {
        ok = false;
        return texts;
    }
    // The fixed token takes no padding, so the division is by one less than the number of texts,
    // and there must be at least two. Three texts with 7 bytes missing give share 3 and remainder
    // 1: the two open texts grow by 4 and 3.
    const std::int64_t share = missing / static_cast<std::int64_t>(texts.size() - 1);
    std::int64_t remainder = missing % static_cast<std::int64_t>(texts.size() - 1);
    for (std::size_t id = 0; id < texts.size(); ++id) {
        if (id == fixedToken) continue;
        const std::int64_t extra = share + (remainder > 0 ? 1 : 0);
        if (remainder > 0) --remainder;
        // Texts such as "w12" stay distinct after padding, because the added letters cannot be
        // read as further digits of the id.
        texts[id].append(static_cast<std::size_t>(extra), 'a');
    }
    return texts;
}

// Collects output in memory and writes it in pieces of about 8 MiB. The first failed open or write
// clears ok_ for good, so callers check once, through finish(). Without that call the bytes still
// in buffer_ are lost, as no destructor writes them.
class Writer {
public:
    explicit Writer(const QString& path) : file_(path) { ok_ = file_.open(QIODevice::WriteOnly | QIODevice::Truncate); }

    // Writes the value's bytes as they lie in memory, so the argument's type sets the width of the
    // field.
    template <typename T> void put(T value) { append(&value, sizeof value); }
    void text(const std::string& text) {
        put(static_cast<std::uint32_t>(text.size()));
        append(text.data(), text.size());
    }
    void floats(std::span<const float> values) { append(values.data(), values.size_bytes()); }
    // The fields come in the order in which setWhisperTokensPerWindow reads them back: number of
    // dimensions, name length, type, dimensions, then the name without a terminator.
    void tensorHeader(const Tensor& tensor) {
        put(static_cast<std::int32_t>(tensor.shape.size()));
        put(static_cast<std::int32_t>(tensor.name.size()));
        put(static_cast<std::int32_t>(tensor.type));
        for (const std::int32_t n : tensor.shape)
            put(n);
        append(tensor.name.data(), tensor.name.size());
    }
    void append(const void* data, std::size_t size) {
        buffer_.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
        if (buffer_.size() >= (8 << 20)) flush();
    }
    bool finish() {
        flush();
        return ok_ && file_.flush();
    }
    // Leaves out what is still in buffer_, so it gives the full length only after finish().
    qint64 size() const { return file_.size(); }

private:
    void flush() {
        if (ok_ && !buffer_.isEmpty()) ok_ = file_.write(buffer_) == buffer_.size();
        // Emptied even after a failure, so a full disk does not make the buffer grow with the rest
        // of the model.
        buffer_.clear();
    }

    QFile file_;
    QByteArray buffer_;
    bool ok_ = false;
};

// Writes a tensor's data: 16-bit weights around `top`, q8_0 blocks of the same range, or 32-bit
// values from `value`.
void writeData(Writer& out, const Tensor& tensor, FastRandom& random, int top,
               const std::function<float(std::int64_t)>& value) {
    // A multiple of 32, so a chunk never splits a q8_0 block, and small enough that the large
    // 16-bit and q8_0 tensors are not held in memory whole.
    constexpr std::int64_t chunk = 1 << 20;
    if (tensor.type == f16) {
        std::vector<std::uint16_t> halves;
        for (std::int64_t done = 0; done < tensor.elements(); done += chunk) {
            halves.resize(static_cast<std::size_t>(std::min(chunk, tensor.elements() - done)));
            fillHalves(halves, top, random);
            out.append(halves.data(), halves.size() * 2);
        }
    } else if (tensor.type == q8_0) {
        // The scale maps a stored 127 to 2^(top + 1): with top -5 it is 0.0625 / 127, about
        // 0.00049. A block of 32 values takes 34 bytes, the 16-bit scale and then 32 signed bytes.
        const std::uint16_t scale = toHalf(std::ldexp(1.0f, top + 1) / 127.0f);
        std::vector<char> blocks;
        for (std::int64_t done = 0; done < tensor.elements(); done += chunk) {
            // The division drops a remainder, so the element count must be a multiple of 32 or the
            // data comes out short.
            const std::int64_t count = std::min(chunk, tensor.elements() - done) / 32;
            blocks.resize(static_cast<std::size_t>(count * 34));
            for (std::int64_t b = 0; b < count; ++b) {
                char* block = blocks.data() + b * 34;
                std::memcpy(block, &scale, 2);
                for (int k = 0; k < 32; k += 8) {
                    const std::uint64_t bits = random.next();
                    std::memcpy(block + 2 + k, &bits, 8);
                }
            }
            out.append(blocks.data(), blocks.size());
        }
    } else if (tensor.type == i32) {
        for (std::int64_t i = 0; i < tensor.elements(); ++i)
            out.put(std::int32_t{0});
    } else {
        // This is the one branch that calls `value`, once per element in file order; for the other
        // types callers may pass an empty function.
        std::vector<float> values(static_cast<std::size_t>(tensor.elements()));
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = value(static_cast<std::int64_t>(i));
        out.floats(values);
    }
}

// ---- Whisper ----

constexpr std::int32_t whisperAudioContext = 1500;
constexpr std::int32_t whisperTextContext = 448;
constexpr std::int32_t whisperFilterBins = 201;
constexpr int weightTop = -5;   // weights within ±0.0625
constexpr int embeddingTop = 3; // token embeddings within ±16
constexpr float positionScale = 100.0f;
constexpr float endOfTextScale = 12.0f; // as large as the other tokens: no position picks it by chance
constexpr std::uint32_t positionSeed = 11;
// setWhisperTokensPerWindow rebuilds the end-of-text vector from this seed instead of reading it
// from the file. With another seed, a table rewritten in an existing file would point away from
// the embedding stored there.
constexpr std::uint32_t endOfTextSeed = 12;
const std::string positionTensor = "decoder.positional_embedding";

// These ids also pick the embedding rows that writeWhisperModel fills by hand, so both must be
// below the shape's vocabulary, with the end-of-text id the smaller.
std::int32_t endOfTextToken(const WhisperShape& shape) { return shape.multilingual() ? 50257 : 50256; }
std::int32_t noTimestampsToken(const WhisperShape& shape) { return shape.multilingual() ? 50364 : 50362; }

// The list sets both the order of the tensors in the file and, through whisperFixedBytes, the size
// planned for it. The first dimension is the contiguous one: {textState, vocabulary} holds one row
// of textState values per token.
std::vector<Tensor> whisperTensors(const WhisperShape& s) {
    // The decoder's position table comes first, where setWhisperTokensPerWindow finds it.
    std::vector<Tensor> list = {
        {positionTensor, {s.textState, whisperTextContext}, f32},
        {"decoder.token_embedding.weight", {s.textState, s.vocabulary}, f16},
        {"decoder.ln.weight", {s.textState}, f32},
        {"decoder.ln.bias", {s.textState}, f32},
        {"encoder.positional_embedding", {s.audioState, whisperAudioContext}, f32},
        {"encoder.conv1.weight", {3, s.mels, s.audioState}, f16},
        {"encoder.conv1.bias", {1, s.audioState}, f32},
        {"encoder.conv2.weight", {3, s.audioState, s.audioState}, f16},
        {"encoder.conv2.bias", {1, s.audioState}, f32},
        {"encoder.ln_post.weight", {s.audioState}, f32},
        {"encoder.ln_post.bias", {s.audioState}, f32},
    };
    for (int i = 0; i < s.audioLayers; ++i)
        appendWhisperBlock(list, "encoder.blocks." + std::to_string(i) + ".", s.audioState, false);
    for (int i = 0; i < s.textLayers; ++i)
        appendWhisperBlock(list, "decoder.blocks." + std::to_string(i) + ".", s.textState, true);
    return list;
}

// Counts what writeWhisperModel puts before the tensors, apart from the texts: magic, 11 fields,
// the two filter dimensions, the filters and the token count. With 128 mels that is 4 + 44 + 8 +
// 102912 + 4 = 102972 bytes. A field added there has to be added here, or the finished size misses
// the published one.
std::int64_t whisperHeaderBytes(const WhisperShape& s) {
    return 4 + 11 * 4 + 8 + static_cast<std::int64_t>(s.mels) * whisperFilterBins * 4 + 4;
}

// Token 220 must stay a single space, which is why writeWhisperModel also names it as the token
// that gets no padding.
std::vector<std::string> whisperBaseTexts(const WhisperShape& s) {
    std::vector<std::string> texts(static_cast<std::size_t>(s.storedTokens));
    for (std::size_t id = 0; id < texts.size(); ++id)
        texts[id] = id == 220 ? std::string(" ") : "w" + std::to_string(id); // the engine looks up " "
    return texts;
}

// Leaves out the texts and their length prefixes, which tokenTexts and minimumBytes add
// themselves.
std::int64_t whisperFixedBytes(const WhisperShape& s) {
    std::int64_t bytes = whisperHeaderBytes(s);
    for (const Tensor& tensor : whisperTensors(s))
        bytes += tensor.fileBytes();
    return bytes;
}

// The end-of-text token's embedding, exactly as stored (16-bit).
std::vector<float> endOfTextEmbedding(const WhisperShape& s) {
    // A new generator with the same seed on each call gives the table, the "no timestamps" row and
    // the stored row the same vector.
    std::mt19937 random(endOfTextSeed);
    std::uniform_real_distribution<float> uniform(-endOfTextScale, endOfTextScale);
    std::vector<float> row(static_cast<std::size_t>(s.textState));
    for (float& v : row)
        v = fromHalf(toHalf(uniform(random)));
    return row;
}

// Whisper conditions each 30 s window after the first on the text before it: its prompt is
// "previous", at most 223 earlier tokens (end-of-text tokens included), then start[, language,
// task] and "no timestamps".
constexpr int whisperPromptHistory = 223;
int promptStart(const WhisperShape& s) { return s.multilingual() ? 4 : 2; }

// Where the decoder must end each of `windows` windows after `tokensPerWindow` tokens: the
// prompt grows by each window's tokens until its history is full, so the positions move.
std::vector<bool> endPositions(const WhisperShape& s, int tokensPerWindow, int windows) {
    // For an English shape with 10 tokens and 3 windows, the first prompt has 2 tokens, so
    // prediction starts at position 1 and the window ends at 11. The history is then 11 and the
    // prompt 1 + 11 + 2 = 14, so the second window runs from 13 to 23. The third starts at 24 and
    // ends at 34.
    std::vector<bool> end(whisperTextContext, false);
    int history = 0;
    for (int window = 0; window < windows; ++window) {
        const int prompt = (history > 0 ? 1 + std::min(history, whisperPromptHistory) : 0) + promptStart(s);
        const int first = prompt - 1; // the prediction made on "no timestamps"
        // A window can come out shorter than asked: it stops at an end position set earlier, or at
        // 447, the last row of the table, which also keeps the index in range.
        int tokens = 0;
        int position = first;
        // A position an earlier window ends on ends this one too (except its first, see below).
        while (tokens < tokensPerWindow && position < whisperTextContext - 1 && (position == first || !end[position])) {
            ++tokens;
            ++position;
        }
        end[static_cast<std::size_t>(position)] = true;
        // Once the history holds 223 tokens the prompt stops growing, at 226 tokens for an English
        // shape, so later windows start at the same position and end at the same one.
        history = std::min(history, whisperPromptHistory) + tokens + 1; // the history keeps the end token
    }
    return end;
}

// The decoder's position table. A position's vector, far larger than any token's, decides the
// next token on its own: random ones pick a different token at each position, with the sharp
// certainty of a trained model (so the engine never retries a window at a higher temperature),
// and the vectors of the positions where a window must end point at the end-of-text token.
std::vector<float> positionTable(const WhisperShape& s, int tokensPerWindow, int windows) {
    // The writer and setWhisperTokensPerWindow both take their table from here, so a rewritten
    // file matches one written with the new counts from the start.
    const std::vector<bool> end = endPositions(s, tokensPerWindow, windows);
    const std::vector<float> endOfText = endOfTextEmbedding(s);
    std::mt19937 random(positionSeed);
    std::uniform_real_distribution<float> uniform(-positionScale, positionScale);
    std::vector<float> table(static_cast<std::size_t>(s.textState) * whisperTextContext);
    for (std::size_t position = 0; position < whisperTextContext; ++position) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(s.textState); ++i) {
            const float draw = uniform(random); // drawn for every position: the table stays the same elsewhere
            // Ten times values of up to 12 gives components of up to 120, on the scale of the
            // random ±100, but all aligned with the end-of-text embedding, so their products with
            // it add up instead of cancelling.
            table[position * static_cast<std::size_t>(s.textState) + i] = end[position] ? 10.0f * endOfText[i] : draw;
        }
    }
    return table;
}

// The embedding of "no timestamps", the last prompt token of every window, outweighs its
// position, so a window's first token never ends it, wherever the prompt puts it. It points
// away from the end-of-text token; the engine never emits "no timestamps" itself.
std::vector<float> noTimestampsEmbedding(const WhisperShape& s) {
    const std::vector<float> endOfText = endOfTextEmbedding(s);
    std::mt19937 random(endOfTextSeed + 1);
    std::uniform_real_distribution<float> uniform(-1000.0f, 1000.0f);
    std::vector<float> row(endOfText.size());
    // Both sums must be complete before the row changes: the second loop needs them to remove the
    // row's whole share along the end-of-text vector.
    double dot = 0, norm = 0;
    for (std::size_t i = 0; i < row.size(); ++i) {
        row[i] = uniform(random);
        dot += double(row[i]) * endOfText[i];
        norm += double(endOfText[i]) * endOfText[i];
    }
    // Afterwards the product of the row with the end-of-text vector e is -20 |e|^2. Even at a
    // position where some window ends, which adds 10 e, the sum stays at -10 |e|^2, so the end
    // token is not favoured there.
    for (std::size_t i = 0; i < row.size(); ++i)
        row[i] -= float(dot / norm) * endOfText[i] + 20.0f * endOfText[i];
    return row;
}

// Matches names such as "decoder.ln.weight" and "encoder.ln_post.weight" but not their biases.
// writeWhisperModel gives these weights values near 1, so normalised activations keep their size
// instead of shrinking to a twentieth or less.
bool isNormWeight(const std::string& name) { return name.find("ln") != std::string::npos && name.ends_with(".weight"); }

// ---- Parakeet ----

constexpr std::int32_t parakeetAudioContext = 5000;
constexpr std::int32_t parakeetState = 1024;
constexpr std::int32_t parakeetHeads = 8;
constexpr std::int32_t parakeetMels = 128;
constexpr std::int32_t parakeetFft = 512;
constexpr std::int32_t parakeetSubsampling = 8;
constexpr std::int32_t parakeetChannels = 256;
constexpr std::int32_t parakeetKernel = 9;
constexpr std::int32_t parakeetPredictionDim = 640;
constexpr std::int32_t parakeetPredictionLayers = 2;
constexpr std::int32_t parakeetWindow = 400;
// The entry at index i is i, which lets writeParakeetModel use a frame count directly as an index.
constexpr std::uint32_t parakeetDurations[] = {0, 1, 2, 3, 4};
// Must equal the number of entries above: it goes into the header and sizes the joint network's
// output.
constexpr std::int32_t parakeetDurationCount = 5;
constexpr std::int32_t parakeetMaxTokens = 10;
constexpr std::size_t spokenToken = 1;
constexpr float dominantBias = 30.0f;

// `w` is the type of the large matrices. As q8_0 stores blocks of 32, they all have a first
// dimension that is a multiple of 32 (640, 1024 or 4096); the convolution kernels of width 3 and 9
// are 32-bit floats in both variants.
std::vector<Tensor> parakeetTensors(const ParakeetShape& s) {
    const TensorType w = s.eightBit ? q8_0 : f16;
    const std::int32_t n = parakeetState;
    const std::int32_t c = parakeetChannels;
    const std::int32_t p = parakeetPredictionDim;
    std::vector<Tensor> list = {
        {"encoder.pre_encode.out.weight", {(parakeetMels / parakeetSubsampling) * c, n}, w},
        {"encoder.pre_encode.out.bias", {n}, f32},
    };
    for (const char* conv : {"0", "2", "5"}) {
        list.push_back({std::string("encoder.pre_encode.conv.") + conv + ".weight", {3, 3, 1, c}, f32});
        list.push_back({std::string("encoder.pre_encode.conv.") + conv + ".bias", {1, 1, c, 1}, f32});
    }
    for (const char* conv : {"3", "6"}) {
        list.push_back({std::string("encoder.pre_encode.conv.") + conv + ".weight", {1, 1, c, c}, f32});
        list.push_back({std::string("encoder.pre_encode.conv.") + conv + ".bias", {1, 1, c, 1}, f32});
    }
    for (int layer = 0; layer < s.audioLayers; ++layer) {
        const std::string l = "encoder.layers." + std::to_string(layer) + ".";
        for (const char* norm :
             {"norm_feed_forward1", "norm_conv", "norm_self_att", "norm_feed_forward2", "norm_out"}) {
            list.push_back({l + norm + ".weight", {n}, f32});
            list.push_back({l + norm + ".bias", {n}, f32});
        }
        list.push_back({l + "feed_forward1.linear1.weight", {n, 4 * n}, w});
        list.push_back({l + "feed_forward1.linear2.weight", {4 * n, n}, w});
        list.push_back({l + "feed_forward2.linear1.weight", {n, 4 * n}, w});
        list.push_back({l + "feed_forward2.linear2.weight", {4 * n, n}, w});
        list.push_back({l + "conv.pointwise_conv1.weight", {n, 2 * n}, w});
        list.push_back({l + "conv.depthwise_conv.weight", {parakeetKernel, n}, f32});
        list.push_back({l + "conv.batch_norm.weight", {n}, f32});
        list.push_back({l + "conv.batch_norm.bias", {n}, f32});
        list.push_back({l + "conv.batch_norm.running_mean", {n}, f32});
        list.push_back({l + "conv.batch_norm.running_var", {n}, f32});
        list.push_back({l + "conv.batch_norm.num_batches_tracked", {1}, i32});
        list.push_back({l + "conv.pointwise_conv2.weight", {n, n}, w});
        list.push_back({l + "self_attn.pos_bias_u", {n / parakeetHeads, parakeetHeads}, f32});
        list.push_back({l + "self_attn.pos_bias_v", {n / parakeetHeads, parakeetHeads}, f32});
        for (const char* name : {"linear_q", "linear_k", "linear_v", "linear_out", "linear_pos"})
            list.push_back({l + "self_attn." + name + ".weight", {n, n}, w});
    }
    // One row more than the vocabulary, for the blank that a transducer predicts beside its
    // tokens.
    list.push_back({"decoder.prediction.embed.weight", {p, s.vocabulary + 1}, w});
    for (int layer = 0; layer < parakeetPredictionLayers; ++layer) {
        const std::string i = std::to_string(layer);
        // The four gates of an LSTM layer are stacked in one matrix, hence 4 * 640 = 2560 rows.
        list.push_back({"decoder.prediction.dec_rnn.lstm.weight_ih_l" + i, {p, 4 * p}, w});
        list.push_back({"decoder.prediction.dec_rnn.lstm.weight_hh_l" + i, {p, 4 * p}, w});
        list.push_back({"decoder.prediction.dec_rnn.lstm.bias_h_l" + i, {4 * p}, f32});
    }
    // The outputs are the tokens, the blank and then one per duration. With 1024 tokens that makes
    // 1030: the blank at 1024 and the durations from 1025 to 1029.
    const std::int32_t outputs = s.vocabulary + 1 + parakeetDurationCount;
    list.push_back({"joint.pred.weight", {p, p}, w});
    list.push_back({"joint.pred.bias", {p}, f32});
    list.push_back({"joint.enc.weight", {n, p}, w});
    list.push_back({"joint.enc.bias", {p}, f32});
    list.push_back({"joint.joint_net.2.weight", {p, outputs}, w});
    list.push_back({"joint.joint_net.2.bias", {outputs}, f32});
    return list;
}

// Follows the order of writeParakeetModel: magic, 15 fields, filters with their two dimensions,
// window length and window, durations, token count. That is 4 + 60 + 131592 + 4 + 1600 + 20 + 4 =
// 133284 bytes whatever the shape.
std::int64_t parakeetHeaderBytes() {
    const std::int64_t filters = 8 + static_cast<std::int64_t>(parakeetMels) * (parakeetFft / 2 + 1) * 4;
    return 4 + 15 * 4 + filters + 4 + parakeetWindow * 4 + parakeetDurationCount * 4 + 4;
}

// Token 1 is exempt from padding in writeParakeetModel, so the word the decoder repeats stays a
// plain "the".
std::vector<std::string> parakeetBaseTexts(const ParakeetShape& s) {
    const std::string wordStart = "\xE2\x96\x81"; // the word-start mark of the token pieces
    std::vector<std::string> texts(static_cast<std::size_t>(s.vocabulary));
    for (std::size_t id = 0; id < texts.size(); ++id)
        texts[id] = id == 0 ? std::string("<unk>") : id == spokenToken ? wordStart + "the" : "w" + std::to_string(id);
    return texts;
}

std::int64_t parakeetFixedBytes(const ParakeetShape& s) {
    std::int64_t bytes = parakeetHeaderBytes();
    for (const Tensor& tensor : parakeetTensors(s))
        bytes += tensor.fileBytes();
    return bytes;
}

// Counts as tokenTexts does, a 4-byte length plus the text, so the result is the smallest nonzero
// publishedSize the writers accept.
std::int64_t minimumBytes(std::int64_t fixed, const std::vector<std::string>& texts) {
    for (const std::string& text : texts)
        fixed += 4 + static_cast<std::int64_t>(text.size());
    return fixed;
}

} // namespace

WhisperShape WhisperShape::baseEnglish() {
    WhisperShape s;
    s.name = QStringLiteral("Whisper Base English");
    s.publishedSize = 147964211;
    return s;
}

WhisperShape WhisperShape::smallEnglish() {
    WhisperShape s;
    s.name = QStringLiteral("Whisper Small English");
    s.audioState = s.textState = 768;
    s.audioHeads = s.textHeads = 12;
    s.audioLayers = s.textLayers = 12;
    s.publishedSize = 487614201;
    return s;
}

WhisperShape WhisperShape::largeV3Turbo() {
    WhisperShape s;
    s.name = QStringLiteral("Whisper Large v3 Turbo");
    s.vocabulary = 51866;
    // Texts are stored for 50257 of the 51866 tokens, while the embedding tensor has a row for all
    // of them.
    s.storedTokens = 50257;
    s.audioState = s.textState = 1280;
    s.audioHeads = s.textHeads = 20;
    s.audioLayers = 32;
    s.textLayers = 4;
    s.mels = 128;
    s.publishedSize = 1624555275;
    return s;
}

ParakeetShape ParakeetShape::v2F16() {
    return {QStringLiteral("Parakeet TDT v2 (16-bit)"), 1024, 24, false, 1237448348};
}

ParakeetShape ParakeetShape::v3Q8() { return {QStringLiteral("Parakeet TDT v3 (8-bit)"), 8192, 24, true, 668757119}; }

std::int64_t minimumFileSize(const WhisperShape& shape) {
    return minimumBytes(whisperFixedBytes(shape), whisperBaseTexts(shape));
}

std::int64_t minimumFileSize(const ParakeetShape& shape) {
    return minimumBytes(parakeetFixedBytes(shape), parakeetBaseTexts(shape));
}

bool writeWhisperModel(const QString& path, const WhisperShape& s, int tokensPerWindow, int windows) {
    bool sized = false;
    const std::vector<std::string> texts =
        tokenTexts(whisperBaseTexts(s), whisperFixedBytes(s), s.publishedSize, 220, sized);
    // Returning before Writer opens the path leaves an existing file untouched when the size
    // cannot be met.
    if (!sized) return false;

    Writer out(path);
    out.put(ggmlMagic);
    // whisperHeaderBytes and the first seek in setWhisperTokensPerWindow both rely on exactly
    // eleven 32-bit fields here.
    for (const std::int32_t value :
         {s.vocabulary, whisperAudioContext, s.audioState, s.audioHeads, s.audioLayers, whisperTextContext, s.textState,
          s.textHeads, s.textLayers, s.mels, std::int32_t{1}})
        out.put(value);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> small(-0.05f, 0.05f);
    out.put(s.mels);
    out.put(whisperFilterBins);
    // The shift by 0.05 turns the draws into values from 0 to 0.1, as mel filters have no negative
    // weights.
    for (std::int32_t i = 0; i < s.mels * whisperFilterBins; ++i)
        out.put(small(random) + 0.05f);
    out.put(s.storedTokens);
    for (const std::string& text : texts)
        out.text(text);

    // Fills the 16-bit tensors, while `random` supplies the far fewer 32-bit values. Both advance
    // in tensor order, so reordering the list changes the weights.
    FastRandom fast(0x9e3779b97f4a7c15ull);
    const std::vector<float> positions = positionTable(s, tokensPerWindow, windows);
    const std::vector<float> endOfText = endOfTextEmbedding(s);
    for (const Tensor& tensor : whisperTensors(s)) {
        out.tensorHeader(tensor);
        if (tensor.name == positionTensor) {
            out.floats(positions);
        } else if (tensor.name == "decoder.token_embedding.weight") {
            // The rows must be in ascending token order, since `done` moves forward through one
            // tensor whose header is already written. For an English shape 768 wide, 50256 * 768 =
            // 38596608 random values come first, then the end-of-text row, 105 * 768 = 80640 more
            // random values, the "no timestamps" row and the rest.
            const std::vector<std::pair<std::int32_t, std::vector<float>>> rows = {
                {endOfTextToken(s), endOfText}, {noTimestampsToken(s), noTimestampsEmbedding(s)}};
            std::int64_t done = 0;
            for (const auto& [token, values] : rows) {
                const std::int64_t start = std::int64_t{token} * s.textState;
                writeData(out, {tensor.name, {static_cast<std::int32_t>(start - done)}, f16}, fast, embeddingTop, {});
                for (const float v : values)
                    out.put(toHalf(v));
                done = start + s.textState;
            }
            writeData(out, {tensor.name, {static_cast<std::int32_t>(tensor.elements() - done)}, f16}, fast,
                      embeddingTop, {});
        } else {
            const bool norm = isNormWeight(tensor.name);
            writeData(out, tensor, fast, weightTop,
                      [&](std::int64_t) { return norm ? 1.0f + small(random) : small(random); });
        }
    }
    // A published size of 0 means no target, so success then rests on the writes alone.
    return out.finish() && (s.publishedSize == 0 || out.size() == s.publishedSize);
}

// Overwrites the position table in place, which keeps the file's length and its other bytes. The
// shape must be the one the file was written with: filter dimensions, token count and the first
// tensor's header are compared with it before the write, so a mismatch there returns false with
// the file unchanged.
bool setWhisperTokensPerWindow(const QString& path, const WhisperShape& s, int tokensPerWindow, int windows) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) return false;
    // A short read gives -1, which matches none of the sizes expected below, so a truncated header
    // ends in false.
    const auto readInt = [&file]() -> std::int32_t {
        std::int32_t value = -1;
        return file.read(reinterpret_cast<char*>(&value), 4) == 4 ? value : -1;
    };
    if (!file.seek(4 + 11 * 4)) return false;
    const std::int32_t filterMels = readInt();
    const std::int32_t filterBins = readInt();
    if (filterMels != s.mels || filterBins != whisperFilterBins) return false;
    if (!file.seek(file.pos() + static_cast<qint64>(filterMels) * filterBins * 4)) return false;
    const std::int32_t tokens = readInt();
    if (tokens != s.storedTokens) return false;
    // Padding gives the texts different lengths, so the way to the first tensor leads through each
    // length prefix.
    for (std::int32_t i = 0; i < tokens; ++i) {
        const std::int32_t length = readInt();
        if (length < 0 || !file.seek(file.pos() + length)) return false;
    }
    const std::int32_t dims = readInt();
    const std::int32_t nameLength = readInt();
    const std::int32_t type = readInt();
    const std::int32_t width = readInt();
    const std::int32_t height = readInt();
    // The name is read last, once the other fields match, and that read leaves the position on the
    // first byte of the table, where the write starts.
    if (dims != 2 || type != f32 || width != s.textState || height != whisperTextContext ||
        file.read(nameLength) != QByteArray::fromStdString(positionTensor))
        return false;
    const std::vector<float> table = positionTable(s, tokensPerWindow, windows);
    const auto bytes = static_cast<qint64>(table.size() * sizeof(float));
    return file.write(reinterpret_cast<const char*>(table.data()), bytes) == bytes && file.flush();
}

bool writeParakeetModel(const QString& path, const ParakeetShape& s, int framesPerToken) {
    // The durations go up to 4 frames. Zero is refused because a step that skips no frame would
    // not move on through the audio.
    if (framesPerToken < 1 || framesPerToken >= parakeetDurationCount) return false;
    bool sized = false;
    const std::vector<std::string> texts =
        tokenTexts(parakeetBaseTexts(s), parakeetFixedBytes(s), s.publishedSize, spokenToken, sized);
    if (!sized) return false;

    Writer out(path);
    out.put(ggmlMagic);
    const std::int32_t ftype = s.eightBit ? 2007 : 1; // q8_0 with the quantisation version, as published
    for (const std::int32_t value :
         {s.vocabulary, parakeetAudioContext, parakeetState, parakeetHeads, s.audioLayers, parakeetMels, ftype,
          parakeetFft, parakeetSubsampling, parakeetChannels, parakeetKernel, parakeetPredictionDim,
          parakeetPredictionLayers, parakeetDurationCount, parakeetMaxTokens})
        out.put(value);
    std::mt19937 random(2);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const std::int32_t bins = parakeetFft / 2 + 1;
    out.put(parakeetMels);
    out.put(bins);
    for (std::int32_t i = 0; i < parakeetMels * bins; ++i)
        out.put(0.01f * unit(random));
    out.put(parakeetWindow);
    // A periodic Hann window: the divisor is 400, not 399, so the value is 0 at i = 0, 0.5 at 100
    // and 1 at 200.
    for (std::int32_t i = 0; i < parakeetWindow; ++i)
        out.put(0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * float(i) / float(parakeetWindow)));
    for (const std::uint32_t d : parakeetDurations)
        out.put(d);
    out.put(s.vocabulary);
    for (const std::string& text : texts)
        out.text(text);

    // Every decoder step picks the same word and the same skip: the joint network's output bias
    // outweighs anything its random weights add.
    const std::size_t skipOutput =
        static_cast<std::size_t>(s.vocabulary) + 1 + static_cast<std::size_t>(framesPerToken);
    FastRandom fast(0xd1b54a32d192ed03ull);
    for (const Tensor& tensor : parakeetTensors(s)) {
        out.tensorHeader(tensor);
        const std::string& name = tensor.name;
        const bool one = name.find("norm") != std::string::npos && name.ends_with(".weight");
        const bool variance = name.ends_with("running_var");
        // These convolutions are 32-bit, so they take their values from the function below, five
        // times as large as its other random ones.
        const bool subsampling = name.find("pre_encode.conv") != std::string::npos;
        const float scale = subsampling ? 0.1f : 0.02f;
        // The joint network's bias is tested first: with 1024 tokens and 3 frames per token,
        // outputs 1 and 1028 get 30 and the others 0. Norm weights and running variances become 1,
        // so normalisation neither scales by a random factor nor divides by a value near or below
        // zero.
        std::function<float(std::int64_t)> value = [&](std::int64_t i) {
            if (name == "joint.joint_net.2.bias")
                return static_cast<std::size_t>(i) == spokenToken || static_cast<std::size_t>(i) == skipOutput
                           ? dominantBias
                           : 0.0f;
            if (one || variance) return 1.0f;
            return scale * (2.0f * unit(random) - 1.0f);
        };
        writeData(out, tensor, fast, weightTop, value);
    }
    // Besides failed writes, the size comparison catches a drift between parakeetHeaderBytes and
    // the fields written above.
    return out.finish() && (s.publishedSize == 0 || out.size() == s.publishedSize);
}

} // namespace tavo::test
