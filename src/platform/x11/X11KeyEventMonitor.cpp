/*
 * Turns raw XInput2 key events into KeyEvent values and posts them to the main thread. start()
 * checks the extension, selects the events on the root window and records the keys already held,
 * and only then gives the connection to the event thread. From there handleEvent unpacks each
 * event and handleKey filters and translates it. held_ and heldCodes_ carry the key state from one
 * event to the next, and modifierFlags() rebuilds the flags from them.
 */
#include "platform/x11/X11KeyEventMonitor.h"

#include "core/DictationShortcut.h"
#include "core/MainThread.h"
#include "platform/NativeKeyMap.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstring>

namespace tavo {
namespace {

// Keys that no shortcut can name still arrive (so a chord with them does not match).
constexpr std::uint16_t unnamedKey = 0xFFFF;

std::uint16_t storedKeyCode(Display* display, unsigned keycode) {
    // Group 0, level 0 whatever is active, so Shift or a second layout group does not change a
    // key's code.
    const KeySym keysym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), 0, 0);
    return NativeKeyMap::keyCode(keysym).value_or(unnamedKey);
}

std::set<int> xtestKeyboards(Display* display) {
    std::set<int> devices;
    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(display, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        if (info[i].use == XISlaveKeyboard && std::strstr(info[i].name, "XTEST")) devices.insert(info[i].deviceid);
    }
    if (info) XIFreeDeviceInfo(info);
    return devices;
}

} // namespace

X11KeyEventMonitor::X11KeyEventMonitor(std::shared_ptr<SyntheticKeyLedger> ledger) : ledger_(std::move(ledger)) {}

X11KeyEventMonitor::~X11KeyEventMonitor() { thread_.reset(); }

bool X11KeyEventMonitor::start(std::function<void(const KeyEvent&)> handler) {
    // A second start succeeds but keeps the first handler.
    if (thread_) return true;
    auto display = X11Display::open();
    if (!display) return false;
    Display* d = display->get();
    int event = 0, error = 0;
    // The opcode is kept because handleEvent recognises XInput events by it.
    if (!XQueryExtension(d, "XInputExtension", &inputOpcode_, &event, &error)) return false;
    int major = 2, minor = 2;
    // The version goes in as what we speak and comes back as what the server agrees to.
    if (XIQueryVersion(d, &major, &minor) != Success || major < 2) return false;

    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    {
        X11ErrorTrap trap(d);
        XISelectEvents(d, display->rootWindow(), &mask, 1);
        if (trap.sync() != 0) return false;
    }
    syntheticDevices_ = xtestKeyboards(d);
    // Modifier keys already down when watching starts count as held.
    char keys[32] = {};
    XQueryKeymap(d, keys);
    // X keycodes start at 8, and the key map has one bit for each: keycode 37 is byte 4, bit 5.
    for (int code = 8; code < 256; ++code) {
        const std::uint16_t stored = storedKeyCode(d, code);
        if ((keys[code / 8] & (1 << (code % 8))) && DictationShortcut::modifierFlag(stored)) {
            held_.set(code);
            heldCodes_[code] = stored;
        }
    }
    // Handler and key state must be in place before the thread exists, as its first event may use
    // them at once.
    handler_ = std::move(handler);
    thread_ =
        std::make_unique<X11EventThread>(std::move(display), [this](_XDisplay* dd, _XEvent& e) { handleEvent(dd, e); });
    return true;
}

void X11KeyEventMonitor::handleEvent(_XDisplay* display, _XEvent& event) {
    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping); // the user changed the keyboard layout
        return;
    }
    XGenericEventCookie* cookie = &event.xcookie;
    if (cookie->type != GenericEvent || cookie->extension != inputOpcode_) return;
    // The event's data is fetched separately, and each successful fetch needs the XFreeEventData
    // below.
    if (!XGetEventData(display, cookie)) return;
    if (cookie->evtype == XI_RawKeyPress || cookie->evtype == XI_RawKeyRelease) {
        const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
        handleKey(display, static_cast<unsigned>(raw->detail), cookie->evtype == XI_RawKeyPress, raw->sourceid);
    }
    XFreeEventData(display, cookie);
}

void X11KeyEventMonitor::handleKey(_XDisplay* display, unsigned keycode, bool press, int sourceDevice) {
    if (keycode >= held_.size()) return;
    // The device is tested first, so a real key never uses up a ledger entry. Returning before
    // held_ changes keeps our own Ctrl or Shift out of the user's modifier state; XTEST keys that
    // are not in the ledger go on as ordinary ones.
    if (syntheticDevices_.contains(sourceDevice) && ledger_->consume(keycode, press)) return;

    const std::uint16_t code = storedKeyCode(display, keycode);
    const bool wasHeld = held_.test(keycode);
    held_.set(keycode, press);
    heldCodes_[keycode] = code;

    KeyEvent event;
    event.keyCode = code;
    if (DictationShortcut::modifierFlag(code)) {
        // Also drops the release of a modifier that was not known to be held.
        if (press == wasHeld) return; // a repeat of a held modifier changes nothing
        event.type = KeyEvent::Type::flagsChanged;
    } else {
        event.type = press ? KeyEvent::Type::keyDown : KeyEvent::Type::keyUp;
    }
    // Taken after held_ was updated: a modifier's press includes its own flag, and its release
    // lacks it unless another held key gives the same one.
    event.modifierFlags = modifierFlags();
    postToMain(&receiver_, [this, event] { handler_(event); });
}

std::uint64_t X11KeyEventMonitor::modifierFlags() const {
    std::uint64_t flags = 0;
    for (unsigned code = 0; code < held_.size(); ++code) {
        if (!held_.test(code)) continue;
        if (const auto flag = DictationShortcut::modifierFlag(heldCodes_[code])) {
            flags |= static_cast<std::uint64_t>(*flag);
        }
    }
    return flags;
}

} // namespace tavo
