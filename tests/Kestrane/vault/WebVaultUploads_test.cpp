// The upload road: a batch's outcomes, the photo ladder, the size limits, the request and its description,
// every status of the completion, the keys refresh before keysChanged, and uploads found after a relaunch.
#include <thread>

#include "Kestrane/vault/UploadDescription.h"
#include "platform/foundation/Files.h"
#include "platform/media/JpegImage.h"
#include "platform/media/PhotoScaling.h"
#include "tests/Kestrane/vault/TurnedPhoto.h"
#include "tests/Kestrane/vault/WebVaultTestBed.h"
#include "tests/support/TestPhotos.h"

namespace vestagon {

namespace {

using platform::Json;
using Result = WebVaultResult;

bool contains(const platform::Data& bytes, std::string_view text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

class WebVaultUploadsTest : public WebVaultTestBed {
protected:
    platform::UUID event = platform::UUID::random();

    WebVaultUpload photo(std::int64_t index, platform::Data bytes = testsupport::greyJpeg(0.5)) {
        WebVaultUpload u;
        u.eventID = event;
        u.index = index;
        u.photoID = platform::UUID::random();
        u.jpeg = std::move(bytes);
        u.meta.takenAt = platform::Date::fromSince2001(819'000'000);
        u.meta.index = index;
        u.meta.kind = "unlock";
        u.meta.device = "Mac";
        u.meta.timeZone = "UTC";
        return u;
    }
    /// A clip handed over by its file, which holds `size` bytes.
    WebVaultUpload clip(std::int64_t index, std::size_t size) {
        auto u = photo(index, {});
        u.meta.mime = "video/mp4";
        u.clipFile = dir / ("clip-" + std::to_string(index) + ".mp4");
        EXPECT_TRUE(platform::writeFileAtomically(u.clipFile, platform::Data(size, 0x42)).ok());
        return u;
    }

    /// Hands `batch` over and lets everything run, time included.
    void handOver(std::vector<WebVaultUpload> batch) {
        auto task = vault->upload(std::move(batch));
        runTask([task]() -> platform::Async<void> {
            if (task) co_await task.value();
        });
        rt.runUntilIdle();
    }

    std::size_t blobCount() const {
        std::size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(blobs)) n += entry.is_regular_file();
        return n;
    }
};

}  // namespace

TEST_F(WebVaultUploadsTest, ABatchThatCannotBeSealedGetsOneOutcomeForEveryItem) {
    TestRecipient junk;
    Json notAPoint = keysAnswer(false);
    notAPoint["vault"] = {{"keyId", "k"}, {"publicKey", VaultCrypto::base64URLEncode(platform::Data(65, 4))}};
    struct Case {
        const char* name;
        bool signedIn;
        std::optional<Json> cached;
        int keysStatus;  // the refresh's answer when no keys are cached
        bool folder;
        Result outcome;
        std::size_t keysFetches;
    };
    const Case cases[] = {
        {"signed out", false, keysAnswer(true), 200, true, Result::retryLater, 0},
        {"no keys and the refresh fails", true, std::nullopt, 503, true, Result::retryLater, 1},
        {"no recipient", true, keysAnswer(false), 200, true, Result::rejected, 0},
        {"a key that is no point", true, notAPoint, 200, true, Result::rejected, 0},
        {"no blob folder", true, keysAnswer(true), 200, false, Result::retryLater, 0},
    };
    for (const Case& c : cases) {
        defaults->removeObjectForKey("vault.keys");
        if (c.cached) storeKeys(*c.cached);
        if (c.signedIn)
            account->signIn("tok-1", email);
        else
            account->signOut();
        blobFolderAvailable = c.folder;
        net->clearAnswers();
        net->answer("/api/vault/keys", {.status = c.keysStatus});
        results.clear();
        start();
        auto before = sentTo("/api/vault/keys").size();
        handOver({photo(0), photo(1), photo(2)});
        ASSERT_EQ(results.size(), 3u) << c.name;
        for (std::int64_t i = 0; i < 3; ++i) {
            EXPECT_EQ(results[i].first, (WebVaultPhotoKey{event, i})) << c.name;
            EXPECT_EQ(results[i].second, c.outcome) << c.name;
        }
        EXPECT_EQ(sentTo("/api/vault/keys").size() - before, c.keysFetches) << c.name;
        EXPECT_TRUE(sentTo("/api/vault/upload").empty()) << c.name;
        EXPECT_EQ(blobCount(), 0u) << c.name;
    }
}

TEST_F(WebVaultUploadsTest, AnEmptyBatchDoesNothingAndAFetchedKeySealsTheBatch) {
    start();
    EXPECT_FALSE(vault->upload({}));
    answerKeys(keysAnswer(true));
    net->answer("/api/vault/upload", {.status = 200});
    handOver({photo(0)});
    EXPECT_EQ(sentTo("/api/vault/keys").size(), 1u);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].second, Result::saved);
}

