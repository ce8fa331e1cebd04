/*
 * Keeps one fixed table of recognition models and answers questions about a model by looking up
 * its row. A download address is put together from the same row and a hub, which is either the
 * default one or a mirror taken from the environment.
 */
#include "core/TranscriptionModel.h"

namespace tavo {
namespace {

// The strings are literals with static storage, so a row can be handed out by reference and read
// at any time.
struct CatalogueEntry {
    TranscriptionModelID id;
    const char* raw;
    const char* displayName;
    bool parakeet;
    const char* repository;
    const char* revision;
    const char* fileName;
    std::int64_t size;
    const char* sha256;
};

// The size and digest describe the exact bytes of one published file, so change them together with
// the repository, revision or file name.
constexpr CatalogueEntry catalogue[] = {
    {TranscriptionModelID::parakeetEnglish, "parakeetEnglish", "Parakeet TDT v2 — English", true,
     "JoaoZaokk/parakeet-tdt-0.6b-v2-ggml", "main", "ggml-parakeet-tdt-0.6b-v2-f16.bin", 1237448348,
     "1af0aed998520343d0f9b9b96b3b351accccb2d87a53c98f08015c5b408256cd"},
    {TranscriptionModelID::parakeetMultilingual, "parakeetMultilingual", "Parakeet TDT v3 — Multilingual", true,
     "ggml-org/parakeet-GGUF", "35156454d1a39de06863303dd209fd2bed6ee079", "ggml-parakeet-tdt-0.6b-v3-q8_0.bin",
     668757119, "4d64e9e96c2792186d072fde0034df0ad670cf680a2f53069052ead827fd600e"},
    {TranscriptionModelID::whisperLargeTurbo, "whisperLargeTurbo", "Whisper Large v3 Turbo", false,
     "ggerganov/whisper.cpp", "main", "ggml-large-v3-turbo.bin", 1624555275,
     "1fc70f774d38eb169993ac391eea357ef47c88757ef72ee5943879b7e8e2bc69"},
    {TranscriptionModelID::whisperSmallEnglish, "whisperSmallEnglish", "Whisper Small — English", false,
     "ggerganov/whisper.cpp", "main", "ggml-small.en.bin", 487614201,
     "c6138d6d58ecc8322097e0f987c32f1be8bb0a18532a3f88f734d1bbf9c41e5d"},
    {TranscriptionModelID::whisperBaseEnglish, "whisperBaseEnglish", "Whisper Base — English", false,
     "ggerganov/whisper.cpp", "main", "ggml-base.en.bin", 147964211,
     "a03779c86df3323075f5e796cb2ce5029f00ec8869eee3fdfb897afe36c6d002"},
};

// Scans the table by id, so row order does not matter for a listed model. An id without a row gets
// the first row instead of an error, so a new enumerator needs its own row.
const CatalogueEntry& entry(TranscriptionModelID id) {
    for (const auto& e : catalogue) {
        if (e.id == id) return e;
    }
    return catalogue[0];
}

} // namespace

const QUrl& defaultModelHub() {
    // Built once, on the first call; later changes to HF_ENDPOINT have no effect until the program
    // restarts.
    static const QUrl hub = [] {
        const QUrl mirror(qEnvironmentVariable("HF_ENDPOINT"), QUrl::StrictMode);
        // An unset variable gives an empty, invalid URL. A bare name such as "mirror.local" parses
        // as a path without a host, so it is turned down too and the default hub is used.
        const bool usable = mirror.isValid() && !mirror.host().isEmpty() &&
                            (mirror.scheme() == QLatin1String("https") || mirror.scheme() == QLatin1String("http"));
        return usable ? mirror : QUrl(QStringLiteral("https://huggingface.co"));
    }();
    return hub;
}

QString rawValue(TranscriptionModelID id) { return QString::fromLatin1(entry(id).raw); }

std::optional<TranscriptionModelID> transcriptionModelFromRaw(const QString& raw) {
    for (const auto& e : catalogue) {
        if (raw == QLatin1String(e.raw)) return e.id;
    }
    return std::nullopt;
}

// Read as UTF-8 because some display names contain a long dash, which Latin-1 decoding would
// garble; the other columns are plain ASCII.
QString displayName(TranscriptionModelID id) { return QString::fromUtf8(entry(id).displayName); }
bool isParakeet(TranscriptionModelID id) { return entry(id).parakeet; }
QString fileName(TranscriptionModelID id) { return QString::fromLatin1(entry(id).fileName); }
std::int64_t expectedSize(TranscriptionModelID id) { return entry(id).size; }
QString expectedSHA256(TranscriptionModelID id) { return QString::fromLatin1(entry(id).sha256); }
QString repository(TranscriptionModelID id) { return QString::fromLatin1(entry(id).repository); }
QString revision(TranscriptionModelID id) { return QString::fromLatin1(entry(id).revision); }

// Scheme, host and port come from the hub; only the path is replaced, keeping the hub's own path
// as a prefix.
QUrl downloadURL(TranscriptionModelID id, const QUrl& hub) {
    QUrl url = hub;
    QString base = hub.path();
    // Trailing slashes go first so that the join adds exactly one: "/hf/" becomes "/hf", and
    // Whisper Base then gets "/hf/ggerganov/whisper.cpp/resolve/main/ggml-base.en.bin".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + QLatin1Char('/') + repository(id) + QStringLiteral("/resolve/") + revision(id) +
                QLatin1Char('/') + fileName(id));
    return url;
}

} // namespace tavo
