/*
 * Reads a compressed frame's length out of its header bits without decoding any audio. Both
 * functions check size and sync pattern first; the layer bits keep them apart, as ADTS needs zero
 * there and MPEG audio refuses it.
 */
#include "platform/ffmpeg/module/FrameHeaders.h"

#include <array>

namespace tavo::ffmpeg {

std::optional<int> mpegAudioFrameBytes(std::span<const std::uint8_t> frame) {
    if (frame.size() < 4 || frame[0] != 0xFF || (frame[1] & 0xE0) != 0xE0) return std::nullopt;
    const int version = (frame[1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = 4 - ((frame[1] >> 1) & 3);
    const int bitrateIndex = frame[2] >> 4;
    const int rateIndex = (frame[2] >> 2) & 3;
    const int padding = (frame[2] >> 1) & 1;
    if (version == 1 || layer == 4 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return std::nullopt;

    // Kilobits per second by layer, for MPEG-1 and for MPEG-2 and 2.5.
    static constexpr std::array<std::array<int, 15>, 3> mpeg1{{
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    }};
    static constexpr std::array<std::array<int, 15>, 2> mpeg2{{
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    }};
    static constexpr std::array<int, 3> mpeg1Rates{44100, 48000, 32000};
    const bool isMpeg1 = version == 3;
    const int bitrate = 1000 * (isMpeg1 ? mpeg1[layer - 1][bitrateIndex] : mpeg2[layer == 1 ? 0 : 1][bitrateIndex]);
    const int rate = mpeg1Rates[rateIndex] / (isMpeg1 ? 1 : version == 2 ? 2 : 4);
    if (layer == 1) return (12 * bitrate / rate + padding) * 4;
    const int samplesPerByte = layer == 3 && !isMpeg1 ? 72 : 144; // samples per frame ÷ 8
    // FF FB 90 00 is MPEG-1 layer III, 128 kbit/s at 44100 Hz without padding: 144 * 128000 /
    // 44100 gives 417 bytes.
    return samplesPerByte * bitrate / rate + padding;
}

std::optional<int> adtsFrameBytes(std::span<const std::uint8_t> frame) {
    if (frame.size() < 7 || frame[0] != 0xFF || (frame[1] & 0xF6) != 0xF0) return std::nullopt;
    // Thirteen bits spread over three bytes: 0x80, 0x2E, 0x7F give 0 + 368 + 3 = 371. The length
    // counts the header itself, hence the minimum of 7.
    const int length = ((frame[3] & 0x03) << 11) | (frame[4] << 3) | (frame[5] >> 5);
    return length >= 7 ? std::optional<int>(length) : std::nullopt;
}

} // namespace tavo::ffmpeg
