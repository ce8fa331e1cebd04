/*
 * Reads the settings block that the desktop's XSETTINGS manager publishes on the X server and
 * looks up one integer in it. systemPrefersReducedMotion finds the manager's window, copies its
 * property into a byte array and passes that to xsettingsInteger, which walks the records in order
 * with a Reader. A read past the end gives up the whole lookup, and a lookup without a value
 * counts as no wish for less motion.
 */
#include "dictation/ReducedMotion.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

#include <cstdint>
#include <string>

namespace tavo::ReducedMotion {
namespace {

// Reads the XSETTINGS wire format with bounds checks: the data comes from another client.
class Reader {
public:
    Reader(const QByteArray& data, bool bigEndian) : data_(data), bigEndian_(bigEndian) {}

    // Compares with the bytes left instead of adding to at_ first, so a huge count cannot
    // overflow. A refused skip leaves the position where it was.
    bool skip(qsizetype count) {
        if (count < 0 || data_.size() - at_ < count) return false;
        at_ += count;
        return true;
    }
    // Takes the most significant byte first, whichever end it lies at: the bytes 01 02 give 0x0102
    // in big-endian data and 0x0201 otherwise.
    std::optional<std::uint32_t> card(int bytes) {
        if (data_.size() - at_ < bytes) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            const auto byte = std::uint8_t(data_[at_ + (bigEndian_ ? i : bytes - 1 - i)]);
            value = (value << 8) | byte;
        }
        at_ += bytes;
        return value;
    }
    // Returns the bytes without their padding but moves past it to the next multiple of four: a
    // length of 5 skips 3 more bytes, a length of 8 none.
    std::optional<QByteArray> padded(std::uint32_t length) {
        if (std::uint64_t(data_.size() - at_) < std::uint64_t(length)) return std::nullopt;
        QByteArray bytes = data_.mid(at_, qsizetype(length));
        if (!skip(qsizetype(length)) || !skip((4 - qsizetype(length) % 4) % 4)) return std::nullopt;
        return bytes;
    }

private:
    // Held by reference, so the array must outlive the reader.
    const QByteArray& data_;
    bool bigEndian_;
    qsizetype at_ = 0;
};

enum SettingType : std::uint32_t { integer = 0, string = 1, color = 2 };

} // namespace

std::optional<int> xsettingsInteger(const QByteArray& data, const QByteArray& name) {
    if (data.size() < 12) return std::nullopt;
    // The first byte tells the byte order and must be known before any number is read; the skip
    // then passes it and three unused bytes.
    Reader reader(data, data[0] != 0);
    reader.skip(4);
    const auto serial = reader.card(4);
    const auto count = reader.card(4);
    if (!serial || !count) return std::nullopt;
    // The count comes from the data too. One that is too large ends at the first failed read, not
    // in a long loop.
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto type = reader.card(1);
        if (!type || !reader.skip(1)) return std::nullopt;
        const auto nameLength = reader.card(2);
        if (!nameLength) return std::nullopt;
        const auto settingName = reader.padded(*nameLength);
        if (!settingName || !reader.card(4)) return std::nullopt;
        // The value must be consumed even when the name does not match, or the next record would
        // be read from the wrong place. An unknown type has no known length, so the walk cannot go
        // on after it.
        switch (*type) {
        case integer: {
            const auto value = reader.card(4);
            if (!value) return std::nullopt;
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
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

bool systemPrefersReducedMotion() {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return false;
    // Each screen has its own manager selection; screen 0 gives "_XSETTINGS_S0".
    const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(display));
    const Window owner = XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False));
    if (owner == None) return false;
    const Atom property = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* bytes = nullptr;
    // Stays empty when the read fails, which the parser rejects as shorter than its 12-byte
    // header. The length asked for below counts 32-bit units, so 1 << 16 allows 256 KiB.
    QByteArray data;
    // The owner may vanish between the two calls: XGetWindowProperty then fails, which is fine.
    if (XGetWindowProperty(display, owner, property, 0, 1 << 16, False, property, &type, &format, &count, &remaining,
                           &bytes) == Success &&
        type == property && format == 8 && bytes)
        data = QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(count));
    if (bytes) XFree(bytes);
    const std::optional<int> animations = xsettingsInteger(data, QByteArrayLiteral("Gtk/EnableAnimations"));
    // A missing setting is not the same as 0: only an explicit 0 reduces motion.
    return animations && *animations == 0;
}

} // namespace tavo::ReducedMotion
