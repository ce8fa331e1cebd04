#pragma once

// Stand-ins for the desktop the application shell starts on. Each notes in one shared log what
// it was asked, so a test can see the order of the launch.
#include "desktop/DesktopServices.h"

#include <QStringList>

#include <mutex>

namespace tavo::test {

class LaunchLog {
public:
    void note(const QString& event) {
        std::lock_guard lock(mutex_);
        events_ << event;
    }
    QStringList events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }

private:
    mutable std::mutex mutex_;
    QStringList events_;
};

class FakeHotKeys final : public HotKeyRegistrar {
public:
    explicit FakeHotKeys(LaunchLog& log) : log_(log) {}
    HotKeyRegistration registerHandsFreeHotKey(std::function<void()> handler) override {
        if (whenRegistered) whenRegistered();
        log_.note(QStringLiteral("hot key"));
        pressed = std::move(handler);
        return {true, {}};
    }
    std::function<void()> whenRegistered;
    std::function<void()> pressed;

private:
    LaunchLog& log_;
};

class FakeKeyMonitor final : public KeyEventMonitor {
public:
    explicit FakeKeyMonitor(LaunchLog& log) : log_(log) {}
    bool start(std::function<void(const KeyEvent&)> handler) override {
        log_.note(QStringLiteral("key monitor"));
        keys = std::move(handler);
        return true;
    }
    std::function<void(const KeyEvent&)> keys;

private:
    LaunchLog& log_;
};

// The accessibility service; called on the desktop queue.
class FakeAccessibility final : public FocusedTextAccess {
public:
    explicit FakeAccessibility(LaunchLog& log) : log_(log) {}
    bool isEnabled() override { return enabled; }
    bool enable() override {
        log_.note(QStringLiteral("accessibility on"));
        enabled = true;
        return true;
    }
    std::shared_ptr<AccessibleTextElement> focusedElement(std::int32_t) override { return element; }
    std::atomic<bool> enabled = false;
    std::shared_ptr<AccessibleTextElement> element; // set before use; read on the desktop queue

private:
    LaunchLog& log_;
};

class FakeKeystrokes final : public KeystrokeSynthesizer {
public:
    bool isAvailable() override { return true; }
    PasteOutcome paste(tavo::PasteKeystroke) override { return PasteOutcome::sent; }
    bool deleteBackward() override { return true; }
};

class FakeFrontmost final : public FrontmostApplication {
public:
    std::optional<FrontmostWindow> current() override { return window; }
    std::optional<FrontmostWindow> window;
};

} // namespace tavo::test
