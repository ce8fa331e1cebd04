#pragma once

#include "core/AppContextSnapshot.h"
#include "desktop/DesktopServices.h"

#include <QObject>

#include <functional>
#include <optional>

namespace tavo {

// Takes the target of a dictation, and answers the two questions other parts ask of the
// frontmost application's focused field (where its caret is, what it has selected). The
// focused window is read at once; the field's details come from the accessibility service,
// off the GUI thread, and are handed back on the main thread. Main thread only.
class ContextCapture : public QObject {
public:
    explicit ContextCapture(DesktopServices& services, QObject* parent = nullptr);

    // The application, window and private-session state now; no field details yet.
    AppContextSnapshot captureWindow() const;
    // The whole snapshot: captureWindow() now, then whether the focused field is a password
    // field and where its caret is. `done` is not called if this object is gone by then.
    void capture(std::function<void(AppContextSnapshot)> done);
    // The frontmost application's selection or caret, in screen coordinates.
    void caretScreenRect(std::function<void(std::optional<QRect>)> done);
    // The frontmost application's selected text, trimmed; nothing when none or blank.
    void selectedTextFromFrontmostApplication(std::function<void(std::optional<QString>)> done);

private:
    std::int32_t frontmostProcess() const;

    DesktopServices& services_;
};

} // namespace tavo
