#pragma once

#include "dictation/DictationController.h"

#include <memory>

namespace tavo {

// A dictation controller for the self-tests: the real state machine and the real floating
// overlay, but no model is ever prepared, no microphone opened, nothing pasted and nothing kept.
// It starts, as every controller does, loading the selected model.
std::unique_ptr<DictationController> makeDiagnosticDictationController();

} // namespace tavo
