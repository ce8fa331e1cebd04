#pragma once

namespace tavo {

// Silences the system's sound output for the length of a recording and puts it back exactly as
// it was. Implementations restore on destruction, so a silencer that goes away never leaves the
// output silent, and they keep a note of what they changed that survives a crash of Tavo
// (SoundServer::restoreOutputSilencedByEarlierRun reads it at the next start).
class SystemOutputSilencer {
public:
    virtual ~SystemOutputSilencer() = default;

    // Silences the default output; true when this call changed something and remembered it.
    // While already silenced it changes nothing and returns false, so the remembered state is
    // always the one from before the first call.
    virtual bool silence() = 0;
    // Writes back everything remembered and forgets it; nothing to do when not silenced.
    virtual void restore() = 0;
};

} // namespace tavo
