/*
 * Checks how X11OverlayWindowSystem::xsettingsInteger finds an integer setting by name in raw
 * XSETTINGS bytes. XSettingsBuilder makes the bytes in either byte order, and the lookup answers
 * with a value, or with nothing when the name is missing, has another type or cannot be read. The
 * malformed cases start from well-formed bytes and then cut or patch them.
 */
#include "XSettingsBuilder.h"
#include "platform/x11/X11OverlayWindowSystem.h"

#include <gtest/gtest.h>

using namespace tavo;

namespace {

const QByteArray animations = QByteArrayLiteral("Gtk/EnableAnimations");

TEST(ReducedMotionTest, ReadsTheAnimationsSettingAmongOthers) {
    for (bool bigEndian : {false, true}) {
        // The string and the colour come first and take up different lengths, so the lookup has to
        // step over each correctly to reach the integers behind them.
        const QByteArray data = XSettingsBuilder(bigEndian)
                                    .string("Net/ThemeName", "Adwaita-dark")
                                    .color("Gtk/Colour")
                                    .integer("Xft/DPI", 98304)
                                    .integer(animations, 0)
                                    .integer("Net/CursorBlink", -1)
                                    .bytes();
        EXPECT_EQ(X11OverlayWindowSystem::xsettingsInteger(data, animations), 0) << bigEndian;
        EXPECT_EQ(X11OverlayWindowSystem::xsettingsInteger(data, "Xft/DPI"), 98304) << bigEndian;
        EXPECT_EQ(X11OverlayWindowSystem::xsettingsInteger(data, "Net/CursorBlink"), -1) << bigEndian;
        EXPECT_FALSE(X11OverlayWindowSystem::xsettingsInteger(data, "Net/ThemeName")) << "a string, not an integer";
        EXPECT_FALSE(X11OverlayWindowSystem::xsettingsInteger(data, "Gtk/Missing"));
    }
}

TEST(ReducedMotionTest, MalformedDataIsIgnored) {
    // The wanted setting is last and its value fills the final four bytes, so no shorter prefix
    // holds it whole.
    const QByteArray whole = XSettingsBuilder().string("Net/ThemeName", "Adwaita").integer(animations, 0).bytes();
    // Every truncation either still finds nothing or stops cleanly, never reads past the end.
    for (qsizetype length = 0; length < whole.size(); ++length)
        EXPECT_FALSE(X11OverlayWindowSystem::xsettingsInteger(whole.left(length), animations)) << length;

    QByteArray hugeName = XSettingsBuilder().integer(animations, 0).bytes();
    // The header takes 12 bytes, then come one byte of type, one unused and two of name length, at
    // 14 and 15.
    hugeName[14] = char(0xff); // name length 0xffff
    hugeName[15] = char(0xff);
    EXPECT_FALSE(X11OverlayWindowSystem::xsettingsInteger(hugeName, animations));

    QByteArray unknownType = XSettingsBuilder().integer(animations, 0).bytes();
    unknownType[12] = 9;
    EXPECT_FALSE(X11OverlayWindowSystem::xsettingsInteger(unknownType, animations));

    QByteArray manyClaimed = XSettingsBuilder().integer(animations, 1).bytes();
    // The count starts at byte 8, low byte first, so 1 becomes 255.
    manyClaimed[8] = char(0xff); // claims 255 settings, holds one
    EXPECT_EQ(X11OverlayWindowSystem::xsettingsInteger(manyClaimed, animations), 1);
}

} // namespace
