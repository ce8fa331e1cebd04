#pragma once

#include <QString>

#include <functional>

namespace tavo {

// The desktop's file manager, for showing the user a file Tavo wrote.
class FileManager {
public:
    virtual ~FileManager() = default;

    // Shows `path` selected in its folder and returns at once; `done` hears on the main thread
    // whether a file manager took it (false: none that selects files, or none answered).
    virtual void reveal(const QString& path, std::function<void(bool shown)> done) = 0;
};

} // namespace tavo
