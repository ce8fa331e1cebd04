#pragma once

#include "core/MainThread.h"
#include "core/SerialQueue.h"
#include "platform/FocusedTextAccess.h"
#include "platform/FrontmostApplication.h"
#include "platform/HotKeyRegistrar.h"
#include "platform/KeyEventMonitor.h"
#include "platform/KeystrokeSynthesizer.h"
#include "platform/Pasteboard.h"
#include "platform/PasteboardSnapshotReader.h"

#include <QPointer>

#include <memory>
#include <type_traits>

namespace tavo {

// What Tavo uses of the desktop, and the one worker queue ("tavo.desktop") on which every call
// that may wait for another application runs: accessibility requests and synthesised
// keystrokes. Owned by the application, which builds it on the X11 implementations
// (ThisDesktop::desktopServices); tests build one with fakes or with the real services.
struct DesktopServices {
    std::unique_ptr<FrontmostApplication> frontmost;
    std::unique_ptr<FocusedTextAccess> focusedText;
    std::unique_ptr<KeystrokeSynthesizer> keystrokes;
    std::unique_ptr<HotKeyRegistrar> hotKeys;
    std::unique_ptr<KeyEventMonitor> keyEvents;
    std::unique_ptr<Pasteboard> pasteboard;
    // The PRIMARY selection, which xterm-style terminals paste; may be absent.
    std::unique_ptr<Pasteboard> primarySelection;
    // Read the two selections from the queue before an offer replaces them; may be absent
    // (then the pasteboards are read on the main thread).
    std::unique_ptr<PasteboardSnapshotReader> clipboardReader;
    std::unique_ptr<PasteboardSnapshotReader> primaryReader;
    // Last, so it is stopped before the services its tasks use go away.
    std::unique_ptr<SerialQueue> queue = std::make_unique<SerialQueue>(QStringLiteral("tavo.desktop"));

    // Why global shortcuts, pasting and the focused window cannot work in this session, in
    // words for the user; empty when they can.
    static QString sessionProblem();

    // The "accessibility trusted" check: the desktop's accessibility switch is not known to be
    // off, and keystrokes can be synthesised. Blocking: on the queue only.
    bool isTrusted() const;

    // Runs `work` on the queue, then `done(result)` on the main thread unless `context` is gone.
    template <typename Work, typename Done> void perform(QObject* context, Work work, Done done) {
        queue->async([context = QPointer<QObject>(context), work = std::move(work), done = std::move(done)]() mutable {
            if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
                work();
                postToMain([context, done = std::move(done)]() mutable {
                    if (context) done();
                });
            } else {
                auto result = work();
                postToMain([context, done = std::move(done), result = std::move(result)]() mutable {
                    if (context) done(std::move(result));
                });
            }
        });
    }
};

} // namespace tavo
