// The voice-model download against a loopback HTTP server, with a small manifest of test files.
#include "voice/VoiceModelDownload.h"
#include "speech/VerificationStamp.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"
#include "voice/VoiceModelStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace tavo {
namespace {

using test::LoopbackHttpServer;
using Response = LoopbackHttpServer::Response;

// Runs VoiceModelDownload against a local server that can send files whole, cut them short, hang
// or answer wrongly. The fixture generates five bodies, derives the manifest from them and points
// the model root at a scratch folder. A test usually replaces the answer for one file, runs a
// download to its end, then checks the disk, the requests the server saw and the progress reports.
// Many tests then run a second download, since the files, stamps and staged parts left by the
// first decide what is fetched next.
const QString incompleteMessage = QStringLiteral("The local voice model download was incomplete. Please try again.");

using test::randomBytes;
using Outcome = test::DownloadOutcome<VoiceModelDownloadProgress>;

// Index i means the same file in bodies_, manifest_ and the path helpers. Its name counts from
// one, so index 2 is part-3.bin.
class VoiceModelDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.listening());
        root_ = test::makeScratchDir(QStringLiteral("voice-model"));
        // The download finds its target folder through this variable, so it is set before a run
        // starts. TearDown removes it so that later tests in the process do not inherit the
        // folder.
        qputenv("TAVO_VOICE_MODEL_ROOT", root_.toUtf8());
        // The sizes add up to 396,000 bytes, and the files begin at 0, 1,000, 21,000, 321,000 and
        // 326,000 in the overall progress. Index 2 is the large one, with room to be cut at
        // 100,000.
        const QList<qsizetype> sizes = {1000, 20000, 300000, 5000, 70000};
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            // A seed of its own gives each file different content.
            const QByteArray body = randomBytes(sizes[i], static_cast<quint32>(i + 1));
            const QString name = QStringLiteral("part-%1.bin").arg(i + 1);
            bodies_.append(body);
            manifest_.push_back(
                {name, body.size(),
                 QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex())});
            // Comes last in the loop because it reads both the body and the manifest entry just
            // added.
            serveWhole(static_cast<int>(i));
        }
    }
    void TearDown() override { qunsetenv("TAVO_VOICE_MODEL_ROOT"); }

    QString requestPath(int index) const {
        return QStringLiteral("/%1/resolve/main/%2?download=true")
            .arg(VoiceModelStore::repository(), manifest_[static_cast<std::size_t>(index)].path);
    }
    // Serving an index again replaces its earlier answer. The tests rely on this to break a file
    // for one run and mend it for the next.
    void serve(int index, Response response) { server_.serve(requestPath(index), std::move(response)); }
    void serveWhole(int index) {
        Response whole;
        whole.body = bodies_[index];
        // With this set, a Range request gets just the remaining bytes; a response without it
        // sends the whole body again.
        whole.acceptsRanges = true;
        serve(index, whole);
    }
    QString pathOf(int index) const {
        return root_ + QLatin1Char('/') + manifest_[static_cast<std::size_t>(index)].path;
    }
    QString stagingOf(int index) const { return pathOf(index) + QStringLiteral(".part"); }
    // A missing file reads as empty. As no body is empty, comparing with bodies_ also proves that
    // the file exists.
    QByteArray onDisk(int index) const {
        QFile file(pathOf(index));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    std::int64_t total() const {
        std::int64_t sum = 0;
        for (const auto& file : manifest_)
            sum += file.size;
        return sum;
    }
    // Excludes the file at index itself: sizeBefore(3) is 321,000, the progress once files 0 to 2
    // are done, and sizeBefore(5) equals total().
    std::int64_t sizeBefore(int index) const {
        std::int64_t sum = 0;
        for (int i = 0; i < index; ++i)
            sum += manifest_[static_cast<std::size_t>(i)].size;
        return sum;
    }

    // The callbacks hold a reference to run, so it has to outlive the returned download. Callers
    // therefore declare the Outcome first, and the job is destroyed before it.
    std::unique_ptr<VoiceModelDownload> start(Outcome& run) {
        auto download = std::make_unique<VoiceModelDownload>(server_.base(), manifest_);
        download->start([&run](const VoiceModelDownloadProgress& p) { run.reports.push_back(p); },
                        [&run](std::optional<TavoError> error) { run.result = std::move(error); });
        return download;
    }
    Outcome download() {
        Outcome run;
        auto job = start(run);
        // On a timeout this notes a failure and still returns, so a caller may see an outcome that
        // has not completed.
        EXPECT_TRUE(test::waitUntil([&] { return run.completed(); }, std::chrono::seconds(30)));
        return run;
    }
    // Reports made while bytes of file `index` arrived.
    std::vector<VoiceModelDownloadProgress> byteReports(const Outcome& run, int index) const {
        std::vector<VoiceModelDownloadProgress> found;
        for (const auto& report : run.reports) {
            // A file that is merely verified is reported under the same name with isDownloading
            // false, so the name alone would not do.
            if (report.isDownloading && report.currentFile == manifest_[static_cast<std::size_t>(index)].path)
                found.push_back(report);
        }
        return found;
    }
    VoiceModelDownloadProgress complete() const { return {total(), total(), QStringLiteral("Complete"), false}; }

    LoopbackHttpServer server_;
    QString root_;
    QList<QByteArray> bodies_;
    std::vector<VoiceModelFile> manifest_;
};

