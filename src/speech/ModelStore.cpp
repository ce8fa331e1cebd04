#include "speech/ModelStore.h"

#include "core/AppPaths.h"
#include "core/Settings.h"
#include "core/TavoError.h"
#include "speech/ModelFileIntegrity.h"

#include <QDir>

namespace tavo {
namespace {

// Parakeet files share the folder and the "ggml-…bin" naming, but they are no Whisper model:
// handing one to the Whisper engine would fail to load or, worse, pick it as the default.
bool isWhisperFileName(const QString& name) {
    return name.startsWith(QLatin1String("ggml-")) && name.endsWith(QLatin1String(".bin")) &&
           !name.startsWith(QLatin1String("ggml-parakeet-"));
}

QString inModelsFolder(const QString& name) { return ModelStore::modelsDirectory() + QLatin1Char('/') + name; }

} // namespace

const QStringList& ModelStore::preferredOrder() {
    // Only the catalogue's files: the engines load nothing else, so another "ggml-*.bin" that a
    // user dropped into the folder would leave the second opinion silently without a model.
    static const QStringList order = {
        fileName(TranscriptionModelID::whisperLargeTurbo),
        fileName(TranscriptionModelID::whisperSmallEnglish),
        fileName(TranscriptionModelID::whisperBaseEnglish),
    };
    return order;
}

QString ModelStore::modelsDirectory() { return AppPaths::applicationSupportDirectory() + QStringLiteral("/models"); }

void ModelStore::ensureDirectory() {
    const QString folder = modelsDirectory();
    if (!QDir().mkpath(folder)) throw TavoError(QStringLiteral("Could not create the models folder %1.").arg(folder));
}

QStringList ModelStore::installedModels() {
    const QDir folder(modelsDirectory());
    QStringList names;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (isWhisperFileName(name)) names.append(name);
    }
    names.sort(Qt::CaseSensitive);
    return names;
}

QString ModelStore::destinationPath(TranscriptionModelID model) { return inModelsFolder(fileName(model)); }

std::optional<QString> ModelStore::modelURL(TranscriptionModelID model) {
    if (isParakeet(model)) return std::nullopt;
    if (!installedModels().contains(fileName(model))) return std::nullopt;
    return destinationPath(model);
}

std::optional<QString> ModelStore::activeModelURL() {
    try {
        ensureDirectory();
    } catch (const TavoError&) {
        // an unusable folder simply holds no models
    }
    const QStringList installed = installedModels();
    if (const std::optional<QString> chosen = Settings::model();
        chosen && preferredOrder().contains(*chosen) && installed.contains(*chosen)) {
        return inModelsFolder(*chosen);
    }
    for (const QString& name : preferredOrder()) {
        if (installed.contains(name)) return inModelsFolder(name);
    }
    return std::nullopt;
}

bool ModelStore::isWhisperModelInstalled(TranscriptionModelID model) {
    if (isParakeet(model)) return false;
    return ModelFileIntegrity::matchesExpectedSize(destinationPath(model), expectedSize(model));
}

} // namespace tavo
