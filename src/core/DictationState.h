#pragma once

namespace tavo {

// What the dictation engine is doing; the status menu, the workbench's readiness line and the
// pages read it.
enum class DictationState { noModel, loadingModel, idle, recording, transcribing };

} // namespace tavo
