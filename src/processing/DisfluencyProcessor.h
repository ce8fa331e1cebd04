#pragma once

#include <QString>

namespace tavo::DisfluencyProcessor {

// The clean-up of the "Polished Speech" profile: everything up to and including the first
// "scratch that", "never mind" or "start over" is dropped; the fillers um, uh, erm and ah go
// with a comma and the white space after them; a word said two to four times in a row is kept
// once; white space is collapsed and trimmed.
QString clean(const QString& text);

} // namespace tavo::DisfluencyProcessor
