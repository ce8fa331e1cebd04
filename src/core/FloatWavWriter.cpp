/*
 * Writes mono 32-bit float WAV files, either as a growing recording or in one go, and mends
 * recordings that were cut off. A recording starts with a header that claims no frames; samples
 * are appended behind it, and `updateHeader` or `finish` goes back to fill in the sizes. The first
 * failure sticks: later appends are refused and `finish` reports false until `open` starts anew.
 * `repairSizes` relies on the fixed header layout to work out the sizes from the file's length.
 */
#include "core/FloatWavWriter.h"

#include "core/PlainFile.h"
#include "core/PrivateFiles.h"
#include "core/WriteFailure.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace tavo {

namespace {

constexpr int kHeaderSize = 58; // RIFF(12) + fmt (8+18) + fact(8+4) + data(8)
// Keeps the sizes within their 32-bit fields and bounds the multiplication in `header`. The limit
// comes to 1073741809 samples, about 6.2 hours at 48 kHz.
constexpr std::int64_t kMaxDataBytes = std::numeric_limits<std::uint32_t>::max() - kHeaderSize;

void put16(QByteArray& out, std::uint16_t v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray& out, std::uint32_t v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

QByteArray header(int sampleRate, std::uint32_t frames) {
    const std::uint32_t dataBytes = frames * 4u;
    QByteArray out;
    out.reserve(kHeaderSize);
    out.append("RIFF", 4);
    // The RIFF size leaves out its own 8 leading bytes: 16000 frames are 64000 data bytes, so
    // 64050 is written for a file of 64058. Without frames the field stays 0.
    put32(out, dataBytes == 0 ? 0u : dataBytes + kHeaderSize - 8);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    put32(out, 18);
    put16(out, 3); // IEEE float
    put16(out, 1); // mono
    put32(out, static_cast<std::uint32_t>(sampleRate));
    put32(out, static_cast<std::uint32_t>(sampleRate) * 4u);
    put16(out, 4);  // block align
    put16(out, 32); // bits per sample
    put16(out, 0);  // no extension
    out.append("fact", 4);
    put32(out, 4);
    put32(out, frames);
    out.append("data", 4);
    put32(out, dataBytes);
    return out;
}

QByteArray littleEndianSamples(std::span<const float> samples) {
    QByteArray bytes(static_cast<qsizetype>(samples.size() * 4), Qt::Uninitialized);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        std::uint32_t bits;
        // Copies the bit pattern, so the sample is stored unchanged and only its byte order is
        // settled.
        std::memcpy(&bits, &samples[i], 4);
        qToLittleEndian(bits, bytes.data() + i * 4);
    }
    return bytes;
}

} // namespace

FloatWavWriter::~FloatWavWriter() {
    if (file_.isOpen()) finish();
}

bool FloatWavWriter::open(const QString& path, int sampleRate) {
    // Must come before the resets below, because `finish` writes the old recording's frame count
    // into its header.
    if (file_.isOpen()) finish();
    path_ = path;
    frames_ = 0;
    failed_ = false;
    error_.clear();
    if (sampleRate <= 0) {
        error_ = QStringLiteral("invalid sample rate");
        return false;
    }
    file_.setFileName(path);
    if (!PrivateFiles::openForWriting(file_, error_)) return false;
    sampleRate_ = sampleRate;
    const QByteArray h = header(sampleRate, 0);
    if (file_.write(h) != h.size()) {
        error_ = writeFailureReason(file_);
        failed_ = true;
    }
    return !failed_;
}

bool FloatWavWriter::append(std::span<const float> samples) {
    if (!file_.isOpen() || failed_) return false;
    if (samples.empty()) return true;
    // Checked before writing, so a block that does not fit is refused whole and the samples
    // already in the file stay valid.
    if ((frames_ + static_cast<std::int64_t>(samples.size())) * 4 > kMaxDataBytes) {
        error_ = QStringLiteral("the recording is too long for one WAV file");
        failed_ = true;
        return false;
    }
    const QByteArray bytes = littleEndianSamples(samples);
    if (file_.write(bytes) != bytes.size()) {
        error_ = writeFailureReason(file_);
        failed_ = true;
        return false;
    }
    // Counted only after the whole block was written, so the header does not promise samples that
    // are missing.
    frames_ += static_cast<std::int64_t>(samples.size());
    return true;
}

