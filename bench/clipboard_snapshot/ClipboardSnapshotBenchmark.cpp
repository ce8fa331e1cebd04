/*
 * Runs as two processes: started with --own-image it holds a large picture on the clipboard,
 * otherwise it launches that second copy and measures against it. The measuring process reads the
 * clipboard once on the GUI thread, then once through a queue while the GUI thread keeps turning.
 * The snapshot from the second read is lent to the restorer, given back, and fetched again by a
 * separate reader. Each step needs the one before it, since the PNG bytes of the snapshot are the
 * reference for the final comparison. The exit status reports that comparison alone; the timings
 * are only printed.
 */
#include "core/SerialQueue.h"
#include "desktop/ClipboardRestorer.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11SelectionReader.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include "BenchTool.h"
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>

namespace {

// What the benchmark measures and how to call it; printed by --help.
constexpr const char* usage =
    R"(How long the GUI thread is blocked while a paste keeps the user's clipboard and gives it back,
with a 4K image copied in another application (which offers it in a dozen formats). Goal:
never more than 50 ms at a time. Needs an X display; run it like the tests:
  dbus-run-session -- scripts/with-test-services.sh build/bench/clipboard_snapshot/bench_clipboard_snapshot
It starts itself a second time as the application that copied the image.
)";

} // namespace

using namespace tavo;

namespace {

// The other application: copies a 4K picture (a gradient with noise, as a photo has) and
// serves it until it is stopped.
int ownImage(QApplication& app) {
    QImage image(3840, 2160, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 3840, 2160);
    gradient.setColorAt(0, QColor(30, 80, 160));
    gradient.setColorAt(1, QColor(230, 180, 90));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    auto* random = QRandomGenerator::global();
    // The noise goes on every second row. Its values stay below 0x101010, so the XOR changes the
    // low bits of the colours and leaves the top byte of each pixel alone.
    for (int y = 0; y < image.height(); y += 2) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] ^= random->bounded(0x00101010u);
    }
    QApplication::clipboard()->setImage(image, QClipboard::Clipboard);
    // The measuring process waits for this line before it reads the clipboard, so it comes after
    // setImage. Output to a pipe is buffered, and without the flush the line would stay here until
    // that wait ran out.
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

// The longest time between two turns of the GUI thread's event loop while `running` holds.
class StallMeter {
public:
    StallMeter() {
        timer_.setInterval(1);
        // A blocked event loop delivers its ticks late, so the widest gap between two ticks is the
        // longest block. Ticks at 2, 3 and 45 ms give 42 ms. An idle loop still shows about the
        // timer's own 1 ms.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ >= 0) worst_ = std::max(worst_, now - last_);
            last_ = now;
        });
    }
    void start() {
        worst_ = 0;
        // -1 means no tick yet: the first one only sets the point from which the next gap is
        // counted.
        last_ = -1;
        clock_.start();
        timer_.start();
    }
    double stop() {
        timer_.stop();
        return worst_ / 1e6;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = -1;
    qint64 worst_ = 0;
};

// Turns the event loop on the calling thread until the condition holds or the time is up. It does
// not tell which of the two happened, so callers look at the result themselves.
void spinUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// Empty when the contents hold no PNG, which the final check treats as a failure.
QByteArray png(const PasteboardContents& contents) {
    for (const auto& [format, bytes] : contents.formats)
        if (format == QLatin1String("image/png")) return bytes;
    return {};
}

} // namespace