TEST_F(VoiceModelDownloadTest, FreshInstallThenAQuickVerification) {
    const Outcome fresh = download();
    ASSERT_EQ(fresh.error(), QString());
    EXPECT_EQ(server_.requestCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(onDisk(i), bodies_[i]) << i;
        EXPECT_TRUE(QFileInfo::exists(VerificationStamp::pathFor(pathOf(i)))) << i;
        EXPECT_FALSE(QFileInfo::exists(stagingOf(i))) << i;
        const auto bytes = byteReports(fresh, i);
        ASSERT_FALSE(bytes.empty()) << i;
        // The last report for a file must reach its end exactly: 321,000 for index 2.
        EXPECT_EQ(bytes.back().completedBytes, sizeBefore(i + 1));
    }
    // Progress over the whole run may stand still but must not fall back, also where one file
    // gives way to the next.
    for (std::size_t i = 1; i < fresh.reports.size(); ++i)
        EXPECT_GE(fresh.reports[i].completedBytes, fresh.reports[i - 1].completedBytes);
    EXPECT_EQ(fresh.reports.back(), complete());

    const Outcome again = download();
    ASSERT_EQ(again.error(), QString());
    EXPECT_EQ(server_.requestCount(), 5); // nothing fetched
    // One report per verified file and the closing one. The second, for example, is 21,000 of
    // 396,000 for part-2.bin.
    ASSERT_EQ(again.reports.size(), 6u);
    for (int i = 0; i < 5; ++i) {
        const VoiceModelDownloadProgress expected{sizeBefore(i + 1), total(),
                                                  manifest_[static_cast<std::size_t>(i)].path, false};
        EXPECT_EQ(again.reports[static_cast<std::size_t>(i)], expected);
    }
    EXPECT_EQ(again.reports.back(), complete());
}

TEST_F(VoiceModelDownloadTest, ACutTransferResumesWithARangeRequest) {
    Response cut;
    cut.body = bodies_[2];
    // The connection ends after 100,000 of 300,000 bytes, so the run fails with a usable beginning
    // in the staging file.
    cut.cutAfter = 100000;
    serve(2, cut);
    const Outcome first = download();
    EXPECT_FALSE(first.error().isEmpty());
    EXPECT_EQ(onDisk(0), bodies_[0]);
    EXPECT_EQ(onDisk(1), bodies_[1]);
    EXPECT_FALSE(QFileInfo::exists(pathOf(2)));
    // The kept part has to stay under its staging name with exactly the bytes received, since the
    // next run takes its offset from that size.
    EXPECT_EQ(QFileInfo(stagingOf(2)).size(), 100000);

    // Qt may ask again by itself for an answer cut short: the resumed run's first request is
    // counted from where the first run's ended.
    const qsizetype askedBefore = server_.requestedPaths().size();
    serveWhole(2);
    const Outcome resumed = download();
    ASSERT_EQ(resumed.error(), QString());
    EXPECT_EQ(onDisk(2), bodies_[2]);
    EXPECT_FALSE(QFileInfo::exists(stagingOf(2)));
    EXPECT_EQ(server_.requestedPaths().mid(askedBefore, 1), QList<QString>{requestPath(2)});
    EXPECT_EQ(server_.requestedRanges().value(askedBefore), QByteArray("bytes=100000-"));
    const auto bytes = byteReports(resumed, 2);
    ASSERT_FALSE(bytes.empty());
    // The bytes already held count from the start: 21,000 for the earlier files plus 100,000 gives
    // 121,000.
    EXPECT_GE(bytes.front().completedBytes, sizeBefore(2) + 100000);
    EXPECT_EQ(resumed.reports.back(), complete());
}

