#pragma once

#include "processing/SecondOpinionEngine.h"

namespace tavo {

// The confidence verifier's second opinion from the installed Whisper model: the file the model
// store picks, loaded only once it has passed its integrity check.
SecondOpinionSource whisperSecondOpinion();

} // namespace tavo
