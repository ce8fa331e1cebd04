#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tavo {

// The top-level window that has the keyboard focus, and the application behind it.
struct FrontmostWindow {
    std::uint64_t windowID = 0;
    std::int32_t processIdentifier = 0; // 0 when the window does not name its process
    // The application's identity for private lists and scoped rules: the lower-case window
    // class (e.g. "org.gnome.texteditor", "firefox"), or its desktop-file id without a class.
    std::optional<QString> bundleIdentifier;
    std::optional<QString> applicationName;
    std::optional<QString> desktopFileID; // e.g. "org.gnome.TextEditor", when it can be found
};

// Which application the user is working in. Quick local queries: main thread.
class FrontmostApplication {
public:
    virtual ~FrontmostApplication() = default;

    // The focused top-level window now; nothing when there is none or no display.
    virtual std::optional<FrontmostWindow> current() = 0;
};

} // namespace tavo
