#pragma once

#include <QString>

namespace tavo::VoiceAudioExport {

// The description every exported M4A carries, so it never passes for a real recording.
const QString& m4aDescription();
// The rate generated speech is kept at; exports and playback decode to it.
inline constexpr int sampleRate = 24000;

// Copies the generated WAV file to `destination`. The copy is written beside the destination
// under a temporary name and renamed over it, so a failed copy leaves the file the user chose
// to replace; exporting the file onto itself does nothing. Throws TavoError.
void exportWAV(const QString& source, const QString& destination);
// Converts the generated file to AAC in an MPEG-4 audio file with the description tag, with
// the same replacement rule. Throws TavoError.
void exportM4A(const QString& source, const QString& destination);

} // namespace tavo::VoiceAudioExport
