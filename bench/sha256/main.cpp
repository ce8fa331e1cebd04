/*
 * Hashes one file with an openssl process and with ModelFileIntegrity::sha256 in five alternating
 * rounds, then compares the median times and the digests. The file is the one named on the command
 * line or one generated in a temporary directory that is removed when main returns. After the
 * rounds the exit code depends on whether the digests agree, not on the speed goal.
 */
#include "speech/ModelFileIntegrity.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "BenchTool.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// What the benchmark measures and how to call it; printed by --help.
constexpr const char* usage =
    R"(SHA-256 of a large model-sized file: Tavo's streamed hash against `openssl dgst -sha256`,
which uses the processor's SHA instructions where there are any (sha256sum does not).
Usage: bench_sha256 [file]  (without a file, a 1 GiB file of random bytes is made and removed)
)";

} // namespace

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Writes whole blocks of 4 MiB (1 << 20 words of four bytes), so a size that is no multiple is
// rounded up; 1 GiB takes 256 writes.
bool makeFile(const QString& path, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    std::vector<quint32> block(1 << 20);
    // The fixed seed gives the same file content on every run.
    QRandomGenerator random(42);
    for (qint64 written = 0; written < size; written += static_cast<qint64>(block.size() * 4)) {
        random.fillRange(block.data(), static_cast<qsizetype>(block.size()));
        if (file.write(reinterpret_cast<const char*>(block.data()), static_cast<qint64>(block.size() * 4)) < 0)
            return false;
    }
    return true;
}

// "-r" prints the digest first, as sha256sum does.
QString systemDigest(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("openssl"),
                  {QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-r"), path});
    // No time limit, as a large file on a slow disk can take longer than the default 30 s.
    process.waitForFinished(-1);
    // A SHA-256 digest is 64 hex digits; the cut drops the file name after it.
    return QString::fromLatin1(process.readAllStandardOutput().left(64));
}

} // namespace

int main(int argc, char** argv) {
    if (tavo::bench::printedHelp(argc, argv, usage)) return 0;
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.filePath(QStringLiteral("model.bin"));
    if (argc <= 1 && !makeFile(path, qint64{1} << 30)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return 1;
    }
    const double gib = static_cast<double>(QFile(path).size()) / (1 << 30);
    systemDigest(path); // both runs then read from the page cache

    std::vector<double> ours, theirs;
    QString ourDigest, theirDigest;
    for (int round = 0; round < 5; ++round) {
        auto start = Clock::now();
        // This time includes starting the openssl process.
        theirDigest = systemDigest(path);
        theirs.push_back(seconds(start));
        start = Clock::now();
        ourDigest = tavo::ModelFileIntegrity::sha256(path).value_or(QString());
        ours.push_back(seconds(start));
    }
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    // With five sorted times, index 2 is the middle one.
    const double ourMedian = ours[ours.size() / 2], theirMedian = theirs[theirs.size() / 2];
    std::printf("file: %.2f GiB, digests %s\n", gib, ourDigest == theirDigest ? "agree" : "DIFFER");
    std::printf("openssl dgst -sha256: %.3f s median (%.2f GiB/s)\n", theirMedian, gib / theirMedian);
    std::printf("Tavo:                %.3f s median (%.2f GiB/s)\n", ourMedian, gib / ourMedian);
    // Above 1 means Tavo is faster: 2.0 s for openssl against 2.5 s for Tavo gives 0.80.
    std::printf("speed ratio Tavo/openssl: %.2f (goal >= 0.95)\n", theirMedian / ourMedian);
    return ourDigest == theirDigest ? 0 : 1;
}
