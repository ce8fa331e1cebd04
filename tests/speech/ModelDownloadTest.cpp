// Verified model downloads against a loopback HTTP server started by the test.
#include "speech/ModelDownloadService.h"
#include "speech/ModelFileIntegrity.h"
#include "speech/ModelStore.h"
#include "speech/VerificationStamp.h"
#include "support/HostileFiles.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace tavo {
namespace {

using test::LoopbackHttpServer;
using Response = LoopbackHttpServer::Response;

const QString integrityMessage =
    QStringLiteral("The downloaded model failed its integrity check. Tavo removed it so you can try again.");

using test::randomBytes;
using Outcome = test::DownloadOutcome<ModelDownloadProgress>;

class ModelDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.listening());
        folder_ = test::makeScratchDir(QStringLiteral("models"));
        file_ = PublishedModelFile{
            server_.url(QStringLiteral("/files/ggml-test.bin")), folder_ + QStringLiteral("/ggml-test.bin"),
            body_.size(), QString::fromLatin1(QCryptographicHash::hash(body_, QCryptographicHash::Sha256).toHex())};
    }

    std::unique_ptr<ModelDownload> start(Outcome& run, const PublishedModelFile& file) {
        auto download = std::make_unique<ModelDownload>(file);
        download->start([&run](ModelDownloadProgress progress) { run.reports.push_back(progress); },
                        [&run](std::optional<TavoError> error) { run.result = std::move(error); });
        return download;
    }
    Outcome download(const PublishedModelFile& file, std::chrono::seconds patience = std::chrono::seconds(30)) {
        Outcome run;
        auto job = start(run, file);
        EXPECT_TRUE(test::waitUntil([&] { return run.completed(); }, patience));
        return run;
    }
    // Everything in the folder besides the model and its stamp: staging files must never stay.
    QStringList leftovers() const {
        QStringList names = QDir(folder_).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral("ggml-test.bin"));
        names.removeAll(QStringLiteral("ggml-test.bin.tavo-verified"));
        return names;
    }
    // The staging file, once the bytes that arrived so far are in it.
    bool staged(qint64 bytes) const {
        const QStringList names = leftovers();
        return names.size() == 1 && QFileInfo(folder_ + QLatin1Char('/') + names.first()).size() >= bytes;
    }
    QByteArray onDisk() const {
        QFile file(file_.destination);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    LoopbackHttpServer server_;
    const QByteArray body_ = randomBytes(300 * 1024, 11);
    const QByteArray extra = randomBytes(200 * 1024, 12);
    const QString oversizedMessage = QStringLiteral(
        "The server sent more than the model's published size of 307200 bytes, so Tavo stopped the download.");
    QString folder_;
    PublishedModelFile file_;
};

TEST_F(ModelDownloadTest, FetchesMovesIntoPlaceAndVerifies) {
    for (const bool announceLength : {true, false}) {
        SCOPED_TRACE(announceLength ? "with Content-Length" : "without Content-Length");
        QFile::remove(file_.destination);
        ModelFileIntegrity::removeMetadata(file_.destination);
        server_.serve(file_.url.path(), Response{200, body_, announceLength, {}, false});
        const Outcome run = download(file_);
        EXPECT_EQ(run.error(), QString());
        EXPECT_EQ(onDisk(), body_);
        EXPECT_TRUE(QFile::exists(VerificationStamp::pathFor(file_.destination)));
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
        ASSERT_GE(run.reports.size(), 2u);
        EXPECT_EQ(run.reports.front(), (ModelDownloadProgress{0, body_.size()}));
        EXPECT_EQ(run.reports.back().completedBytes, body_.size());
        // Without a length the server's total is unknown: -1 after the catalogue's first guess.
        for (std::size_t i = 1; i < run.reports.size(); ++i) {
            EXPECT_EQ(run.reports[i].totalBytes, announceLength ? body_.size() : -1);
        }
    }
}

