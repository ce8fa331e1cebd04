#pragma once

#include <QString>

#include <span>

namespace tavo::AudioEncoder {

// Writes mono float samples as AAC in an MPEG-4 audio file (".m4a") at `path`, with
// `description` as the file's description tag. The file is created or replaced as a whole:
// it is written beside the destination under a temporary name and renamed over it only when
// complete, so a failure leaves whatever was there before. Throws TavoError with a sentence
// for the user. Synchronous; callers run it off the main thread.
void writeM4A(std::span<const float> samples, int sampleRate, const QString& path, const QString& description);

} // namespace tavo::AudioEncoder
