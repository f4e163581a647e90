#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "Kestrane/capture/ClipFile.h"
#include "Kestrane/capture/V4L2CameraCapture.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/UUID.h"
#include "tests/support/FakeCaptureSession.h"
#include "tests/support/FakeFlashDisplays.h"
#include "tests/support/FakeMovieConverter.h"
#include "tests/support/JpegFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualTime.h"

namespace {

using platform::Async;
using platform::SessionPreset;
using testsupport::FakeCaptureSession;
using vestagon::ClipFile;
using vestagon::V4L2CameraCapture;
namespace fs = std::filesystem;

class ClipTest : public testsupport::VirtualTimeTest {
protected:
    std::shared_ptr<testsupport::FakeCaptureDevices> devices = std::make_shared<testsupport::FakeCaptureDevices>();
    std::shared_ptr<FakeCaptureSession> session = std::make_shared<FakeCaptureSession>();
    std::shared_ptr<testsupport::FakeMovieConverter> converter = std::make_shared<testsupport::FakeMovieConverter>();
    testsupport::TempDir temp;
    fs::path rawFolder = temp / "tmp";
    fs::path clip = temp / "clip-video.mp4";
    V4L2CameraCapture camera{{devices, session, std::make_shared<testsupport::FakeFlashDisplays>(), converter,
                              [] { return 0.35; }, [this] { return std::optional(rawFolder); }}};
    platform::ScopedLogCapture log;
    int started = 0;

    void SetUp() override { fs::create_directories(rawFolder); }

