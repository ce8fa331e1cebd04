/*
 * Turns the names a window gives for itself into a desktop entry. find tries each candidate in
 * order, load looks the file up once per id and caches the outcome, and nameFrom reads the display
 * name out of the file.
 */
#include "platform/x11/DesktopEntryLookup.h"

#include "core/PlainFile.h"

#include <QFile>
#include <QStandardPaths>

namespace tavo {
namespace {

QString nameFrom(const QString& path) {
    QFile file;
    // The entry still counts as found when its file is refused here; just its name is empty.
    if (PlainFile::open(file, path, 1 << 20)) return {};
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Later groups, such as desktop actions, have Name= keys of their own.
            if (inMainGroup) break;
            inMainGroup = line == QLatin1String("[Desktop Entry]");
        } else if (inMainGroup && line.startsWith(QLatin1String("Name="))) {
            return line.mid(5).trimmed();
        }
    }
    return {};
}

} // namespace

std::optional<DesktopEntryLookup::Entry> DesktopEntryLookup::find(const QStringList& candidateIDs) {
    for (const QString& candidate : candidateIDs) {
        if (candidate.isEmpty()) continue;
        QString id = candidate;
        // "org.gnome.TextEditor.desktop" loses its last 8 characters and becomes
        // "org.gnome.TextEditor".
        if (id.endsWith(QLatin1String(".desktop"))) id.chop(8);
        for (const QString& variant : {id, id.toLower()}) {
            if (auto entry = load(variant)) return entry;
        }
    }
    return std::nullopt;
}

std::optional<DesktopEntryLookup::Entry> DesktopEntryLookup::load(const QString& id) {
    // A window's class is outside input: keep it to a plain file name.
    if (id.contains(QLatin1Char('/')) || id.startsWith(QLatin1Char('.'))) return std::nullopt;
    // Misses are cached too, so an entry installed after a failed lookup stays unknown to this
    // object.
    if (const auto it = cache_.constFind(id); it != cache_.constEnd()) return *it;
    std::optional<Entry> entry;
    const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id + QLatin1String(".desktop"));
    if (!path.isEmpty()) entry = Entry{id, nameFrom(path)};
    cache_.insert(id, entry);
    return entry;
}

} // namespace tavo