int main(int argc, char** argv) {
    if (tavo::bench::printedHelp(argc, argv, usage)) return 0;
    if (!tavo::bench::hasDisplay("bench_clipboard_snapshot")) return 1;
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--own-image") return ownImage(app);

    QProcess owner;
    // The child's errors go straight to the terminal, while its standard output stays readable
    // here for the ready line.
    owner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    owner.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--own-image")});
    if (!owner.waitForStarted(10000) || !owner.waitForReadyRead(60000)) {
        std::fprintf(stderr, "the image owner did not start\n");
        return 1;
    }
    X11Pasteboard pasteboard;
    X11SelectionReader reader;
    SerialQueue queue(QStringLiteral("bench.clipboard"));
    StallMeter meter;
    QElapsedTimer took;

    // Before: every format read through the toolkit on the GUI thread.
    meter.start();
    took.start();
    // This call returns only when the contents have been read, so its own duration is the time the
    // GUI thread was blocked.
    const PasteboardContents onGuiThread = pasteboard.contents();
    const double guiRead = took.nsecsElapsed() / 1e6;
    meter.stop();
    qint64 guiBytes = 0;
    for (const auto& format : onGuiThread.formats)
        guiBytes += format.second.size();

    // Now: the snapshot on a worker, the GUI thread turning meanwhile.
    std::optional<PasteboardSnapshotReader::Snapshot> snapshot;
    std::atomic<bool> done = false;
    meter.start();
    took.start();
    // The result is stored before the atomic flag is set, so a GUI thread that sees the flag also
    // sees the finished snapshot.
    queue.async([&] {
        snapshot = reader.read(std::chrono::seconds(5));
        done = true;
    });
    spinUntil([&] { return done.load(); }, 10000);
    const double snapshotTime = took.nsecsElapsed() / 1e6;
    const double snapshotStall = meter.stop();
    if (!snapshot) return 1;
    const QByteArray original = png(snapshot->contents);
    qint64 keptBytes = 0;
    for (const auto& format : snapshot->contents.formats)
        keptBytes += format.second.size();

    // The loan: offer a dictated text, give the image back, and let another reader fetch it.
    ClipboardRestorer restorer(pasteboard);
    meter.start();
    restorer.offer(QStringLiteral("dictated text"), false, snapshot->contents);
    restorer.giveBackAfter(std::chrono::milliseconds(0));
    spinUntil([&] { return !restorer.isLent(); }, 5000);
    std::optional<PasteboardSnapshotReader::Snapshot> readBack;
    // The flag is still true from the snapshot; without the reset the second wait would end at
    // once.
    done = false;
    X11SelectionReader otherApplication;
    // Read on the queue again, so the GUI thread can go on handling events while the image is
    // fetched.
    queue.async([&] {
        readBack = otherApplication.read(std::chrono::seconds(5));
        done = true;
    });
    spinUntil([&] { return done.load(); }, 10000);
    const double restoreStall = meter.stop();
    const QByteArray served = readBack ? png(readBack->contents) : QByteArray();
    const QImage decoded = QImage::fromData(served, "PNG");

    std::printf("clipboard with a 4K image from another application\n");
    std::printf("  formats offered, read on the GUI thread   %lld (%.1f MB) in %.1f ms (the old way: all blocking)\n",
                static_cast<long long>(onGuiThread.formats.size()), guiBytes / 1e6, guiRead);
    std::printf("  snapshot off the GUI thread             %lld format(s), %.1f MB in %.1f ms; not kept: %s\n",
                static_cast<long long>(snapshot->contents.formats.size()), keptBytes / 1e6, snapshotTime,
                snapshot->notKept.isEmpty() ? "none" : qPrintable(snapshot->notKept.join(QStringLiteral(", "))));
    std::printf("  longest GUI-thread block, snapshot      %6.1f ms (goal: at most 50 ms)\n", snapshotStall);
    std::printf("  longest GUI-thread block, give-back     %6.1f ms (goal: at most 50 ms)\n", restoreStall);
    std::printf("  image bytes after the give-back         %s (%lld bytes, %dx%d)\n",
                !original.isEmpty() && served == original ? "identical" : "DIFFERENT",
                static_cast<long long>(served.size()), decoded.width(), decoded.height());
    owner.kill();
    owner.waitForFinished(3000);
    // The emptiness test matters: two missing PNGs would otherwise compare equal and pass.
    return !original.isEmpty() && served == original ? 0 : 1;
}
