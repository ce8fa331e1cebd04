#include "support/TinyWhisperModel.h"

#include "support/GgmlTensors.h"

#include <QByteArray>
#include <QFile>

#include <sched.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace tavo::test {
namespace {

// Smallest shapes the engine accepts: its special-token ids are fixed, so the vocabulary keeps
// its real size; one narrow layer each for the encoder and the decoder.
constexpr std::int32_t vocabularySize = 51864; // English-only ("*.en") vocabulary
constexpr std::int32_t audioContext = 1500;
constexpr std::int32_t state = 16;
constexpr std::int32_t heads = 2;
constexpr std::int32_t layers = 1;
constexpr std::int32_t textContext = 448;
constexpr std::int32_t mels = 80;
constexpr std::int32_t filterBins = 201;
constexpr std::int32_t firstTimestampToken = 50364; // tokens from here on are never printed
constexpr float tokenEmbeddingScale = 200.0f;       // weights of ±10
constexpr float positionEmbeddingScale = 2000.0f;   // weights of ±100
constexpr std::int32_t endOfTextToken = 50256;      // of an English-only vocabulary
constexpr float endOfTextBoost = 3.0f;
constexpr int endPosition = 8; // the prompt takes the first few

std::vector<Tensor> tensors() {
    std::vector<Tensor> list = {
        {"encoder.positional_embedding", {state, audioContext}, f32},
        {"encoder.conv1.weight", {3, mels, state}, f16},
        {"encoder.conv1.bias", {1, state}, f32},
        {"encoder.conv2.weight", {3, state, state}, f16},
        {"encoder.conv2.bias", {1, state}, f32},
        {"encoder.ln_post.weight", {state}, f32},
        {"encoder.ln_post.bias", {state}, f32},
        {"decoder.positional_embedding", {state, textContext}, f32},
        {"decoder.token_embedding.weight", {state, vocabularySize}, f16},
        {"decoder.ln.weight", {state}, f32},
        {"decoder.ln.bias", {state}, f32},
    };
    for (int i = 0; i < layers; ++i) {
        appendWhisperBlock(list, "encoder.blocks." + std::to_string(i) + ".", state, false);
        appendWhisperBlock(list, "decoder.blocks." + std::to_string(i) + ".", state, true);
    }
    return list;
}

std::string word(std::int32_t id) {
    if (id == 220) return " "; // the engine looks this token up by its text
    if (id >= firstTimestampToken) return {};
    return "w" + std::to_string(id);
}

class Writer {
public:
    explicit Writer(QFile& file) : file_(file) {}
    template <typename T> void put(T value) { bytes_.append(reinterpret_cast<const char*>(&value), sizeof value); }
    void put(const std::string& text) { bytes_.append(text.data(), static_cast<qsizetype>(text.size())); }
    // Zero bytes as a hole: flushed data first, then a seek past the gap.
    void skip(std::int64_t count) {
        flush();
        ok_ = ok_ && file_.seek(file_.pos() + count);
    }
    void flush() {
        if (!bytes_.isEmpty()) ok_ = ok_ && file_.write(bytes_) == bytes_.size();
        bytes_.clear();
    }
    bool ok() const { return ok_; }

private:
    QFile& file_;
    QByteArray bytes_;
    bool ok_ = true;
};

// Random weights alone give near-uniform guesses that never end: the engine rejects such a
// window and decodes it five more times at higher temperatures, seconds each. So the decoder
// is shaped to behave like a confident model: large token embeddings make its guesses sharp,
// larger positional embeddings make each position (not the previous token) pick the next
// token so the text does not loop, and from a few tokens in, every position points at the
// end-of-text token, so each window ends after a short garbage phrase.
std::vector<std::vector<float>> randomWeights(const std::vector<Tensor>& list, std::mt19937& random) {
    std::uniform_real_distribution<float> weight(-0.05f, 0.05f);
    std::vector<std::vector<float>> values;
    std::vector<float>* tokens = nullptr;
    std::vector<float>* positions = nullptr;
    for (const Tensor& tensor : list) {
        const bool norm = tensor.name.find("ln") != std::string::npos && tensor.name.ends_with(".weight");
        float scale = 1.0f;
        if (tensor.name == "decoder.token_embedding.weight") scale = tokenEmbeddingScale;
        if (tensor.name == "decoder.positional_embedding") scale = positionEmbeddingScale;
        std::vector<float>& data = values.emplace_back(static_cast<std::size_t>(tensor.elements()));
        for (float& value : data)
            value = norm ? 1.0f + weight(random) : scale * weight(random);
    }
    for (std::size_t t = 0; t < list.size(); ++t) {
        if (list[t].name == "decoder.token_embedding.weight") tokens = &values[t];
        if (list[t].name == "decoder.positional_embedding") positions = &values[t];
    }
    float* endOfText = tokens->data() + static_cast<std::size_t>(endOfTextToken) * state;
    for (int i = 0; i < state; ++i)
        endOfText[i] *= endOfTextBoost;
    for (int position = endPosition; position < textContext; ++position) {
        for (int i = 0; i < state; ++i)
            (*positions)[static_cast<std::size_t>(position) * state + i] = endOfText[i] * 10.0f;
    }
    return values;
}

std::int64_t vocabularyBytes() {
    std::int64_t bytes = 4;
    for (std::int32_t id = 0; id < vocabularySize; ++id)
        bytes += 4 + static_cast<std::int64_t>(word(id).size());
    return bytes;
}

} // namespace

