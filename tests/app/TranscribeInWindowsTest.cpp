// "tavo --transcribe-file" on a file of hours: the engine is handed a window at a time, never
// the whole file. The file is a real WAV that costs nothing to make: a header announcing an
// hour of 16-bit audio over a sparse, silent body, decoded by FFmpeg as any file would be.
#include "app/TranscribeFileTool.h"
#include "dictation/FileTranscriptionWindows.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>

namespace tavo {
namespace {

// A 16 kHz mono 16-bit WAV of `seconds` of silence, its samples never written (a sparse file).
QString silentWav(const QString& folder, std::int64_t seconds) {
    const quint32 dataBytes = quint32(seconds * 16000 * 2);
    QByteArray header;
    const auto u32 = [&header](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        header.append(bytes, 4);
    };
    const auto u16 = [&header](quint16 value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        header.append(bytes, 2);
    };
    header.append("RIFF");
    u32(36 + dataBytes);
    header.append("WAVEfmt ");
    u32(16);
    u16(1);         // PCM
    u16(1);         // mono
    u32(16000);     // samples per second
    u32(16000 * 2); // bytes per second
    u16(2);         // bytes per frame
    u16(16);        // bits per sample
    header.append("data");
    u32(dataBytes);
    const QString path = folder + QStringLiteral("/hour.wav");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(header) != header.size() ||
        !file.resize(header.size() + qint64(dataBytes)))
        return {};
    return path;
}

TEST(TranscribeInWindowsTest, AnHourLongFileReachesTheEngineAWindowAtATime) {
    const QString wav = silentWav(test::makeScratchDir(QStringLiteral("long-file")), 3600);
    ASSERT_FALSE(wav.isEmpty());
    const auto track = AudioFileLoader::open(wav);
    std::size_t largest = 0;
    std::size_t total = 0;
    int windows = 0;
    const QString text = transcribeInWindows(*track, [&](std::span<const float> window) {
        largest = std::max(largest, window.size());
        total += window.size();
        return ++windows % 2 ? QStringLiteral("w%1").arg(windows) : QString();
    });
    EXPECT_LE(largest, FileTranscriptionWindows::windowLength + FileTranscriptionWindows::searchLength);
    EXPECT_EQ(total, std::size_t(3600) * 16000);
    EXPECT_GE(windows, 18);
    // The windows' texts in order, silent windows left out.
    EXPECT_TRUE(text.startsWith(QStringLiteral("w1 w3 w5 "))) << text.toStdString();
}

} // namespace
} // namespace tavo
