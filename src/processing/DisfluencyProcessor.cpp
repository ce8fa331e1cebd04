#include "processing/DisfluencyProcessor.h"

#include "processing/IcuRegex.h"
#include "processing/UnicodeText.h"

namespace tavo::DisfluencyProcessor {
namespace {

// The expressions are compiled per call: QRegularExpression objects are not shared between
// threads here, and the clean-up runs once per dictation.
QRegularExpression correctionCommand() {
    return IcuRegex::compile(QStringLiteral("(?i)\\b(?:scratch that|never mind|start over)\\b"));
}

QRegularExpression filler() {
    return IcuRegex::compile(QStringLiteral("(?i)(?<![\\p{L}])(?:um+|uh+|erm|ah)(?![\\p{L}])[,]?\\s*"));
}

// A spoken word is never longer than this. Without the bound the expression tries every
// length of every run at every word boundary, which is quadratic in a run: a long "a-a-a-…"
// (a recogniser's repetition loop) took tens of seconds.
constexpr int longestRepeatedWord = 50;

QRegularExpression repeatedWord() {
    return IcuRegex::compile(
        QStringLiteral("(?i)\\b([\\p{L}\u2019'-]{1,%1})(?:\\s+\\1){1,3}\\b").arg(longestRepeatedWord));
}

} // namespace

QString clean(const QString& text) {
    QString result = text;
    const QRegularExpressionMatch command = correctionCommand().match(result);
    if (command.hasMatch()) result = result.mid(command.capturedEnd());
    result = IcuRegex::replaceAll(result, filler(), QString());
    result = IcuRegex::replaceAll(result, repeatedWord(), QStringLiteral("$1"));
    result = UnicodeText::collapsedWhitespace(result);
    return UnicodeText::trimmed(result);
}

} // namespace tavo::DisfluencyProcessor