    platform::Task<bool> startClip(bool sound = false) {
        return platform::spawn([this, sound]() -> Async<bool> {
            co_return co_await camera.record(clip, 5.0, sound, [this] { ++started; });
        });
    }
    bool rawFilesLeft() { return !fs::is_empty(rawFolder); }
    double now() { return platform::clockSeconds(platform::ClockKind::uptime); }
};

TEST_F(ClipTest, RecordsFiveSecondsAndKeepsTheRewrittenFile) {
    auto task = startClip();
    rt.runUntilIdle();
    EXPECT_TRUE(camera.isClipActive());
    EXPECT_EQ(session->preset(), SessionPreset::hd1280x720);
    rt.advance(5.0);
    rt.advance(1.0);
    ASSERT_TRUE(task.isFinished());
    EXPECT_TRUE(*task.peek());
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(fs::exists(clip));
    EXPECT_FALSE(rawFilesLeft());
    EXPECT_EQ(session->recordingFile->filename().string().size(), std::string("clip-").size() + 36 + 4);
    EXPECT_EQ(session->preset(), SessionPreset::photo);
    EXPECT_FALSE(camera.isClipActive());
    EXPECT_TRUE(log.contains("clip recording ended: its full length recorded"));
    EXPECT_TRUE(log.contains("clip rewrite: 1000 bytes (raw 1000)"));
    // The late timers find the clip ended; the session stops 1.5 s after it.
    rt.advance(20.0);
    EXPECT_EQ(session->stopCalls, 1);
    EXPECT_EQ(session->stopRecordingCalls, 0);
}

TEST_F(ClipTest, RecordingErrorGivesNoClip) {
    session->recording.end = {-11800, false};
    session->recording.endsAfter = 2.0;
    auto task = startClip();
    rt.advance(3.0);
    ASSERT_TRUE(task.isFinished());
    EXPECT_FALSE(*task.peek());
    EXPECT_TRUE(log.contains("clip recording failed: error -11800"));
    EXPECT_FALSE(fs::exists(clip));
    EXPECT_FALSE(rawFilesLeft());
    EXPECT_EQ(converter->exports, 0);
}

TEST_F(ClipTest, TheLogNamesAnErrorOnlyForARecordingThatEndedOnOne) {
    struct Case {
        const char* name;
        platform::RecordingEnd end;
        bool kept;
        const char* logged;
    };
    const Case cases[] = {
        {"cut at its length", {-11810, true}, true, "clip recording ended: its full length recorded"},
        {"stopped", {0, true}, true, "clip recording ended: stopped"},
        {"complete despite an error", {-11819, true}, true, "clip recording ended: complete despite error -11819"},
        {"failed", {-11800, false}, false, "clip recording failed: error -11800"},
    };
    for (const auto& c : cases) {
        platform::ScopedLogCapture caught;
        session->recording.end = c.end;
        session->recording.endsAfter = 2.0;
        auto task = startClip();
        rt.advance(3.0);
        ASSERT_TRUE(task.isFinished()) << c.name;
        EXPECT_EQ(*task.peek(), c.kept) << c.name;
        std::vector<std::string> ends;
        for (const auto& line : caught.messages())
            if (line.rfind("clip recording", 0) == 0) ends.push_back(line);
        EXPECT_EQ(ends, std::vector<std::string>{c.logged}) << c.name;
    }
}

TEST_F(ClipTest, NoAnswerFromTheRecorderStopsAtPlusTwoAndGivesUpAtPlusTen) {
    session->recording.neverEnds = true;
    const double t0 = now();
    auto task = startClip(true);
    rt.runUntilIdle();
    EXPECT_TRUE(session->audioInputAdded);
    rt.advance(6.9);
    EXPECT_EQ(session->stopRecordingCalls, 0);
    rt.advance(0.2);
    EXPECT_EQ(session->stopRecordingCalls, 1);
    rt.advance(7.8);
    EXPECT_FALSE(task.isFinished());
    rt.advance(0.2);
    ASSERT_TRUE(task.isFinished());
    EXPECT_FALSE(*task.peek());
    EXPECT_NEAR(now() - t0, 15.1, 1e-6);
    EXPECT_FALSE(session->audioInputAdded);
    EXPECT_EQ(session->preset(), SessionPreset::photo);
    EXPECT_FALSE(camera.isClipActive());
    EXPECT_FALSE(rawFilesLeft());
}

TEST_F(ClipTest, AnEarlierClipsTimersAndLateCallbacksLeaveTheNextClipAlone) {
    // Clip 1 records 0-5 s; its fallback stop is due at 7 s and its give-up at 15 s.
    auto first = startClip();
    rt.advance(6.0);
    ASSERT_TRUE(first.isFinished());
    EXPECT_TRUE(*first.peek());
    auto second = startClip();  // 6-11 s, across clip 1's fallback stop
    rt.advance(5.5);
    ASSERT_TRUE(second.isFinished());
    EXPECT_TRUE(*second.peek());
    auto third = startClip();  // 11.5-16.5 s, across clip 1's give-up and clip 2's fallback stop
    rt.runUntilIdle();
    // Clip 1's recording reports its end once more, late.
    session->handlersGiven.front().finished({0, true});
    rt.runUntilIdle();
    EXPECT_TRUE(camera.isClipActive());
    rt.advance(5.5);
    ASSERT_TRUE(third.isFinished());
    EXPECT_TRUE(*third.peek());
    EXPECT_EQ(session->stopRecordingCalls, 0);
    EXPECT_EQ(started, 3);
}

TEST_F(ClipTest, CancelledWhileRecordingStopsItAndKeepsNothing) {
    auto task = startClip();
    rt.advance(1.0);
    task.cancel();
    rt.advance(0.5);
    ASSERT_TRUE(task.isFinished());
    EXPECT_FALSE(*task.peek());
    EXPECT_EQ(session->stopRecordingCalls, 1);
    EXPECT_EQ(converter->exports, 0);
    EXPECT_FALSE(fs::exists(clip));
    EXPECT_FALSE(rawFilesLeft());
}

TEST_F(ClipTest, SecondClipWhileOneRunsIsRefused) {
    auto first = startClip();
    rt.runUntilIdle();
    auto second = startClip();
    rt.runUntilIdle();
    ASSERT_TRUE(second.isFinished());
    EXPECT_FALSE(*second.peek());
    EXPECT_TRUE(log.contains("clip not started: busy 1, movie ready 1"));
    rt.advance(6.0);
    EXPECT_TRUE(*first.peek());
    EXPECT_EQ(session->recordingsStarted, 1);
}

TEST_F(ClipTest, RefusedWithoutAccessOrMovieOutput) {
    devices->video = platform::CaptureAuthorization::denied;
    auto task = startClip();
    rt.runUntilIdle();
    EXPECT_FALSE(*task.peek());
    EXPECT_EQ(session->inputsMade, 0);
    EXPECT_FALSE(rawFilesLeft());

    devices->video = platform::CaptureAuthorization::authorized;
    session->offersMovieOutput = false;
    task = startClip();
    rt.runUntilIdle();
    EXPECT_FALSE(*task.peek());
    EXPECT_TRUE(log.contains("clip not started: busy 0, movie ready 0"));
}

TEST_F(ClipTest, MicrophoneNotAllowedRecordsSilently) {
    devices->audio = platform::CaptureAuthorization::denied;
    auto task = startClip(true);
    rt.advance(6.0);
    EXPECT_TRUE(*task.peek());
    EXPECT_FALSE(session->audioWasAdded);
}

TEST_F(ClipTest, BurstDuringAClipKeepsTheSessionRunning) {
    session->defaultPhoto = {testsupport::solidJpeg(200), 0, 0.05, false};
    auto clipTask = startClip();
    rt.advance(1.0);
    auto burst = platform::spawn([this]() -> Async<std::vector<platform::Data>> {
        co_return co_await camera.capturePhotos(1, nullptr, nullptr);
    });
    rt.advance(3.0);  // the burst ended; its idle stop finds the clip
    ASSERT_TRUE(burst.isFinished());
    EXPECT_EQ(session->stopCalls, 0);
    rt.advance(1.4);  // the clip ended at 5 s
    EXPECT_TRUE(*clipTask.peek());
    EXPECT_EQ(session->stopCalls, 0);
    rt.advance(1.2);
    EXPECT_EQ(session->stopCalls, 1);
    EXPECT_EQ(session->startCalls, 1);
}

TEST_F(ClipTest, AStartRemovesTheRawMoviesAKilledRunLeftAndNothingElse) {
    auto task = startClip();
    rt.advance(6.0);
    ASSERT_TRUE(task.isFinished());
    const std::string written = session->recordingFile->filename().string();
    ASSERT_FALSE(rawFilesLeft());

    // What a killed run leaves, beside what the program never writes there.
    const std::string upper = platform::UUID::random().uuidString();
    std::string lower = upper;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::ofstream(temp / "theirs.mov") << "theirs";
    enum class Entry { file, link, folder };
    struct Case {
        const char* name;
        std::string file;
        Entry entry;
        bool removed;
    };
    const auto another = [] { return "clip-" + platform::UUID::random().uuidString() + ".mov"; };
    const Case cases[] = {
        {"the raw movie of a clip, as the recorder names it", written, Entry::file, true},
        {"a raw movie of the same form", "clip-" + upper + ".mov", Entry::file, true},
        {"the id in lower case", "clip-" + lower + ".mov", Entry::file, false},
        {"another name", "clip-notes.mov", Entry::file, false},
        {"the one-copy lock", "instance.lock", Entry::file, false},
        {"a link of a raw movie's form", another(), Entry::link, false},
        {"a folder of a raw movie's form", another(), Entry::folder, false},
    };
    for (const auto& c : cases) {
        const fs::path path = rawFolder / c.file;
        switch (c.entry) {
            case Entry::file: std::ofstream(path) << "raw"; break;
            case Entry::link: fs::create_symlink(temp / "theirs.mov", path); break;
            case Entry::folder: fs::create_directory(path); break;
        }
    }
    EXPECT_EQ(V4L2CameraCapture::removeLeftoverRawClips(rawFolder), 2);
    for (const auto& c : cases) {
        std::error_code error;
        EXPECT_EQ(fs::exists(fs::symlink_status(rawFolder / c.file, error)), !c.removed) << c.name;
    }
    EXPECT_TRUE(fs::exists(temp / "theirs.mov"));
}

// ---- the size cap's ladder, on a scripted converter

class ClipFileTest : public testsupport::VirtualTimeTest {
protected:
    testsupport::TempDir temp;
    fs::path raw = temp / "raw.mov";
    fs::path clip = temp / "clip.mp4";
    testsupport::FakeMovieConverter converter;
    platform::ScopedLogCapture log;

