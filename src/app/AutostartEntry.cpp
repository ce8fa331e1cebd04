/*
 * Builds the text of the session's autostart entry and reads such a text back into a state,
 * without touching the disk. On the way out a path passes through two layers of escaping before it
 * lands in a fixed template. On the way in the lines are walked once, and just two keys of the
 * main group decide between active and disabled.
 */
#include "app/AutostartEntry.h"

#include <QList>

namespace tavo::AutostartEntry {
namespace {

// Escapes of the desktop entry's string values; applied after the Exec quoting.
QString escapedValue(const QString& value) {
    QString out;
    for (QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

bool isFalse(const QByteArray& value) { return value.trimmed() == "false"; }
bool isTrue(const QByteArray& value) { return value.trimmed() == "true"; }

} // namespace

// The Exec quoting goes on first and escapedValue then doubles its backslashes, as a reader undoes
// the two layers in the opposite order. So /opt/a$b becomes "/opt/a\$b" and then "/opt/a\\$b"; a
// backslash in the path ends up as four.
QString execArgument(const QString& path) {
    QString quoted = QStringLiteral("\"");
    for (QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        // A lone % would start a field code.
        if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return escapedValue(quoted);
}

QByteArray contents(const QString& executablePath) {
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Tavo\n"
                                        "Comment=Private, on-device dictation into any application\n"
                                        "Exec=%1\n"
                                        "Icon=tavo\n"
                                        "Terminal=false\n"
                                        "NoDisplay=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(execArgument(executablePath));
    return text.toUtf8();
}

State state(const QByteArray& contents) {
    bool inEntry = false;
    bool sawEntry = false;
    bool disabled = false;
    for (const QByteArray& raw : contents.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        if (line.startsWith('[')) {
            // Any other group header ends the entry, so a Hidden=true under it does not count.
            inEntry = line == "[Desktop Entry]";
            sawEntry = sawEntry || inEntry;
            continue;
        }
        if (!inEntry) continue;
        const qsizetype eq = line.indexOf('=');
        // Skips lines with no equals sign (-1) or with an empty key (0).
        if (eq <= 0) continue;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1);
        // Sticky: a later Hidden=false does not take back an earlier Hidden=true.
        if ((key == "Hidden" && isTrue(value)) || (key == "X-GNOME-Autostart-enabled" && isFalse(value)))
            disabled = true;
    }
    if (!sawEntry) return State::invalid;
    return disabled ? State::disabled : State::active;
}

} // namespace tavo::AutostartEntry