TEST_F(WebVaultUploadsTest, AnUploadCarriesItsBlobFileAndDescriptionAndIsPreparedOffTheMainThread) {
    storeKeys(keysAnswer(true));
    start();
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::thread::id> encodedOn;
    encoder = [&](const platform::RGBImage& image, double quality) {
        encodedOn.push_back(std::this_thread::get_id());
        return PhotoShrinker::jpegEncoder()(image, quality);
    };
    net->answer("/api/vault/upload", {.status = 200, .hold = true});
    handOver({photo(4)});

    ASSERT_EQ(encodedOn.size(), 1u);
    EXPECT_NE(encodedOn[0], mainThread);
    auto sent = sentTo("/api/vault/upload");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].session, "vestagon.vault");
    EXPECT_EQ(sent[0].request.httpMethod, "POST");
    EXPECT_EQ(sent[0].request.value("Authorization"), "Bearer tok-1");
    EXPECT_EQ(sent[0].request.value("Content-Type"), "application/octet-stream");
    EXPECT_EQ(sent[0].request.headers.fields().size(), 2u);
    EXPECT_EQ(sent[0].request.timeoutInterval, 60);
    // The whole upload may take what its size needs on a slow line, not half an hour.
    EXPECT_EQ(sent[0].request.wholeTimeoutInterval, 60 + static_cast<double>(sent[0].body.size()) / 32768);
    EXPECT_LT(*sent[0].request.wholeTimeoutInterval, 120);
    ASSERT_TRUE(sent[0].file);
    EXPECT_EQ(sent[0].file->parent_path(), blobs);
    EXPECT_TRUE(UploadDescription::isBlobName(sent[0].file->filename().string()));
    EXPECT_EQ(sent[0].taskDescription, event.uuidString() + "|4|" + sent[0].file->string());
    EXPECT_EQ(platform::readFile(*sent[0].file).data, sent[0].body);
    EXPECT_TRUE(results.empty());  // the outcome comes with the completion

    net->release();
    rt.runUntilIdle();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], std::make_pair(WebVaultPhotoKey{event, 4}, Result::saved));
    EXPECT_FALSE(std::filesystem::exists(*sent[0].file));
}

