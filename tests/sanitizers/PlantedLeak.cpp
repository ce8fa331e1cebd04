// Speech engine contexts loaded and never freed, planted for LeakSanitizer: the engine's own leak
// on a failed model load is suppressed (leaks.supp), and that line must not hide a context Tavo
// forgets to free. scripts/test-sanitized.sh address runs each case and fails unless the leak is
// reported.
//   tavo_planted_leak whisper|parakeet
#include "support/TinyParakeetModel.h"
#include "support/TinyWhisperModel.h"

#include <QFile>
#include <QTemporaryDir>

#include <parakeet.h>
#include <whisper.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const char* kind = argc > 1 ? argv[1] : "";
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tiny.bin"));
    bool loaded = false;
    if (std::strcmp(kind, "whisper") == 0) {
        if (!tavo::test::TinyWhisperModel::write(path)) return 2;
        whisper_context_params params = whisper_context_default_params();
        params.use_gpu = false;
        loaded = whisper_init_from_file_with_params(QFile::encodeName(path).constData(), params) != nullptr;
    } else if (std::strcmp(kind, "parakeet") == 0) {
        if (!tavo::test::TinyParakeetModel{}.writeTo(path)) return 2;
        parakeet_context_params params = parakeet_context_default_params();
        params.use_gpu = false;
        loaded = parakeet_init_from_file_with_params_no_state(QFile::encodeName(path).constData(), params) != nullptr;
    } else {
        std::fprintf(stderr, "usage: tavo_planted_leak whisper|parakeet\n");
        return 2;
    }
    std::printf("%s: %s\n", kind, loaded ? "loaded and forgotten" : "did not load");
    return loaded ? 0 : 2;
}
