/*
 * Gathers a catalogue model's address, local destination, exact size and digest into one record
 * for whoever fetches it.
 */
#include "speech/PublishedModelFile.h"

#include "speech/ModelStore.h"

namespace tavo {

PublishedModelFile PublishedModelFile::of(TranscriptionModelID model, const QUrl& hub) {
    return PublishedModelFile{downloadURL(model, hub), ModelStore::destinationPath(model), expectedSize(model),
                              expectedSHA256(model)};
}

} // namespace tavo
