#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace tavo {

// A model file found where a published one belongs that failed its check: often one the user
// put there by hand, so it is never deleted. It is moved out of the way under a name no model
// lookup takes ("<name>.refused", then "<name>.refused-2", …), and the user is told why.
class RefusedModelFile {
public:
    struct Moved {
        QString reason; // why it was refused: its size or its digest, and the published size
        QString movedTo;
    };
    struct Stuck {
        QString reason;
        QString whyNotMoved; // the system's reason the file could not be moved
    };

    // Refuses the file at `path` (which failed its check against `expectedSize`): nothing when
    // no file is there; otherwise either where it went or why it stayed.
    static std::optional<std::variant<Moved, Stuck>> moveAside(const QString& path, std::int64_t expectedSize);

    // "ggml-base.bin has 5,242,880 bytes; the published file has 147,951,465 bytes." or, for a
    // file of the right size, that its SHA-256 digest is not the published one.
    static QString reason(const QString& path, std::int64_t foundSize, std::int64_t expectedSize);
};

} // namespace tavo
