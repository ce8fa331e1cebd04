/*
 * Makes speech fixtures by running espeak-ng and ffmpeg as child processes through runProcess. A
 * helper that makes a file returns its path only if the tool exited with 0 and the file holds
 * data; otherwise it returns an empty string.
 */
#include "support/MediaFixtures.h"

#include "support/TestSupport.h"

#include <QFileInfo>

namespace tavo::test {

QString speakToWav(const QString& folder, const QString& name, const QString& text) {
    const QString path = folder + QLatin1Char('/') + name;
    const ProcessResult result = runProcess(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), path, text});
    // A plain WAV header takes 44 bytes, so a file no larger than that holds no sound.
    return result.exitCode == 0 && QFileInfo(path).size() > 44 ? path : QString();
}

QString speakDictation() {
    return speakToWav(makeScratchDir(QStringLiteral("speech")), QStringLiteral("talk.wav"),
                      QStringLiteral("Please send the quarterly report to the whole team."));
}

bool runFfmpeg(const QStringList& arguments) {
    QStringList all = {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                       QStringLiteral("-y")};
    all += arguments;
    const ProcessResult result = runProcess(QStringLiteral("ffmpeg"), all);
    return result.exitCode == 0 && !result.crashed;
}

QString encodeWithFfmpeg(const QString& source, const QString& folder, const QString& name,
                         const QStringList& options) {
    const QString path = folder + QLatin1Char('/') + name;
    QStringList arguments = {QStringLiteral("-i"), source};
    arguments += options;
    // ffmpeg applies options to the file named after them, so they stand between input and output.
    arguments << path;
    return runFfmpeg(arguments) && QFileInfo(path).size() > 0 ? path : QString();
}

} // namespace tavo::test
