#pragma once

#include <QString>
#include <QStringList>

// Text helpers shared by the transcript's exports, the echo filter and the brief. They are
// the library's own plumbing, not part of what the engine or the pages call.
namespace tavo::meeting_text {

// Case- and diacritic-insensitive folding, the same in every locale ("Émile" becomes "emile").
QString folded(const QString& text);

// The folded text split at every character that is not a letter, mark or digit, without
// empty pieces: "I'll" gives "i" and "ll".
QStringList normalizedWords(const QString& text);

// normalizedWords joined with single blanks.
QString joinedWords(const QString& text);

// Runs of white space collapsed to one blank, then trimmed.
QString cleaned(const QString& text);

// Distinct shared words over the smaller distinct word count; 0 when either side has none.
double wordOverlap(const QString& a, const QString& b);

// Extended grapheme clusters, what a reader counts as characters.
qsizetype characterCount(const QString& text);

// A time usable as a sort key: NaN would break the ordering, so it sorts first.
double orderKey(double seconds);

// "HH:MM:SS" (hours uncapped) of seconds rounded half away from zero; negative gives zero.
QString timestamp(double seconds);

// "HH:MM:SS" + separator + "mmm" of seconds rounded to the millisecond.
QString captionTimestamp(double seconds, const QString& separator);

} // namespace tavo::meeting_text
