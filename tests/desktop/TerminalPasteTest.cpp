/*
 * Checks which paste keystroke is chosen for an application's identity, and that Shift+Insert is
 * the one keystroke said to paste the primary selection.
 */
#include "desktop/TerminalPaste.h"

#include <gtest/gtest.h>

using namespace tavo;

namespace {

TEST(TerminalPasteTest, EachApplicationGetsThePasteKeystrokeItTakes) {
    struct Case {
        std::optional<QString> identity;
        PasteKeystroke keystroke;
    };
    // No identity, or one that is not a known terminal, gets plain Ctrl+V. In most terminals
    // Ctrl+V goes to the program running inside, hence Ctrl+Shift+V there.
    const Case cases[] = {
        {std::nullopt, PasteKeystroke::controlV},
        {QStringLiteral("mousepad"), PasteKeystroke::controlV},
        {QStringLiteral("firefox"), PasteKeystroke::controlV},
        {QStringLiteral("gnome-terminal-server"), PasteKeystroke::controlShiftV},
        {QStringLiteral("org.gnome.Terminal"), PasteKeystroke::controlShiftV},
        {QStringLiteral("konsole"), PasteKeystroke::controlShiftV},
        {QStringLiteral("xfce4-terminal"), PasteKeystroke::controlShiftV},
        {QStringLiteral("tilix"), PasteKeystroke::controlShiftV},
        {QStringLiteral("terminator"), PasteKeystroke::controlShiftV},
        {QStringLiteral("kitty"), PasteKeystroke::controlShiftV},
        {QStringLiteral("Alacritty"), PasteKeystroke::controlShiftV},
        {QStringLiteral("xterm"), PasteKeystroke::shiftInsert},
        {QStringLiteral("UXTerm"), PasteKeystroke::shiftInsert},
        {QStringLiteral("urxvt"), PasteKeystroke::shiftInsert},
        // A terminal's name inside another identity is not that terminal.
        {QStringLiteral("xterm-notes"), PasteKeystroke::controlV},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TerminalPaste::keystrokeFor(c.identity), c.keystroke)
            << c.identity.value_or(QStringLiteral("-")).toStdString();
        // Checked on every row: true for xterm, UXTerm and urxvt, false for the rest. With
        // Shift+Insert xterm takes the primary selection, so text put on the clipboard alone would
        // not arrive.
        EXPECT_EQ(TerminalPaste::pastesPrimary(c.keystroke), c.keystroke == PasteKeystroke::shiftInsert);
    }
}

} // namespace
