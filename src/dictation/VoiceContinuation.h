#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tavo {

// Joins a dictation to the one before it with a space when it goes on the same sentence: same
// process, recordings ending within the continuation window, the previous text not ending in
// white space and the new one not starting with punctuation.
namespace VoiceContinuation {

struct Previous {
    qint32 processIdentifier = 0;
    QString text; // as it was pasted
    QDateTime finishedAt;
};

// `text` with one leading space when it continues `previous`; reads the two continuation
// settings at each call.
QString apply(const QString& text, qint32 processIdentifier, const QDateTime& finishedAt,
              const std::optional<Previous>& previous);

} // namespace VoiceContinuation
} // namespace tavo