std::int64_t TinyWhisperModel::naturalSize() {
    std::int64_t size = 4 + 11 * 4 + 8 + static_cast<std::int64_t>(mels) * filterBins * 4 + vocabularyBytes();
    for (const Tensor& tensor : tensors())
        size += tensor.fileBytes();
    return size;
}

bool TinyWhisperModel::write(const QString& path, std::optional<std::int64_t> exactSize, std::uint32_t seed) {
    const std::int64_t padding = exactSize ? *exactSize - naturalSize() : 0;
    if (padding < 0) return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    Writer out(file);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> weight(-0.05f, 0.05f);
    out.put(ggmlMagic);
    for (const std::int32_t value : {vocabularySize, audioContext, state, heads, layers, textContext, state, heads,
                                     layers, mels, std::int32_t{1}}) {
        out.put(value);
    }
    out.put(mels);
    out.put(filterBins);
    for (std::int32_t i = 0; i < mels * filterBins; ++i)
        out.put(weight(random) + 0.05f);

    const std::int32_t paddedTokens = vocabularySize - firstTimestampToken;
    out.put(vocabularySize);
    for (std::int32_t id = 0; id < vocabularySize; ++id) {
        if (padding > 0 && id >= firstTimestampToken) {
            const std::int64_t share =
                padding / paddedTokens + (id == firstTimestampToken ? padding % paddedTokens : 0);
            out.put(static_cast<std::uint32_t>(share));
            out.skip(share);
            continue;
        }
        const std::string text = word(id);
        out.put(static_cast<std::uint32_t>(text.size()));
        out.put(text);
    }

    const std::vector<Tensor> list = tensors();
    const std::vector<std::vector<float>> weights = randomWeights(list, random);
    for (std::size_t t = 0; t < list.size(); ++t) {
        const Tensor& tensor = list[t];
        out.put(static_cast<std::int32_t>(tensor.shape.size()));
        out.put(static_cast<std::int32_t>(tensor.name.size()));
        out.put(static_cast<std::int32_t>(tensor.type));
        for (const std::int32_t n : tensor.shape)
            out.put(n);
        out.put(tensor.name);
        for (const float value : weights[t]) {
            if (tensor.type == f32) {
                out.put(value);
            } else {
                out.put(toHalf(value));
            }
        }
        out.flush();
    }
    out.flush();
    return out.ok() && file.size() == (exactSize ? *exactSize : naturalSize());
}

void limitToCores(int count) {
    cpu_set_t current;
    CPU_ZERO(&current);
    if (sched_getaffinity(0, sizeof current, &current) != 0) return;
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
        if (CPU_ISSET(cpu, &current)) {
            CPU_SET(cpu, &chosen);
            ++taken;
        }
    }
    sched_setaffinity(0, sizeof chosen, &chosen);
}

} // namespace tavo::test