bool FloatWavWriter::updateHeader() {
    if (!file_.isOpen() || failed_) return false;
    const QByteArray h = header(sampleRate_, static_cast<std::uint32_t>(frames_));
    // The write position is restored after the header; otherwise the next append would overwrite
    // the first samples. The flush hands the header and the samples so far to the system, so the
    // file is readable up to here if the process dies.
    const qint64 end = file_.pos();
    if (!file_.seek(0) || file_.write(h) != h.size() || !file_.seek(end) || !file_.flush()) {
        error_ = writeFailureReason(file_);
        failed_ = true;
        return false;
    }
    return true;
}

bool FloatWavWriter::finish() {
    // A repeated call changes nothing and gives the earlier outcome again; after `discard` that is
    // false.
    if (!file_.isOpen()) return !failed_;
    bool ok = !failed_;
    if (ok) {
        const QByteArray h = header(sampleRate_, static_cast<std::uint32_t>(frames_));
        ok = file_.seek(0) && file_.write(h) == h.size() && file_.flush();
        if (!ok) error_ = writeFailureReason(file_);
    }
    // Closed after a failure as well, so the writer can be opened again.
    file_.close();
    failed_ = !ok;
    return ok;
}

void FloatWavWriter::discard() {
    if (file_.isOpen()) file_.close();
    failed_ = true;
    if (!path_.isEmpty()) QFile::remove(path_);
}

std::optional<QString> FloatWavWriter::writeFile(const QString& path, std::span<const float> samples, int sampleRate) {
    if (sampleRate <= 0) return QStringLiteral("invalid sample rate");
    if (static_cast<std::int64_t>(samples.size()) * 4 > kMaxDataBytes)
        return QStringLiteral("the recording is too long for one WAV file");
    PrivateSaveFile out(path);
    if (!out.open()) return out.errorString();
    out.write(header(sampleRate, static_cast<std::uint32_t>(samples.size())));
    // Large recordings go out in slices so the byte copy stays small.
    constexpr std::size_t kSlice = 1 << 18;
    // A slice is 262144 samples, or 1 MiB: 600000 samples go out as 262144, 262144 and 75712.
    for (std::size_t at = 0; at < samples.size(); at += kSlice)
        out.write(littleEndianSamples(samples.subspan(at, std::min(kSlice, samples.size() - at))));
    if (!out.commit()) return out.errorString();
    return std::nullopt;
}

// Gives the number of whole frames found, or the reason for refusing. The file is changed only
// after its header has been recognised.
std::variant<std::int64_t, QString> FloatWavWriter::repairSizes(const QString& path, int sampleRate) {
    if (sampleRate <= 0) return QStringLiteral("invalid sample rate");
    // Opening for writing would make a missing file; a pipe or a device in the track's place
    // would block the read of its header, or never end.
    QFile file;
    if (const auto refusal = PlainFile::open(file, path, PlainFile::anySize, true))
        return refusal->missing() ? QStringLiteral("no such file") : refusal->reason;
    const QByteArray empty = header(sampleRate, 0);
    const qint64 size = file.size();
    const QByteArray head = file.read(kHeaderSize);
    std::int64_t frames = 0;
    if (size < kHeaderSize) {
        // The header goes out in one write when the file is made: a shorter file is that write
        // cut short, and holds no sample yet.
        if (head != empty.left(head.size())) return QStringLiteral("not a WAV file of Tavo's");
    } else {
        // Everything but the three sizes is fixed.
        const auto same = [&](int from, int length) { return head.mid(from, length) == empty.mid(from, length); };
        // Skips bytes 4-7 (RIFF size), 46-49 (frame count) and 54-57 (data size). The sample rate
        // is among the compared bytes, so a file with another rate than `sampleRate` is refused.
        if (!same(0, 4) || !same(8, 38) || !same(50, 4)) return QStringLiteral("not a WAV file of Tavo's");
        // The division drops a sample cut off midway: a file of 1063 bytes has 1005 after the
        // header, which makes 251 frames.
        frames = std::min<std::int64_t>((size - kHeaderSize) / 4, kMaxDataBytes / 4);
    }
    const QByteArray mended = header(sampleRate, static_cast<std::uint32_t>(frames));
    // The resize trims that file to 1062 bytes. It also lengthens one shorter than a header, even
    // an empty one, to 58 bytes, which the full header then fills.
    if (!file.resize(kHeaderSize + frames * 4) || !file.seek(0) || file.write(mended) != mended.size() || !file.flush())
        return writeFailureReason(file);
    return frames;
}

} // namespace tavo