TEST_F(WebVaultUploadsTest, ThePhotoLadderStopsAtTheFirstStepThatFits) {
    storeKeys(keysAnswer(true));
    start();
    struct Case {
        const char* name;
        std::vector<std::size_t> sizes;  // what each step's encoding takes
        std::size_t stepsTried;
        Result outcome;
    };
    const Case cases[] = {
        {"fits at once", {1'500'000}, 1, Result::saved},
        {"falls to step 2", {1'600'000, 900'000}, 2, Result::saved},
        {"no step fits", {1'500'001, 1'500'001, 1'500'001, 1'500'001}, 4, Result::rejected},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, double>> steps;
        encoder = [&](const platform::RGBImage&, double quality) -> std::optional<platform::Data> {
            steps.emplace_back(0, quality);
            return platform::Data(c.sizes[steps.size() - 1], 0xAB);
        };
        results.clear();
        handOver({photo(0)});
        EXPECT_EQ(steps.size(), c.stepsTried) << c.name;
        if (steps.size() >= 2) {
            EXPECT_DOUBLE_EQ(steps[1].second, 0.7) << c.name;
        }
        ASSERT_EQ(results.size(), 1u) << c.name;
        EXPECT_EQ(results[0].second, c.outcome) << c.name;
    }
}

TEST_F(WebVaultUploadsTest, ARealPhotoIsTurnedUprightStrippedAndNotEnlarged) {
    auto shrunk = PhotoShrinker::shrinkJPEG(vaulttest::turnedPhotoWithGPS(), PhotoShrinker::jpegEncoder());
    ASSERT_TRUE(shrunk);
    EXPECT_FALSE(contains(*shrunk, "Exif"));
    EXPECT_EQ(platform::jpegOrientation(*shrunk), 1);
    auto info = platform::jpegInfo(*shrunk);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 20);  // turned a quarter, not enlarged
    EXPECT_EQ(info->height, 40);
    auto upright = platform::jpegOrientedThumbnail(*shrunk, 100);
    auto red = [&](int x, int y) {
        return upright->pixels[(y * 20 + x) * 3] > 200 && upright->pixels[(y * 20 + x) * 3 + 2] < 60;
    };
    auto blue = [&](int x, int y) {
        return upright->pixels[(y * 20 + x) * 3] < 60 && upright->pixels[(y * 20 + x) * 3 + 2] > 200;
    };
    EXPECT_TRUE(red(10, 5));  // the stored left half is now on top
    EXPECT_TRUE(blue(10, 34));
    EXPECT_FALSE(PhotoShrinker::shrinkJPEG(platform::dataFrom("not a photo"), PhotoShrinker::jpegEncoder()));
}

TEST_F(WebVaultUploadsTest, AClipUpToTwoMebibytesIsSealedAndOneByteMoreIsRejected) {
    storeKeys(keysAnswer(true));
    start();
    net->answer("/api/vault/upload", {.status = 200});
    auto notMP4 = clip(2, 10);
    notMP4.meta.mime = "video/quicktime";  // handled as a photo, and not one
    handOver({clip(0, 2'097'152), clip(1, 2'097'153), notMP4});
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].first.index, 1);  // rejected at once; the sealed clip's outcome comes with its completion
    EXPECT_EQ(results[0].second, Result::rejected);
    EXPECT_EQ(results[1].first.index, 2);
    EXPECT_EQ(results[1].second, Result::rejected);
    EXPECT_EQ(results[2], std::make_pair(WebVaultPhotoKey{event, 0}, Result::saved));
    ASSERT_EQ(sentTo("/api/vault/upload").size(), 1u);
    EXPECT_GT(sentTo("/api/vault/upload")[0].body.size(), 2'097'152u);
    EXPECT_NEAR(*sentTo("/api/vault/upload")[0].request.wholeTimeoutInterval, 124, 1);  // 2 MiB at 32 KiB/s
    // The file's bytes lie, encrypted, past the header (the integration test opens them).
    const platform::Data body = sentTo("/api/vault/upload")[0].body;
    const std::size_t headerLength = std::size_t{body[0]} << 24 | std::size_t{body[1]} << 16 |
                                     std::size_t{body[2]} << 8 | body[3];
    EXPECT_EQ(body.size(), 4 + headerLength + 2'097'152 + 16);
    EXPECT_LT(std::count(body.begin() + static_cast<std::ptrdiff_t>(4 + headerLength), body.end(), 0x42), 100'000);
}

TEST_F(WebVaultUploadsTest, AClipWhoseFileIsGoneGrownPastTheBoundOrUnreadableWhenItIsSealedIsRejectedAndNotSent) {
    storeKeys(keysAnswer(true));
    start();
    net->answer("/api/vault/upload", {.status = 200});
    std::vector<WebVaultUpload> batch = {clip(0, 100), clip(1, 100), clip(2, 100)};
    // What became of each file between the hand-off and the worker's read.
    std::filesystem::remove(batch[0].clipFile);
    std::filesystem::resize_file(batch[1].clipFile, 2'097'153);
    platform::ScopedFileFaults faults;
    platform::FileFaults::failReads(batch[2].clipFile);
    platform::ScopedLogCapture log;
    handOver(batch);
    ASSERT_EQ(results.size(), 3u);
    for (std::int64_t i = 0; i < 3; ++i)
        EXPECT_EQ(results[i], std::make_pair(WebVaultPhotoKey{event, i}, Result::rejected));
    EXPECT_TRUE(sentTo("/api/vault/upload").empty());
    EXPECT_EQ(blobCount(), 0u);
    EXPECT_TRUE(log.contains("a clip could not be read"));
}

