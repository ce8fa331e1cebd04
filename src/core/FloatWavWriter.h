#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <variant>

namespace tavo {

// Writes mono 32-bit IEEE float samples as a RIFF/WAVE file while they arrive, so long
// audio never has to sit in memory twice. The header carries a "fact" chunk (float WAVs
// need one) and its sizes are patched when the file is finished; a file that was never
// finished keeps zero sizes, which readers treat as "to the end of the file". What it writes
// is somebody's voice, so every file is private (0600) from the moment it is created.
class FloatWavWriter {
public:
    FloatWavWriter() = default;
    ~FloatWavWriter();
    FloatWavWriter(const FloatWavWriter&) = delete;
    FloatWavWriter& operator=(const FloatWavWriter&) = delete;

    // Creates (or truncates) the file at path; nothing when it cannot be opened, with the
    // reason in errorString().
    bool open(const QString& path, int sampleRate);
    // Appends samples; false once a write failed (the file is then incomplete).
    bool append(std::span<const float> samples);
    // Brings the header's sizes up to date with what was appended so far and leaves the file
    // open for more, so a file whose writer is killed later still says how long it was then.
    bool updateHeader();
    // Patches the header sizes and closes the file; false when that failed.
    bool finish();
    // Closes and deletes the file; later appends do nothing.
    void discard();

    bool isOpen() const { return file_.isOpen(); }
    std::int64_t framesWritten() const { return frames_; }
    const QString& path() const { return path_; }
    QString errorString() const { return error_; }

    // The whole file in one call, written to a temporary file beside it and renamed into
    // place, so a failure never leaves half a file where a good one was.
    static std::optional<QString> writeFile(const QString& path, std::span<const float> samples, int sampleRate);

    // Mends a file of this writer whose writing was cut short (a crash, a kill, a logout): its
    // sizes are set from the file's length, a last partial sample is cut off, and a file cut
    // inside its header becomes an empty one. The number of samples it holds, or why it is not a
    // file this writer made at `sampleRate`.
    static std::variant<std::int64_t, QString> repairSizes(const QString& path, int sampleRate);

private:
    QFile file_;
    QString path_;
    QString error_;
    std::int64_t frames_ = 0;
    int sampleRate_ = 0;
    bool failed_ = false;
};

} // namespace tavo
