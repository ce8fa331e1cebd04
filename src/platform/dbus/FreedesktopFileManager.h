#pragma once

#include "platform/FileManager.h"

namespace tavo {

// The freedesktop file-manager interface on the session bus (Nautilus, Nemo, Dolphin, Thunar,
// Caja and others offer it). The call is asynchronous, so a slow or missing file manager never
// holds up the window.
class FreedesktopFileManager final : public FileManager {
public:
    void reveal(const QString& path, std::function<void(bool shown)> done) override;
};

} // namespace tavo