TEST_F(WebVaultUploadsTest, EveryCompletionRemovesItsBlobAndOnlyTwoHundredSaves) {
    storeKeys(keysAnswer(true));
    start();
    struct Case {
        std::optional<int> status;  // none: no HTTP answer
        Result outcome;
        bool timedOutAfterHead = false;  // the head came, then the body was cut short
    };
    const Case cases[] = {
        {200, Result::saved},
        {201, Result::retryLater},
        {204, Result::retryLater},
        {400, Result::rejected},
        {401, Result::retryLater},
        {403, Result::rejected},
        {413, Result::rejected},
        {500, Result::retryLater},
        {std::nullopt, Result::retryLater},
        {200, Result::retryLater, true},
    };
    for (const Case& c : cases) {
        platform::ScopedLogCapture log;
        net->clearAnswers();
        answerKeys(keysAnswer(true));
        if (c.timedOutAfterHead)
            net->answer("/api/vault/upload",
                        {.status = *c.status, .error = platform::URLError::timedOut, .brokeOffAfterStatus = true});
        else if (c.status)
            net->answer("/api/vault/upload", {.status = *c.status});
        else
            net->answer("/api/vault/upload", {.error = platform::URLError::notConnectedToInternet});
        results.clear();
        handOver({photo(0)});
        ASSERT_EQ(results.size(), 1u) << c.status.value_or(0);
        EXPECT_EQ(results[0].second, c.outcome) << c.status.value_or(0);
        EXPECT_EQ(blobCount(), 0u) << c.status.value_or(0);
        // Every failure is logged, and says whether it is tried again.
        const bool logged = log.contains("tried again later") || log.contains("not sent again");
        EXPECT_EQ(logged, c.outcome != Result::saved) << c.status.value_or(0);
    }
}

TEST_F(WebVaultUploadsTest, KeysChangedIsHandedOutOnlyAfterTheForcedRefresh) {
    storeKeys(keysAnswer(true));
    start();
    net->answer("/api/vault/upload", {.status = 409});
    net->answer("/api/vault/keys", {.status = 200, .body = body(keysAnswer(true)), .hold = true});
    handOver({photo(0)});
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(vault->keys.get()->fetchedAt, platform::Date::distantPast());  // marked stale
    EXPECT_EQ(defaults->dataForKey("vault.keys"), platform::dataFrom(vault->keys.get()->json()));
    ASSERT_EQ(net->heldCount(), 1u);
    net->release();
    rt.runUntilIdle();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].second, Result::keysChanged);
}

TEST_F(WebVaultUploadsTest, ACompletionNamingAFileOutsideTheBlobFolderLeavesItAlone) {
    storeKeys(keysAnswer(true));
    start();
    auto outside = dir / "vault-E621E1F8-C36C-495A-93FC-0C247A3E6E5F.blob";
    ASSERT_TRUE(platform::writeFileAtomically(outside, std::string_view("mine")).ok());
    auto task = vault->session()->uploadTask(
        platform::URLRequest(*platform::URL::parse("https://vault.test/api/vault/upload")), outside);
    task->setTaskDescription(UploadDescription::write({event, 0}, outside));
    task->resume();
    rt.runUntilIdle();
    EXPECT_TRUE(std::filesystem::exists(outside));
    ASSERT_EQ(results.size(), 1u);  // the outcome still counts
}

TEST_F(WebVaultUploadsTest, AnUploadFromBeforeARelaunchIsListedAndDeliveredOnceToALateHandler) {
    storeKeys(keysAnswer(true));
    start();
    net->answer("/api/vault/upload", {.status = 200, .hold = true});
    handOver({photo(7)});
    auto file = *sentTo("/api/vault/upload")[0].file;
    net->relaunch();
    vault.reset();

    start(false);
    std::set<WebVaultPhotoKey> underWay = run(vault->uploadsUnderWay());
    EXPECT_EQ(underWay, (std::set<WebVaultPhotoKey>{{event, 7}}));
    net->release();
    rt.runUntilIdle();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(results.empty());
    vault->onResult = [this](const WebVaultPhotoKey& key, WebVaultResult result) { results.emplace_back(key, result); };
    vault->deliverUndelivered();
    vault->deliverUndelivered();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], std::make_pair(WebVaultPhotoKey{event, 7}, Result::saved));
    EXPECT_TRUE(run(vault->uploadsUnderWay()).empty());
}

}  // namespace vestagon
