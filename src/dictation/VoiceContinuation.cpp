/*
 * Decides whether a dictation continues the one before it and, if so, puts a space in front. Each
 * check that rules this out returns the text unchanged.
 */
#include "dictation/VoiceContinuation.h"

#include "core/Settings.h"

namespace tavo::VoiceContinuation {
namespace {

// Goes through UCS-4 so that a character stored as a surrogate pair counts as one.
char32_t lastCodePoint(const QString& text) {
    const auto units = text.toUcs4();
    return units.isEmpty() ? 0 : units.back();
}

char32_t firstCodePoint(const QString& text) {
    if (text.isEmpty()) return 0;
    const QChar first = text.front();
    if (first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(first, text.at(1));
    return first.unicode();
}

} // namespace

QString apply(const QString& text, qint32 processIdentifier, const QDateTime& finishedAt,
              const std::optional<Previous>& previous) {
    if (!Settings::enableVoiceContinuations() || !previous) return text;
    if (previous->processIdentifier != processIdentifier) return text;
    const double elapsed = previous->finishedAt.msecsTo(finishedAt) / 1000.0;
    // A gap of exactly the window still counts as a continuation.
    if (elapsed > Settings::continuationWindow()) return text;
    if (!previous->text.isEmpty() && QChar::isSpace(lastCodePoint(previous->text))) return text;
    // After "Hello", "world" becomes " world", while ", then" stays as it is.
    if (!text.isEmpty() && QChar::isPunct(firstCodePoint(text))) return text;
    return QLatin1Char(' ') + text;
}

} // namespace tavo::VoiceContinuation
