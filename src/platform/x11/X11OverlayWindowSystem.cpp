/*
 * Sets window manager hints on the overlay window and finds out whether the desktop blends
 * translucent windows and wants animations. The calls that need the server get Qt's connection
 * from x11Display() and fall back to a fixed answer when there is none. For animations,
 * systemPrefersReducedMotion() copies a property from the settings owner's window, and
 * xsettingsInteger() walks the copy with Reader. A missing or malformed setting ends up as no wish
 * for reduced motion.
 */
#include "platform/x11/X11OverlayWindowSystem.h"

#include <QGuiApplication>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tavo {
namespace {

// The connection belongs to Qt and must not be closed here. Null without a GUI application or on
// another platform.
Display* x11Display() {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

std::vector<Atom> atomList(Display* display, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> atoms;
    // Xlib returns format 32 items as longs, even where a long has 64 bits. Atom is an unsigned
    // long, so the cast below fits. The 64 counts 32-bit units, so up to 64 atoms are read.
    if (XGetWindowProperty(display, window, property, 0, 64, False, XA_ATOM, &type, &format, &count, &remaining,
                           &data) == Success &&
        type == XA_ATOM && format == 32 && data) {
        const auto* values = reinterpret_cast<const Atom*>(data);
        atoms.assign(values, values + count);
    }
    if (data) XFree(data);
    return atoms;
}

// Reads the XSETTINGS wire format with bounds checks: the data comes from another client.
class Reader {
public:
    Reader(const QByteArray& data, bool bigEndian) : data_(data), bigEndian_(bigEndian) {}

    bool skip(qsizetype count) {
        // Compared with what is left, not as at_ + count, which could overflow for a huge count.
        if (count < 0 || data_.size() - at_ < count) return false;
        at_ += count;
        return true;
    }
    std::optional<std::uint32_t> card(int bytes) {
        if (data_.size() - at_ < bytes) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            // Takes the most significant byte first in either order. In little-endian data the
            // bytes 2C 01 are read as 01, then 2C, giving 0x012C = 300.
            const auto byte = std::uint8_t(data_[at_ + (bigEndian_ ? i : bytes - 1 - i)]);
            value = (value << 8) | byte;
        }
        at_ += bytes;
        return value;
    }
    std::optional<QByteArray> padded(std::uint32_t length) {
        // Compared in 64 bits before the conversion to qsizetype, so a length such as 0xFFFFFFFF
        // is refused and cannot turn negative.
        if (std::uint64_t(data_.size() - at_) < std::uint64_t(length)) return std::nullopt;
        QByteArray bytes = data_.mid(at_, qsizetype(length));
        // Strings are padded to a multiple of four: length 5 skips 3 more bytes, length 8 none.
        if (!skip(qsizetype(length)) || !skip((4 - qsizetype(length) % 4) % 4)) return std::nullopt;
        return bytes;
    }

private:
    // A reference, so the data must outlive the reader.
    const QByteArray& data_;
    bool bigEndian_;
    qsizetype at_ = 0;
};

// The values are the type bytes of the wire format and must not be renumbered.
enum SettingType : std::uint32_t { integer = 0, string = 1, color = 2 };

} // namespace

void X11OverlayWindowSystem::keepOnEveryDesktop(quintptr window) {
    Display* display = x11Display();
    if (!display || !window) return;
    const auto id = static_cast<Window>(window);

    const Atom wmState = XInternAtom(display, "_NET_WM_STATE", False);
    std::vector<Atom> states = atomList(display, id, wmState);
    for (const char* name : {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const Atom atom = XInternAtom(display, name, False);
        // Added only when missing, so repeated calls do not pile up duplicates.
        if (std::find(states.begin(), states.end(), atom) == states.end()) states.push_back(atom);
    }
    XChangeProperty(display, id, wmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), int(states.size()));

    // 0xFFFFFFFF: every desktop.
    const long allDesktops = 0xFFFFFFFF;
    // Format 32 data is passed as longs, hence the type of allDesktops; the low 32 bits are what
    // gets sent.
    XChangeProperty(display, id, XInternAtom(display, "_NET_WM_DESKTOP", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&allDesktops), 1);
    // Without this the requests could sit in the buffer until something else flushes it.
    XFlush(display);
}

bool X11OverlayWindowSystem::blendsTranslucentWindows() {
    Display* display = x11Display();
    if (!display) return true;
    // A compositing manager owns this selection while it runs; on screen 0 the name is
    // _NET_WM_CM_S0.
    const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) != None;
}

std::optional<int> X11OverlayWindowSystem::xsettingsInteger(const QByteArray& data, const QByteArray& name) {
    // The header takes 12 bytes: byte order and padding (4), serial (4) and the number of settings
    // (4). A first byte of 0 means little-endian.
    if (data.size() < 12) return std::nullopt;
    Reader reader(data, data[0] != 0);
    reader.skip(4);
    const auto serial = reader.card(4);
    const auto count = reader.card(4);
    if (!serial || !count) return std::nullopt;
    // The count comes from the data, so nothing is allocated from it; one that is too large ends
    // at the first failed read.
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto type = reader.card(1);
        if (!type || !reader.skip(1)) return std::nullopt;
        const auto nameLength = reader.card(2);
        if (!nameLength) return std::nullopt;
        const auto settingName = reader.padded(*nameLength);
        // The four bytes after the name are the setting's own serial, which is not needed.
        if (!settingName || !reader.card(4)) return std::nullopt;
        // Values of other settings must be stepped over exactly, since the next setting starts
        // right behind them.
        switch (*type) {
        case integer: {
            const auto value = reader.card(4);
            if (!value) return std::nullopt;
            // Through the signed type, so 0xFFFFFFFF comes out as -1.
            if (*settingName == name) return int(std::int32_t(*value));
            break;
        }
        case string: {
            const auto length = reader.card(4);
            if (!length || !reader.padded(*length)) return std::nullopt;
            break;
        }
        case color:
            if (!reader.skip(8)) return std::nullopt;
            break;
        // The size of an unknown type is unknown too, so the settings after it cannot be found.
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

bool X11OverlayWindowSystem::systemPrefersReducedMotion() {
    Display* display = x11Display();
    if (!display) return false;
    const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(display));
    const Window owner = XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False));
    if (owner == None) return false;
    const Atom property = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* bytes = nullptr;
    QByteArray data;
    // The owner may vanish between the two calls: XGetWindowProperty then fails, which is fine.
    if (XGetWindowProperty(display, owner, property, 0, 1 << 16, False, property, &type, &format, &count, &remaining,
                           &bytes) == Success &&
        type == property && format == 8 && bytes)
        data = QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(count));
    // data holds its own copy by now. If the read failed it is empty, and the parser returns
    // nothing for it.
    if (bytes) XFree(bytes);
    const std::optional<int> animations = xsettingsInteger(data, QByteArrayLiteral("Gtk/EnableAnimations"));
    return animations && *animations == 0;
}

} // namespace tavo
