/*
 * Picks the paste keystroke by looking up the application's identity in two fixed sets of names.
 * The name is trimmed and lower-cased first and must then match an entry whole, so entries have to
 * be lower case, and a terminal known by both a window class and an application id needs one for
 * each, as with "konsole" and "org.kde.konsole". A name in neither set gets Ctrl+V.
 */
#include "desktop/TerminalPaste.h"

#include <QSet>

namespace tavo::TerminalPaste {
namespace {

// Window classes (lower case) and application ids of terminal emulators that paste the
// clipboard with Ctrl+Shift+V.
const QSet<QString>& clipboardTerminals() {
    // Built on the first call and kept until the program exits, so the returned reference stays
    // valid.
    static const QSet<QString> names{
        QStringLiteral("gnome-terminal"),
        QStringLiteral("gnome-terminal-server"),
        QStringLiteral("org.gnome.terminal"),
        QStringLiteral("org.gnome.console"),
        QStringLiteral("kgx"),
        QStringLiteral("konsole"),
        QStringLiteral("org.kde.konsole"),
        QStringLiteral("xfce4-terminal"),
        QStringLiteral("tilix"),
        QStringLiteral("com.gexperts.tilix"),
        QStringLiteral("terminator"),
        QStringLiteral("kitty"),
        QStringLiteral("alacritty"),
        QStringLiteral("org.alacritty"),
        QStringLiteral("mate-terminal"),
        QStringLiteral("lxterminal"),
        QStringLiteral("qterminal"),
        QStringLiteral("terminology"),
        QStringLiteral("guake"),
        QStringLiteral("tilda"),
        QStringLiteral("sakura"),
        QStringLiteral("foot"),
        QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("wezterm"),
        QStringLiteral("st-256color"),
        QStringLiteral("st"),
        QStringLiteral("deepin-terminal"),
        QStringLiteral("io.elementary.terminal"),
        QStringLiteral("cool-retro-term"),
        QStringLiteral("roxterm"),
        QStringLiteral("com.raggesilver.blackbox"),
        QStringLiteral("termite"),
    };
    return names;
}

// Terminals whose paste key is Shift+Insert, from the PRIMARY selection.
const QSet<QString>& primaryTerminals() {
    // Listing a name here also changes which selections are lent: TextInserter offers the text on
    // PRIMARY, besides the clipboard, when the keystroke is Shift+Insert.
    static const QSet<QString> names{
        QStringLiteral("xterm"),        QStringLiteral("uxterm"), QStringLiteral("rxvt"),  QStringLiteral("urxvt"),
        QStringLiteral("rxvt-unicode"), QStringLiteral("aterm"),  QStringLiteral("eterm"), QStringLiteral("mrxvt"),
    };
    return names;
}

} // namespace

PasteKeystroke keystrokeFor(const std::optional<QString>& bundleIdentifier) {
    // Without an identity the target is treated as an ordinary application.
    if (!bundleIdentifier) return PasteKeystroke::controlV;
    const QString name = bundleIdentifier->trimmed().toLower();
    // The two sets share no name, so the order of these tests matters only if one is ever added to
    // both; Shift+Insert would then win. "XTerm", for example, becomes "xterm" and is found here.
    if (primaryTerminals().contains(name)) return PasteKeystroke::shiftInsert;
    if (clipboardTerminals().contains(name)) return PasteKeystroke::controlShiftV;
    return PasteKeystroke::controlV;
}

} // namespace tavo::TerminalPaste
