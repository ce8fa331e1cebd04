#pragma once

#include <QString>

#include <optional>

namespace tavo::pulse {

// What a silencer changed: the output it muted and whether that output was muted before.
struct SilencedOutput {
    QString sinkName;
    bool wasMuted = false;
};

// The silenced output written down in a small file while it is silenced, so that a run of Tavo
// that ends abruptly (killed, crashed) can be put right at the next start.
namespace SilencedOutputNote {

// "silenced-output.json" in the runtime folder.
QString defaultPath();
bool write(const QString& path, const SilencedOutput& output);
// Nothing when there is no note; an unreadable note is removed, as there is nothing to act on.
std::optional<SilencedOutput> read(const QString& path);
void remove(const QString& path);

} // namespace SilencedOutputNote
} // namespace tavo::pulse
