/*
 * Loads a Parakeet model into a library context that its recognisers share, and frees it with the
 * last owner. The decoder's layer count is read straight from the file header, and the thread
 * chooser is fed by the load meter kept beside it.
 */
#include "speech/GgmlParakeetModels.h"

#include "core/PlainFile.h"
#include "core/TavoError.h"
#include "speech/GgmlParakeetRecognizer.h"
#include "speech/WhisperTranscriber.h"

#include <QFile>
#include <QtEndian>

#include <parakeet.h>

#include <algorithm>
#include <mutex>

namespace tavo {
namespace {

// The prediction network's layer count is the 13th header field after the magic.
constexpr qint64 decoderLayersOffset = 4 + 12 * 4;

// Reads the four bytes at offset 52 as a little-endian number, so 02 00 00 00 gives 2. Any failure
// to open, seek or read gives -1, which loadFile() rejects along with 0.
int readDecoderLayers(const QString& path) {
    QFile file;
    if (PlainFile::open(file, path, PlainFile::anySize) || !file.seek(decoderLayersOffset)) return -1;
    const QByteArray field = file.read(4);
    if (field.size() != 4) return -1;
    return qFromLittleEndian<qint32>(field.constData());
}

} // namespace

void GgmlParakeetModels::silenceLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { parakeet_log_set([](enum wsp_ggml_log_level, const char*, void*) {}, nullptr); });
}

// The lambda keeps `this` and reads `load_`, which is declared before `threads_` and so outlives
// it; the deleted copy operations keep the pointer valid.
GgmlParakeetModels::GgmlParakeetModels(Loaded, parakeet_context* context, int decoderLayers, int threads)
    : context_(context), decoderLayers_(decoderLayers),
      threads_(threads, WhisperTranscriber::activeCoreCount(), [this] { return load_.otherBusyCores(); }) {}

int GgmlParakeetModels::defaultThreadCount() { return EngineThreads::forPass(WhisperTranscriber::activeCoreCount()); }

GgmlParakeetModels::~GgmlParakeetModels() { parakeet_free(context_); }

std::shared_ptr<GgmlParakeetModels> GgmlParakeetModels::loadFile(const VerifiedModelFile& file, int threads) {
    silenceLibraryLog();
    const QString& path = file.path();
    const QString failure = QStringLiteral("Failed to load Parakeet model: ") + path;
    // Checked before the context exists, so a bad header leaves nothing to free.
    const int decoderLayers = readDecoderLayers(path);
    if (decoderLayers < 1) throw TavoError(failure);

    parakeet_context_params params = parakeet_context_default_params();
    params.use_gpu = false;
    // Loads the weights without a working state, since each recogniser allocates its own.
    parakeet_context* context =
        parakeet_init_from_file_with_params_no_state(QFile::encodeName(path).constData(), params);
    if (!context) throw TavoError(failure);
    return std::make_shared<GgmlParakeetModels>(Loaded{}, context, decoderLayers, threads);
}

std::unique_ptr<ParakeetRecognizer> GgmlParakeetModels::makeRecognizer(RecognizerUse use) const {
    // The recogniser receives shared ownership, so the context stays alive until the last
    // recogniser is gone, even if the caller drops the models.
    return std::make_unique<GgmlParakeetRecognizer>(shared_from_this(), use);
}

} // namespace tavo
