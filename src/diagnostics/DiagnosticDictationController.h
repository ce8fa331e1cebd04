#pragma once

#include "dictation/DictationClock.h"
#include "dictation/DictationController.h"

#include <memory>

namespace tavo {

// A dictation controller for the self-tests: the real state machine and the real floating
// overlay, but no model is ever prepared, no microphone opened, nothing pasted and nothing kept.
// It starts, as every controller does, loading the selected model.
// `clock` times its messages' fall-backs (the event loop's timers by default).
std::unique_ptr<DictationController> makeDiagnosticDictationController(std::unique_ptr<DictationClock> clock = nullptr);

} // namespace tavo