TEST_F(VoiceModelDownloadTest, AServerThatIgnoresTheRangeStartsTheFileOver) {
    Response cut;
    cut.body = bodies_[2];
    cut.cutAfter = 100000;
    serve(2, cut);
    EXPECT_FALSE(download().error().isEmpty());

    const qsizetype askedBefore = server_.requestedPaths().size();
    Response whole;
    // Appending this body to the staged part would give 400,000 bytes, so the part must be
    // discarded before writing.
    whole.body = bodies_[2]; // answers a Range request with 200 and the whole body
    serve(2, whole);
    const Outcome resumed = download();
    ASSERT_EQ(resumed.error(), QString());
    EXPECT_EQ(server_.requestedRanges().value(askedBefore), QByteArray("bytes=100000-"));
    EXPECT_EQ(onDisk(2), bodies_[2]);
}

// A page sent as a success (a login portal, a mirror's error page) is never staged: the part
// kept so far survives it, or at worst is dropped, and the next run still ends with the file.
TEST_F(VoiceModelDownloadTest, OnlyABodyThatCanBeTheFileIsStaged) {
    // Far shorter than the file it stands in for, so it cannot be the file under any of the
    // content types below.
    const QByteArray page = "<!DOCTYPE html><html><body>Sign in to continue</body></html>";
    struct Case {
        const char* what;
        QByteArray contentType;
        bool announceLength;
    };
    const Case cases[] = {
        {"an HTML page of announced length", "text/html; charset=utf-8", true},
        {"an HTML page without a length", "text/html", false},
        {"a body of the wrong announced length", "application/octet-stream", true},
        {"a short body ended by the connection", "application/octet-stream", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case ended with the file installed. Both it and its stamp have to go, or
        // this round would fetch nothing.
        QFile::remove(pathOf(2));
        QFile::remove(VerificationStamp::pathFor(pathOf(2)));
        Response cut;
        cut.body = bodies_[2];
        cut.cutAfter = 100000;
        serve(2, cut);
        const Outcome cutRun = download();
        EXPECT_FALSE(cutRun.error().isEmpty());
        // Collected just for the failure message below. Paths and ranges are parallel lists, so
        // the same position in both describes one request.
        QStringList asked;
        for (qsizetype i = 0; i < server_.requestedPaths().size(); ++i)
            asked << server_.requestedPaths().at(i) + QLatin1Char(' ') +
                         QString::fromLatin1(server_.requestedRanges().at(i));
        ASSERT_EQ(QFileInfo(stagingOf(2)).size(), 100000)
            << "the cut run said \"" << cutRun.error().toStdString() << "\"; the server was asked for "
            << asked.join(QStringLiteral(", ")).toStdString();

        Response wrong;
        wrong.body = page;
        wrong.contentType = c.contentType;
        wrong.announceLength = c.announceLength;
        serve(2, wrong);
        EXPECT_FALSE(download().error().isEmpty());
        QFile staged(stagingOf(2));
        if (staged.open(QIODevice::ReadOnly)) {
            const QByteArray kept = staged.readAll();
            // Compares with the true beginning rather than a fixed size, so a shorter part is
            // accepted but one holding bytes of the page is not.
            EXPECT_TRUE(bodies_[2].startsWith(kept)) << "the staged part is still the file's beginning";
        }

        serveWhole(2);
        const Outcome resumed = download();
        ASSERT_EQ(resumed.error(), QString());
        EXPECT_EQ(onDisk(2), bodies_[2]);
        EXPECT_FALSE(QFileInfo::exists(stagingOf(2)));
    }
}

TEST_F(VoiceModelDownloadTest, AFileWithTheWrongDigestIsDeletedAndReported) {
    Response wrong;
    // The size matches the manifest, so the length gives nothing away and the digest alone can
    // expose the content.
    wrong.body = randomBytes(bodies_[1].size(), 99);
    serve(1, wrong);
    const Outcome run = download();
    EXPECT_EQ(run.error(), incompleteMessage);
    EXPECT_EQ(onDisk(0), bodies_[0]);
    EXPECT_FALSE(QFileInfo::exists(pathOf(1)));
    EXPECT_FALSE(QFileInfo::exists(stagingOf(1)));
    // A stamp left beside the staging name would outlive the file it describes.
    EXPECT_FALSE(QFileInfo::exists(VerificationStamp::pathFor(stagingOf(1))));
}

TEST_F(VoiceModelDownloadTest, ADamagedInstalledFileIsFetchedAgain) {
    ASSERT_EQ(download().error(), QString());
    QFile damaged(pathOf(3));
    // ReadWrite keeps the existing content, where WriteOnly would empty the file. The write then
    // replaces the first four bytes and the size stays 5,000.
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    damaged.write("XXXX"); // same size, other content, newer time: the stamp no longer vouches for it
    damaged.close();
    const Outcome repair = download();
    ASSERT_EQ(repair.error(), QString());
    EXPECT_EQ(onDisk(3), bodies_[3]);
    // The damaged copy is set aside, not deleted: a file that fails its check may be the user's.
    QFile aside(pathOf(3) + QStringLiteral(".refused"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_TRUE(aside.readAll().startsWith("XXXX"));
    // Five requests for the install and one for the repair: the four intact files are not fetched
    // again.
    EXPECT_EQ(server_.requestCount(), 6);
    EXPECT_FALSE(byteReports(repair, 3).empty());
}

TEST_F(VoiceModelDownloadTest, AnHttpErrorEndsTheRunAndKeepsEarlierFiles) {
    serve(3, Response{404, QByteArrayLiteral("Not Found"), true, {}, false});
    const Outcome run = download();
    EXPECT_EQ(run.error(), QStringLiteral("Voice-model download failed with HTTP 404."));
    // Files are fetched in manifest order, so the three before the failing one are already
    // installed.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(onDisk(i), bodies_[i]) << i;
    EXPECT_FALSE(QFileInfo::exists(pathOf(3)));
    EXPECT_FALSE(QFileInfo::exists(stagingOf(3))); // the error page is never staged
}

// Offline, with no name service, or with the hub refusing connections: the user reads why in
// plain words, as for the speech models.
TEST_F(VoiceModelDownloadTest, AnUnreachableHubIsSaidInPlainWords) {
    // The first address is a loopback port where a refused connection is expected. The second uses
    // the reserved .invalid domain, which does not resolve.
    for (const char* hub : {"http://127.0.0.1:9", "http://tavo-model-hub.invalid"}) {
        SCOPED_TRACE(hub);
        Outcome run;
        VoiceModelDownload download(QUrl(QString::fromLatin1(hub)), manifest_);
        download.start([&run](const VoiceModelDownloadProgress& p) { run.reports.push_back(p); },
                       [&run](std::optional<TavoError> error) { run.result = std::move(error); });
        ASSERT_TRUE(test::waitUntil([&] { return run.completed(); }, std::chrono::seconds(30)));
        EXPECT_EQ(run.error(), QStringLiteral("The model hub could not be reached. Check the internet connection."));
        EXPECT_FALSE(QFileInfo::exists(pathOf(0)));
    }
}

// A disk that fills up during a file's transfer is named as such; the files before it stay.
TEST_F(VoiceModelDownloadTest, ADiskThatFillsUpIsNamed) {
    // The first two files need 21,000 bytes together and the third another 300,000, so space runs
    // out in the middle of a transfer.
    test::SmallDisk disk(256, root_); // room for the first two files, not for the third
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
    const Outcome run = download();
    EXPECT_EQ(run.error(), QStringLiteral("Tavo could not save the voice-model download: No space left on device."));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(onDisk(i), bodies_[i]) << i;
    EXPECT_FALSE(QFileInfo::exists(pathOf(2)));
}

TEST_F(VoiceModelDownloadTest, CancellingDuringALaterFileKeepsTheEarlierOnes) {
    Response hanging;
    hanging.body = bodies_[4];
    hanging.cutAfter = 30000;
    // The connection stays open after 30,000 bytes, so the transfer has neither failed nor
    // finished when cancel arrives.
    hanging.hangAfterCut = true;
    serve(4, hanging);
    Outcome run;
    auto job = start(run);
    // Waits for the bytes on disk rather than for a report, because the resumed request below must
    // start at exactly 30,000.
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo(stagingOf(4)).size() >= 30000; }));
    job->cancel();
    ASSERT_TRUE(test::waitUntil([&] { return run.completed(); }));
    // The result is an optional inside an optional: the outer one is set when the run completes,
    // the inner one when it ended with an error. Both must hold a value before the double
    // dereference below.
    ASSERT_TRUE(run.result->has_value());
    EXPECT_TRUE(VoiceModelDownload::isCancellation(**run.result));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(onDisk(i), bodies_[i]) << i;
    EXPECT_FALSE(QFileInfo::exists(pathOf(4)));

    serveWhole(4);
    const Outcome resumed = download();
    ASSERT_EQ(resumed.error(), QString());
    EXPECT_EQ(server_.requestCount(), 6); // only the fifth file again, from where it stopped
    EXPECT_EQ(server_.requestedRanges().last(), QByteArray("bytes=30000-"));
    EXPECT_EQ(onDisk(4), bodies_[4]);
    // The first four reports of the resumed run are for files found complete on disk, so none of
    // them is a transfer.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(resumed.reports[static_cast<std::size_t>(i)].isDownloading) << i;
}