TEST_F(ModelDownloadTest, VerifiedFileIsKeptWithoutNetworkOrProgress) {
    QFile file(file_.destination);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(body_);
    file.close();
    const Outcome run = download(file_);
    EXPECT_EQ(run.error(), QString());
    EXPECT_TRUE(run.reports.empty());
    EXPECT_EQ(server_.requestCount(), 0);
}

// A file in the model's place that fails its check may be the user's own copy: it is moved aside
// with its reason, never deleted, whether the download then works or the hub is out of reach.
TEST_F(ModelDownloadTest, AFileInTheWayThatFailsItsCheckIsMovedAsideAndNamed) {
    const QString unreachable = QStringLiteral("The model hub could not be reached. Check the internet connection.");
    struct Case {
        const char* name;
        QByteArray placed;
        QString reason;
    };
    const Case cases[] = {
        {"too small", randomBytes(5000, 21),
         QStringLiteral("ggml-test.bin has %1 bytes; the published file has %2 bytes.")
             .arg(QLocale().toString(5000), QLocale().toString(body_.size()))},
        {"published size, other bytes", randomBytes(body_.size(), 22),
         QStringLiteral("ggml-test.bin has the published size of %1 bytes, but its SHA-256 digest is not the "
                        "published one.")
             .arg(QLocale().toString(body_.size()))},
    };
    server_.serve(file_.url.path(), Response{200, body_, true, {}, false});
    for (const Case& c : cases) {
        for (const bool online : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (online ? ", online" : ", offline"));
            QDir(folder_).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(folder_));
            // An earlier refused copy is the user's too: the new one goes beside it.
            const QString earlier = file_.destination + QStringLiteral(".refused");
            for (const QString& path : {file_.destination, earlier}) {
                QFile placed(path);
                ASSERT_TRUE(placed.open(QIODevice::WriteOnly));
                placed.write(path == earlier ? QByteArray("earlier") : c.placed);
            }
            PublishedModelFile file = file_;
            if (!online) file.url = QUrl(QStringLiteral("http://127.0.0.1:9/files/ggml-test.bin"));
            const Outcome run = download(file);
            const QString movedAside = c.reason + QStringLiteral(" Tavo moved it aside as ggml-test.bin.refused-2.");
            EXPECT_EQ(run.error(), online ? QString() : movedAside + QLatin1Char(' ') + unreachable);
            EXPECT_EQ(onDisk(), online ? body_ : QByteArray());
            QFile kept(file_.destination + QStringLiteral(".refused-2"));
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), c.placed);
            QFile first(earlier);
            ASSERT_TRUE(first.open(QIODevice::ReadOnly));
            EXPECT_EQ(first.readAll(), QByteArray("earlier"));
        }
    }
}

