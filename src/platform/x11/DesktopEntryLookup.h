#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavo {

// Finds an application's desktop entry ("org.gnome.TextEditor.desktop") in the XDG data
// folders, for its id and its display name. Results are remembered for the process.
class DesktopEntryLookup {
public:
    struct Entry {
        QString id;   // the file name without ".desktop"
        QString name; // its Name=, or empty
    };

    // The first candidate id (as given, then lower-case) that has a desktop entry.
    std::optional<Entry> find(const QStringList& candidateIDs);

private:
    std::optional<Entry> load(const QString& id);

    QHash<QString, std::optional<Entry>> cache_;
};

} // namespace tavo