TEST_F(VoiceModelDownloadTest, ProgressNeverPassesTheManifestSize) {
    Response unannounced;
    unannounced.body = bodies_[2];
    // Without an announced length the download has just the manifest to measure against, and
    // progress may not pass 321,000 here.
    unannounced.announceLength = false;
    serve(2, unannounced);
    const Outcome quiet = download();
    ASSERT_EQ(quiet.error(), QString());
    for (const auto& report : byteReports(quiet, 2))
        EXPECT_LE(report.completedBytes, sizeBefore(3));

    // A server announcing (and sending) more than the file can hold: not the published file.
    ASSERT_TRUE(QFile::remove(pathOf(2)));
    Response larger;
    // Sends 350,000 bytes for a file of 300,000. The surplus must show neither in the progress nor
    // on disk.
    larger.body = bodies_[2] + randomBytes(50000, 7);
    serve(2, larger);
    const Outcome oversized = download();
    EXPECT_EQ(oversized.error(), incompleteMessage);
    for (const auto& report : byteReports(oversized, 2))
        EXPECT_LE(report.completedBytes, sizeBefore(3));
    EXPECT_FALSE(QFileInfo::exists(pathOf(2)));
    // QFileInfo gives size 0 for a missing file, so this accepts a staging file that is gone or
    // empty.
    EXPECT_LE(QFileInfo(stagingOf(2)).size(), 0);
}

