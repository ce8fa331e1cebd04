#pragma once

#include <QStringList>

namespace tavo {

// "--preview-voice-studio": the Voice Studio window on its own, with no prefilled text, on
// data of its own (nothing the user saved is shown or changed); runs until the user quits.
int runPreviewVoiceStudio(const QStringList& arguments);

} // namespace tavo
