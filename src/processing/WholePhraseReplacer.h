#pragma once

#include <QString>

namespace tavo {

// Replaces a whole phrase wherever it stands on its own: matched without regard to case
// (simple Unicode case folding), spaces and punctuation inside it taken literally, and never
// where a letter or a number of any script touches it on either side. Every occurrence is
// replaced, left to right without overlap, by the replacement exactly as given.
//
// This is the pattern "(?i)(?<![\p{L}\p{N}])" + the escaped phrase + "(?![\p{L}\p{N}])" with
// a literal template, searched directly: no expression to compile for every rule and
// dictionary entry at every transcript.
namespace WholePhraseReplacer {

QString replace(const QString& phrase, const QString& replacement, const QString& text);

} // namespace WholePhraseReplacer
} // namespace tavo