// Two downloads share one model folder and would write the same staging file. Starting the second
// must therefore end the first, without a call to cancel.
TEST_F(VoiceModelDownloadTest, ANewRunWaitsForTheOldOneAndOnlyItReports) {
    Response hanging;
    hanging.body = bodies_[2];
    hanging.cutAfter = 50000;
    hanging.hangAfterCut = true;
    serve(2, hanging);
    Outcome old;
    auto first = start(old);
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo(stagingOf(2)).size() >= 50000; }));
    // Taken while the old transfer hangs, so a later report from it would change the count.
    const std::size_t oldReports = old.reports.size();

    // Affects the next request; the old one keeps hanging, so the new run cannot simply wait for
    // it to finish by itself.
    serveWhole(2);
    Outcome current;
    auto second = start(current);
    ASSERT_TRUE(test::waitUntil([&] { return current.completed(); }, std::chrono::seconds(30)));
    EXPECT_EQ(current.error(), QString());
    EXPECT_EQ(onDisk(2), bodies_[2]);
    EXPECT_EQ(current.reports.back(), complete());
    // The condition is never met, so this lets 200 milliseconds pass in which a late callback of
    // the old run could still arrive.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_FALSE(old.completed()); // superseded: it reports nothing more
    EXPECT_EQ(old.reports.size(), oldReports);
    EXPECT_FALSE(first->isRunning());
}

} // namespace
} // namespace tavo