TEST_F(ModelDownloadTest, FailuresLeaveNothingBehind) {
    struct Case {
        const char* name;
        Response response;
        QString message; // empty: any transfer error
    };
    const Case cases[] = {
        {"not found", Response{404, "Not Found", true, {}, false},
         QStringLiteral("Model download failed with HTTP 404.")},
        {"server error", Response{500, "", true, {}, false}, QStringLiteral("Model download failed with HTTP 500.")},
        {"wrong digest", Response{200, randomBytes(body_.size(), 13), true, {}, false}, integrityMessage},
        {"too short, no length", Response{200, body_.left(1000), false, {}, false}, integrityMessage},
        // A mirror that sends more than the published file is cut off as soon as it does, not
        // when its stream ends (this one never ends) or the disk is full.
        {"longer than published, no length", Response{200, body_ + extra, false, body_.size() + 1, true},
         oversizedMessage},
        {"announces more than published", Response{200, body_ + extra, true, 0, true}, oversizedMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.serve(file_.url.path(), c.response);
        const Outcome run = download(file_, std::chrono::seconds(10));
        ASSERT_TRUE(run.completed());
        if (c.message.isEmpty()) {
            EXPECT_FALSE(run.error().isEmpty());
        } else {
            EXPECT_EQ(run.error(), c.message);
        }
        EXPECT_FALSE(QFile::exists(file_.destination));
        EXPECT_FALSE(QFile::exists(VerificationStamp::pathFor(file_.destination)));
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    }
}

// Offline, or the hub refuses connections: the user reads why in plain words.
// A disk that fills up during the transfer is named as such, and keeps nothing of the model.
TEST_F(ModelDownloadTest, ADiskThatFillsUpIsNamedAndKeepsNothing) {
    test::SmallDisk disk(256); // less than the model's 300 KiB
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
    PublishedModelFile file = file_;
    file.destination = disk.path() + QStringLiteral("/ggml-test.bin");
    server_.serve(file.url.path(), Response{200, body_, true, {}, false});
    const Outcome run = download(file);
    EXPECT_EQ(run.error(), QStringLiteral("Could not save the downloaded model: No space left on device."));
    EXPECT_TRUE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ModelDownloadTest, AnUnreachableHubIsSaidInPlainWords) {
    PublishedModelFile unreachable = file_;
    unreachable.url = QUrl(QStringLiteral("http://127.0.0.1:9/files/ggml-test.bin"));
    const Outcome run = download(unreachable);
    ASSERT_TRUE(run.completed());
    EXPECT_EQ(run.error(), QStringLiteral("The model hub could not be reached. Check the internet connection."));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ModelDownloadTest, AFolderWhereTheModelBelongsIsNamedAndNothingIsFetched) {
    server_.serve(file_.url.path(), Response{200, body_, true, {}, false});
    ASSERT_TRUE(QDir().mkpath(file_.destination));
    ASSERT_TRUE(QDir().mkpath(file_.destination + QStringLiteral("/inside")));
    // Every preparation asks again; none may fetch the whole model only to fail at the end.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Outcome run = download(file_);
        EXPECT_EQ(run.error(), QStringLiteral("A folder is in the way where the model file belongs: %1. Move or "
                                              "remove it, then try again.")
                                   .arg(file_.destination));
        EXPECT_TRUE(run.reports.empty());
    }
    EXPECT_EQ(server_.requestCount(), 0);
    EXPECT_TRUE(QFileInfo(file_.destination + QStringLiteral("/inside")).isDir());
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

TEST_F(ModelDownloadTest, CancellingMidTransferRemovesThePart) {
    server_.serve(file_.url.path(), Response{200, body_, true, 64 * 1024, true});
    Outcome run;
    auto job = start(run, file_);
    ASSERT_TRUE(test::waitUntil([&] { return staged(64 * 1024); }));
    EXPECT_EQ(leftovers().value(0), QStringLiteral("ggml-test.bin.part"));
    job->cancel();
    ASSERT_TRUE(test::waitUntil([&] { return run.completed(); }));
    EXPECT_EQ(run.error(), QStringLiteral("Operation canceled"));
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_FALSE(QFile::exists(file_.destination));
}

// A transfer cut by the network, or dropped when Tavo quits, keeps what arrived; the next
// download continues from there, and the digest still covers the whole file, so a part that
// was spoilt meanwhile is caught.
TEST_F(ModelDownloadTest, ACutOrDroppedTransferIsContinuedFromItsPart) {
    Response cut{200, body_, true, 100 * 1024, false};
    cut.acceptsRanges = true;
    server_.serve(file_.url.path(), cut);
    const Outcome first = download(file_);
    EXPECT_EQ(first.error(), QStringLiteral("The model hub closed the connection before the file was complete. Try "
                                            "again to continue the download."));
    EXPECT_EQ(leftovers(), QStringList{QStringLiteral("ggml-test.bin.part")});
    EXPECT_EQ(QFileInfo(folder_ + QStringLiteral("/ggml-test.bin.part")).size(), 100 * 1024);

    Response whole{200, body_, true, {}, false};
    whole.acceptsRanges = true;
    server_.serve(file_.url.path(), whole);
    const Outcome resumed = download(file_);
    ASSERT_EQ(resumed.error(), QString());
    EXPECT_EQ(onDisk(), body_);
    EXPECT_EQ(server_.requestedRanges().last(), QByteArray("bytes=102400-"));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    // The digest computed while the bytes arrived stamped the file: it is not hashed again.
    EXPECT_TRUE(VerificationStamp::read(file_.destination).has_value());

    // Dropped mid-transfer: no completion, the part stays and is continued.
    ASSERT_TRUE(QFile::remove(file_.destination));
    Response hanging{200, body_, true, 64 * 1024, true};
    hanging.acceptsRanges = true;
    server_.serve(file_.url.path(), hanging);
    Outcome dropped;
    auto job = start(dropped, file_);
    ASSERT_TRUE(test::waitUntil([&] { return staged(64 * 1024); }));
    job.reset();
    EXPECT_FALSE(dropped.completed());
    EXPECT_EQ(leftovers(), QStringList{QStringLiteral("ggml-test.bin.part")});

    // A part spoilt while it waited: the whole file's digest fails, nothing stays.
    {
        QFile part(folder_ + QStringLiteral("/ggml-test.bin.part"));
        ASSERT_TRUE(part.open(QIODevice::ReadWrite));
        part.write(QByteArray(16, 'x'));
    }
    server_.serve(file_.url.path(), whole);
    const Outcome spoilt = download(file_);
    EXPECT_EQ(spoilt.error(), integrityMessage);
    EXPECT_NE(server_.requestedRanges().last(), QByteArray());
    EXPECT_FALSE(QFile::exists(file_.destination));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

// A part that is a pipe or a link to a device (left by another program) is no part to continue:
// it is moved aside and the file downloaded whole, the window never waiting on the pipe.
TEST_F(ModelDownloadTest, APartThatIsNoFileIsMovedAsideAndTheFileFetchedWhole) {
    for (const test::HostileFile kind : {test::HostileFile::fifo, test::HostileFile::linkToDevZero}) {
        SCOPED_TRACE(test::nameOf(kind));
        QFile::remove(file_.destination);
        ModelFileIntegrity::removeMetadata(file_.destination);
        ASSERT_TRUE(test::putHostileFile(folder_ + QStringLiteral("/ggml-test.bin.part"), kind));
        server_.serve(file_.url.path(), Response{200, body_, true, {}, false});
        const test::Deadline deadline(QStringLiteral("A download whose part is ") + QLatin1String(test::nameOf(kind)));
        const Outcome run = download(file_);
        EXPECT_EQ(run.error(), QString());
        EXPECT_EQ(onDisk(), body_);
        const QStringList aside =
            QDir(folder_).entryList({QStringLiteral("ggml-test.bin.part.corrupt-*")}, QDir::System | QDir::Files);
        EXPECT_EQ(aside.size(), 1);
        for (const QString& name : aside)
            QFile::remove(folder_ + QLatin1Char('/') + name);
    }
}

// A mirror that answers a continued download with another range than the one asked for: the
// answer cannot be appended, and the user reads that, not that the model grew.
TEST_F(ModelDownloadTest, AnAnswerOfTheWrongRangeIsNamed) {
    Response cut{200, body_, true, 100 * 1024, false};
    cut.acceptsRanges = true;
    server_.serve(file_.url.path(), cut);
    ASSERT_FALSE(download(file_).error().isEmpty());
    ASSERT_EQ(leftovers(), QStringList{QStringLiteral("ggml-test.bin.part")});

    Response fromStart{200, body_, true, {}, false};
    fromStart.acceptsRanges = true;
    fromStart.rangeFromStart = true;
    server_.serve(file_.url.path(), fromStart);
    const Outcome wrong = download(file_);
    EXPECT_EQ(server_.requestedRanges().last(), QByteArray("bytes=102400-"));
    EXPECT_EQ(wrong.error(),
              QStringLiteral("The server sent another part of the model than Tavo asked for. Please try again later."));
    EXPECT_FALSE(QFile::exists(file_.destination));
}

// A transfer whose process was killed leaves its staging file behind; the next download in the
// folder removes it, but never the file of a transfer still running, nor a file of another kind.
TEST_F(ModelDownloadTest, StagingFilesOfADeadTransferGoAtTheNextStart) {
    server_.serve(file_.url.path(), Response{200, body_, true, 64 * 1024, true});
    Outcome running;
    auto live = start(running, file_);
    ASSERT_TRUE(test::waitUntil([&] { return staged(64 * 1024); }));
    const QString liveStaging = leftovers().value(0);

    const QString abandoned = QStringLiteral(".3F2504E0-4F89-41D3-9A0C-0305E82C3301.download");
    const QString foreign = QStringLiteral(".notes.download");
    for (const QString& name : {abandoned, foreign}) {
        QFile file(folder_ + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("partial");
    }

    const QByteArray otherBody = randomBytes(1000, 13);
    server_.serve(QStringLiteral("/files/ggml-other.bin"), Response{200, otherBody, true, {}, false});
    const PublishedModelFile other{
        server_.url(QStringLiteral("/files/ggml-other.bin")), folder_ + QStringLiteral("/ggml-other.bin"),
        otherBody.size(), QString::fromLatin1(QCryptographicHash::hash(otherBody, QCryptographicHash::Sha256).toHex())};
    ASSERT_EQ(download(other).error(), QString());

    const QStringList names = QDir(folder_).entryList(QDir::Files | QDir::Hidden);
    EXPECT_FALSE(names.contains(abandoned));
    EXPECT_TRUE(names.contains(foreign));
    EXPECT_TRUE(names.contains(liveStaging)) << "the running transfer keeps its file";
    EXPECT_FALSE(running.completed());
    live->cancel();
    ASSERT_TRUE(test::waitUntil([&] { return running.completed(); }));
    EXPECT_FALSE(QDir(folder_).entryList(QDir::Files | QDir::Hidden).contains(liveStaging));
}

TEST_F(ModelDownloadTest, WhisperModelsComeFromTheHubParakeetIsRefused) {
    const ModelDownloadService service(server_.base());
    Outcome refused;
    auto parakeet = service.downloadWhisperModel(
        TranscriptionModelID::parakeetEnglish, [&](ModelDownloadProgress p) { refused.reports.push_back(p); },
        [&](std::optional<TavoError> error) { refused.result = std::move(error); });
    ASSERT_TRUE(test::waitUntil([&] { return refused.completed(); }));
    EXPECT_EQ(refused.error(), QStringLiteral("This is not a downloadable Whisper model."));

    // The catalogue's file from the given hub, into the models folder; the hub here has none.
    Outcome run;
    auto whisper = service.downloadWhisperModel(
        TranscriptionModelID::whisperBaseEnglish, [&](ModelDownloadProgress p) { run.reports.push_back(p); },
        [&](std::optional<TavoError> error) { run.result = std::move(error); });
    ASSERT_TRUE(test::waitUntil([&] { return run.completed(); }));
    EXPECT_EQ(run.error(), QStringLiteral("Model download failed with HTTP 404."));
    EXPECT_EQ(server_.requestedPaths(), QList<QString>{"/ggerganov/whisper.cpp/resolve/main/ggml-base.en.bin"});
    EXPECT_EQ(run.reports.front(), (ModelDownloadProgress{0, 147964211}));
    EXPECT_FALSE(QFile::exists(ModelStore::destinationPath(TranscriptionModelID::whisperBaseEnglish)));
    EXPECT_TRUE(refused.reports.empty());
}

} // namespace
} // namespace tavo
