#include "platform/ffmpeg/module/WaveHeader.h"

#include <QFile>
#include <QtEndian>

namespace tavo::ffmpeg {

std::optional<std::int64_t> declaredWaveDataEnd(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray riff = file.read(12);
    if (riff.size() != 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE") return std::nullopt;

    // Walk the chunks up to "data"; a header larger than this is not one worth trusting.
    constexpr int maximumChunks = 64;
    for (int i = 0; i < maximumChunks; ++i) {
        const QByteArray header = file.read(8);
        if (header.size() != 8) return std::nullopt;
        const std::uint32_t size = qFromLittleEndian<quint32>(header.constData() + 4);
        const std::int64_t start = file.pos();
        if (header.startsWith("data")) {
            if (size == 0 || size == 0xFFFFFFFFu) return std::nullopt;
            return start + static_cast<std::int64_t>(size);
        }
        // Chunks are padded to an even length.
        if (!file.seek(start + static_cast<std::int64_t>(size) + (size & 1u))) return std::nullopt;
    }
    return std::nullopt;
}

} // namespace tavo::ffmpeg