    void SetUp() override { std::ofstream(raw) << std::string(5000, 'r'); }
    bool rewrite() {
        return runTask([this]() -> Async<bool> { co_return co_await ClipFile::rewrite(raw, clip, converter); })
            .value_or(false);
    }
};

TEST_F(ClipFileTest, TheLadder) {
    using Answer = testsupport::FakeMovieConverter::Answer;
    struct Case {
        const char* name;
        Answer copy;
        std::vector<Answer> encodes;
        bool kept;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"copy of exactly 2 MiB", {true, 2'097'152}, {}, true, {"clip rewrite: 2097152 bytes (raw 5000)"}},
        {"copy one byte over: step 0",
         {true, 2'097'153},
         {{true, 900'000}},
         true,
         {"clip rewrite: 2097153 bytes (raw 5000)", "clip encode 0: 900000 bytes"}},
        {"copy fails, step 0 too large, step 1 fits",
         {false},
         {{true, 3'000'000}, {true, 1'000'000}},
         true,
         {"clip rewrite failed (raw 5000 bytes)", "clip encode 0: 3000000 bytes", "clip encode 1: 1000000 bytes"}},
        {"nothing fits",
         {true, 4'000'000},
         {{false}, {true, 2'500'000}},
         false,
         {"clip rewrite: 4000000 bytes (raw 5000)", "clip encode 0 failed", "clip encode 1: 2500000 bytes",
          "clip dropped: every encode over 2097152 bytes or failed"}},
    };
    for (const auto& c : cases) {
        log.sink().clear();
        std::ofstream(clip) << "an older file";
        converter.exportAnswer = c.copy;
        converter.encodeAnswers = {c.encodes.begin(), c.encodes.end()};
        converter.encodes.clear();
        EXPECT_EQ(rewrite(), c.kept) << c.name;
        EXPECT_EQ(fs::exists(clip), c.kept) << c.name;
        EXPECT_EQ(log.messages("capture"), c.lines) << c.name;
        EXPECT_EQ(fs::file_size(raw), 5000u) << c.name;
    }
    ASSERT_EQ(converter.encodes.size(), 2u);
    EXPECT_EQ(converter.encodes[0].width, 640);
    EXPECT_EQ(converter.encodes[0].videoBitRate, 1'500'000);
    EXPECT_EQ(converter.encodes[1].height, 270);
    EXPECT_EQ(converter.encodes[1].videoBitRate, 800'000);
}

TEST_F(ClipFileTest, AnEncodeThatHangsIsStoppedAtItsTimeLimit) {
    converter.exportAnswer = {true, 3'000'000};
    converter.encodeAnswers = {{true, 0, true}, {true, 700'000}};
    const double t0 = platform::clockSeconds(platform::ClockKind::uptime);
    EXPECT_TRUE(rewrite());
    EXPECT_TRUE(converter.stoppedSeen);
    EXPECT_GE(platform::clockSeconds(platform::ClockKind::uptime) - t0, ClipFile::encodeTimeLimit);
    EXPECT_EQ(log.messages("capture"),
              (std::vector<std::string>{"clip rewrite: 3000000 bytes (raw 5000)", "clip encode gave up after 60 s",
                                        "clip encode 0 failed", "clip encode 1: 700000 bytes"}));
}

TEST_F(ClipFileTest, UnreadableRawSizeIsLoggedAsMinusOne) {
    fs::remove(raw);
    converter.exportAnswer = {true, 100};
    EXPECT_TRUE(rewrite());
    EXPECT_EQ(log.messages("capture"), std::vector<std::string>{"clip rewrite: 100 bytes (raw -1)"});
}

}  // namespace
