#pragma once

#include "platform/SystemOutputSilencer.h"
#include "platform/pulse/SilencedOutputNote.h"

#include <optional>

namespace tavo::pulse {

class PulseConnection;

// Mutes the server's default output. A PulseAudio output always has a mute switch (in software
// when the hardware has none), so muting is the whole job; the volume is never touched.
class PulseSystemOutputSilencer final : public SystemOutputSilencer {
public:
    // `notePath`: where the silenced output is written down while it is silenced.
    explicit PulseSystemOutputSilencer(QString notePath = SilencedOutputNote::defaultPath());
    ~PulseSystemOutputSilencer() override;

    bool silence() override;
    void restore() override;

    // Puts back the output written down in the note at `notePath`, if it is still the way Tavo
    // left it (muted), and removes the note once nothing is left to do. The note stays when the
    // server cannot be reached, for the next try.
    static void restoreNoted(PulseConnection& connection, const QString& notePath);

private:
    QString notePath_;
    std::optional<SilencedOutput> silenced_;
};

} // namespace tavo::pulse
