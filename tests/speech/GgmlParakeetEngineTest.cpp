// The Parakeet engine end to end: the tiny model fetched from a loopback server by the shared
// download machinery, verified, loaded by the real engine and transcribed.
#include "speech/GgmlParakeetEngine.h"
#include "speech/ParakeetTranscriber.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"
#include "support/TinyParakeetModel.h"

#include "core/TavoError.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace tavo {
namespace {

using Kind = ModelPreparationStatus::Kind;
using Response = test::LoopbackHttpServer::Response;
constexpr auto english = TranscriptionModelID::parakeetEnglish;

class GgmlParakeetEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.listening());
        folder_ = test::makeScratchDir(QStringLiteral("models"));
        server_.serve(QStringLiteral("/parakeet.bin"), Response{200, model_, true, {}, false});
    }
    PublishedModelFile file() const {
        return {server_.url(QStringLiteral("/parakeet.bin")), folder_ + QStringLiteral("/ggml-parakeet-test.bin"),
                model_.size(),
                QString::fromLatin1(QCryptographicHash::hash(model_, QCryptographicHash::Sha256).toHex())};
    }
    GgmlParakeetEngine engine() const {
        const PublishedModelFile published = file();
        return GgmlParakeetEngine([published](ParakeetModelVersion) { return published; });
    }
    QString destination() const { return file().destination; }

    // load() runs off the main thread, as in the application; the main thread turns meanwhile.
    std::unique_ptr<ParakeetTranscriber> load(ParakeetEngine& engine, std::stop_token stop = {}) {
        std::unique_ptr<ParakeetTranscriber> loaded;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            try {
                loaded = ParakeetTranscriber::load(
                    english, engine, [this](const ModelPreparationStatus& s) { statuses.push_back(s); }, stop);
            } catch (...) {
                failure = std::current_exception();
            }
            done = true;
        });
        EXPECT_TRUE(test::waitUntil([&] { return done.load(); }, std::chrono::seconds(30)));
        worker.join();
        QCoreApplication::processEvents();
        return loaded;
    }
    QString failureMessage() const {
        try {
            if (failure) std::rethrow_exception(failure);
        } catch (const TavoError& e) {
            return e.message();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    test::LoopbackHttpServer server_;
    QByteArray model_ = test::TinyParakeetModel{}.bytes();
    QString folder_;
    std::vector<ModelPreparationStatus> statuses;
    std::exception_ptr failure;
};

TEST_F(GgmlParakeetEngineTest, FetchesVerifiesLoadsAndTranscribes) {
    auto engine = this->engine();
    EXPECT_FALSE(ParakeetTranscriber::isInstalled(english, engine));
    auto transcriber = load(engine);
    ASSERT_TRUE(transcriber) << failureMessage().toStdString();
    EXPECT_TRUE(ParakeetTranscriber::isInstalled(english, engine));
    EXPECT_EQ(transcriber->transcribe(std::vector<float>(24000, 0.05f)), QStringLiteral("tavo"));

    // The bar runs up to 1 over the fetch, then the file is prepared ("compiling") and loaded.
    ASSERT_GE(statuses.size(), 3u);
    double highest = 0;
    std::size_t i = 0;
    for (; i < statuses.size() && statuses[i].kind() == Kind::downloading; ++i) {
        EXPECT_GE(statuses[i].fraction(), highest);
        highest = statuses[i].fraction();
    }
    EXPECT_DOUBLE_EQ(highest, 1.0);
    EXPECT_EQ(std::vector<ModelPreparationStatus>(statuses.begin() + std::ptrdiff_t(i), statuses.end()),
              (std::vector<ModelPreparationStatus>(2, ModelPreparationStatus::loading(english))));

    // A verified file is kept: no transfer, no download statuses.
    statuses.clear();
    const int requests = server_.requestCount();
    ASSERT_TRUE(load(engine));
    EXPECT_EQ(server_.requestCount(), requests);
    for (const auto& status : statuses)
        EXPECT_EQ(status.kind(), Kind::loading);
}

TEST_F(GgmlParakeetEngineTest, DownloadFailuresReachTheCaller) {
    struct Case {
        Response response;
        QString message;
    };
    QByteArray damaged = model_;
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x55);
    const Case cases[] = {
        {Response{404, "missing", true, {}, false}, QStringLiteral("Model download failed with HTTP 404.")},
        {Response{200, damaged, true, {}, false},
         QStringLiteral("The downloaded model failed its integrity check. Tavo removed it so you can try again.")},
    };
    for (const Case& c : cases) {
        server_.serve(QStringLiteral("/parakeet.bin"), c.response);
        auto engine = this->engine();
        failure = nullptr;
        EXPECT_FALSE(load(engine));
        EXPECT_EQ(failureMessage(), c.message);
        EXPECT_FALSE(QFile::exists(destination()));
        EXPECT_FALSE(ParakeetTranscriber::isInstalled(english, engine));
    }
}

TEST_F(GgmlParakeetEngineTest, UnverifiedFileNeverReachesTheLoader) {
    // "ggml" and garbage of the right size: the engine's loader would abort the process on it.
    QByteArray garbage(model_.size(), 'x');
    garbage.replace(0, 4, QByteArray("lmgg", 4));
    QFile out(destination());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(garbage);
    out.close();
    auto engine = this->engine();
    EXPECT_TRUE(ParakeetTranscriber::isInstalled(english, engine)); // the cheap size test
    EXPECT_THROW(engine.loadModels(ParakeetModelVersion::v2, folder_), TavoError);

    // Fetching replaces it with the published file.
    ASSERT_TRUE(load(engine)) << failureMessage().toStdString();
}

// Stopping lets the waiting thread go at once, without the main thread turning: the main thread
// may itself be waiting for that thread to end, as when Tavo quits while a model downloads. The
// transfer is cancelled, and its partial file removed, once the main thread turns again.
TEST_F(GgmlParakeetEngineTest, CancellingStopsAHangingTransfer) {
    server_.serve(QStringLiteral("/parakeet.bin"), Response{200, model_, true, 1000, true});
    auto engine = this->engine();
    std::stop_source stop;
    std::promise<void> ended;
    std::future<void> end = ended.get_future();
    std::thread worker([&] {
        try {
            (void)ParakeetTranscriber::load(
                english, engine, [this](const ModelPreparationStatus& s) { statuses.push_back(s); }, stop.get_token());
        } catch (...) {
            failure = std::current_exception();
        }
        ended.set_value();
    });
    const auto partial = [&] { return QDir(folder_).entryList(QDir::Files | QDir::Hidden); };
    ASSERT_TRUE(test::waitUntil([&] { return !partial().isEmpty(); }, std::chrono::seconds(30)))
        << "the transfer never began";

    stop.request_stop();
    // The main thread blocks here as a quitting application's does when it joins its workers.
    const bool endedAlone = end.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(endedAlone) << "the stopped download waited for the main thread";
    if (!endedAlone)
        (void)test::waitUntil([&] { return end.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    worker.join();
    EXPECT_THROW(std::rethrow_exception(failure), RecognitionCancelled);
    EXPECT_TRUE(test::waitUntil([&] { return partial().isEmpty(); }));
}

} // namespace
} // namespace tavo
