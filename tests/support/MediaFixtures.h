#pragma once

#include <QString>
#include <QStringList>

namespace tavo::test {

// Spoken English as a WAV file made by espeak-ng (22 050 Hz mono); empty on failure.
QString speakToWav(const QString& folder, const QString& name, const QString& text);
// A sentence as a user dictates it ("Please send the quarterly report to the whole team."),
// spoken into "talk.wav" in a scratch folder of its own; empty on failure.
QString speakDictation();
// `source` re-encoded by the ffmpeg tool into `name` in `folder` (format from its extension),
// with extra output options; empty on failure.
QString encodeWithFfmpeg(const QString& source, const QString& folder, const QString& name,
                         const QStringList& options = {});
// Runs the ffmpeg tool with these arguments (quiet, overwriting); true on success.
bool runFfmpeg(const QStringList& arguments);

} // namespace tavo::test
