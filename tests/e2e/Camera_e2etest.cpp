// The photo road with a camera: the program meets the camera stand-in (a preloaded library that plays the
// kernel's part for one V4L2 node) and is driven from outside as in the other scenarios. An intruder's unlock
// is photographed: the photo on disk, its name in state.json, the first photo in the pending-photo check-in,
// the photos in the e-mail alert, the clip, and the sealed photo and clip in the web vault, opened with the
// vault's independent opener. A wrong PIN in the guarded window takes its photo; a camera that fails leaves
// the unlock kept with its photo problem; the try-it step of the set-up shows the stand-in's photo.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Kestrane/vault/RecipientKeys.h"
#include "platform/foundation/Files.h"
#include "platform/media/JpegImage.h"
#include "platform/media/MovieProbe.h"
#include "tests/Kestrane/vault/NodeOpener.h"
#include "tests/e2e/AlertForm.h"
#include "tests/e2e/CameraDesktop.h"
#include "tests/e2e/GuardedProgram.h"
#include "tests/support/CameraStandIn.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/FakeWebServiceVaultRoutes.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using platform::Data;
using testsupport::CameraStandIn;
using testsupport::GuardedProgram;
using testsupport::PrivateDesktop;
using testsupport::waitFor;

// The alert waits 30 s once the guarded window is shown, and at most 8 s more for the capture's extras.
constexpr double alertLimit = 30.0 + 8.0 + 30.0;

Data bytesOf(const fs::path& file) {
    auto read = platform::readFile(file);
    return read.ok() ? *read.data : Data();
}

Data bytesOf(const std::string& text) { return Data(text.begin(), text.end()); }

/// The mean difference of two pictures' grey thumbnails (0 the same, 255 black against white); infinity
/// when either is no picture or their shapes differ.
double difference(const Data& a, const Data& b) {
    auto x = platform::jpegGreyThumbnail(a, 32);
    auto y = platform::jpegGreyThumbnail(b, 32);
    if (!x || !y || x->width != y->width || x->height != y->height || x->pixels.empty())
        return std::numeric_limits<double>::infinity();
    double sum = 0;
    for (std::size_t i = 0; i < x->pixels.size(); ++i) sum += std::abs(int(x->pixels[i]) - int(y->pixels[i]));
    return sum / static_cast<double>(x->pixels.size());
}

/// The picture is `original`, shrunk or encoded again at most: closer to it than to any other frame the
/// camera served.
::testing::AssertionResult showsTheSame(const Data& picture, const Data& original) {
    const double own = difference(picture, original);
    if (!(own < 6)) return ::testing::AssertionFailure() << "differs from the photo by " << own;
    auto frames = CameraStandIn::brightFrames();
    auto dark = CameraStandIn::darkFrames();
    frames.insert(frames.end(), dark.begin(), dark.end());
    for (const auto& frame : frames)
        if (frame != original && difference(picture, frame) < own)
            return ::testing::AssertionFailure() << "looks more like another frame than the photo";
    return ::testing::AssertionSuccess();
}

bool isBrightFrame(const Data& photo) {
    for (const auto& frame : CameraStandIn::brightFrames())
        if (frame == photo) return true;
    return false;
}

unsigned modeOf(const fs::path& file) {
    struct stat s {};
    return ::stat(file.c_str(), &s) == 0 ? (s.st_mode & 07777) : 0;
}

/// The desktop, the camera stand-in and the program that meets it; skips when one of them can't be had.

/// Whether the process has any of FFmpeg's libraries mapped (/proc/<pid>/maps).
bool mapsFFmpeg(pid_t pid) {
    static const char* const libraries[] = {"/libavcodec.so",    "/libavformat.so", "/libavutil.so",  "/libswscale.so",
                                            "/libswresample.so", "/libavfilter.so", "/libavdevice.so"};
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);)
        for (const char* library : libraries)
            if (line.find(library) != std::string::npos) return true;
    return false;
}

/// The clip writers the process `pid` runs now, by their process ids.
std::vector<pid_t> clipWriters(pid_t pid) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process that ends meanwhile fails the read, which the stream reports by throwing.
        std::string stat;
        try {
            std::ifstream in(entry.path() / "stat");
            stat.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } catch (const std::ios_base::failure&) {
            continue;
        }
        const auto open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        // The kernel keeps a command's first 15 characters; the parent's id follows the state.
        const std::string command = stat.substr(open + 1, close - open - 1);
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        if (rest >> state >> parent && parent == pid && std::string("vestagon-clip-writer").starts_with(command))
            found.push_back(std::stoi(name));
    }
    return found;
}

/// The process's written private memory in KiB (smaps_rollup) and the number of shared objects it maps.
std::pair<long, std::size_t> footprint(pid_t pid) {
    long dirty = 0;
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(rollup, line);)
        if (line.starts_with("Private_Dirty:")) dirty = std::strtol(line.c_str() + 14, nullptr, 10);
    std::set<std::string> objects;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);)
        if (auto at = line.find(".so"); at != std::string::npos && line.find('/') != std::string::npos)
            objects.insert(line.substr(line.find('/')));
    return {dirty, objects.size()};
}

std::string footprintText(std::pair<long, std::size_t> f) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f MB written, %zu objects", static_cast<double>(f.first) / 1024.0, f.second);
    return text;
}

TEST(CameraTest, TheIntrudersUnlockIsPhotographedAndItsPhotoAndClipReachTheCheckInTheAlertAndTheVault) {
    e2e::CameraDesktop d;
    if (auto why = d.missing()) GTEST_SKIP() << *why;
    auto& desktop = d.desktop;
    auto& program = d.program;
    auto& service = desktop.service();
    // The owner's choices, kept in the settings before the program starts: the first photo goes with the
    // check-in, and the web vault's set-up was started (the browser's part and the link back follow below).
    ASSERT_TRUE(platform::writeFileAtomically(desktop.configFolder() / "com.quorix.vestagon.json",
                                              std::string_view(R"({"watch.photo": true, "vault.setupStarted": true})"))
                    .ok());
    ASSERT_TRUE(program.startGuarded()) << program.failure();

    // The browser finishes the set-up on the service's page and sends the owner back with the vault-ready
    // link: the program fetches the vault's keys and from then on saves to the vault.
    ASSERT_TRUE(program.finishVaultSetup()) << program.failure();
    auto vault = testsupport::vaultServiceOf(service);
    ASSERT_TRUE(vault);

    // At rest the program maps no FFmpeg library: they are loaded when the first clip is made.
    EXPECT_FALSE(mapsFFmpeg(program.pid())) << "FFmpeg is mapped before any clip was made";
    const auto atRest = footprint(program.pid());

    ASSERT_TRUE(desktop.lock());
    const auto unlocked = Clock::now();
    ASSERT_TRUE(desktop.unlock());

    // The first photo is on disk, readable by the owner alone, and it is a frame the camera served as is.
    std::optional<Clock::time_point> photoAt;
    fs::path photo;
    ASSERT_TRUE(waitFor(
        [&] {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(d.photos(), error))
                if (entry.path().filename().string().ends_with("-0.jpg")) photo = entry.path();
            if (!photo.empty()) photoAt = Clock::now();
            return photoAt.has_value();
        },
        20))
        << program.log() << "\n--- the camera:\n"
        << d.camera.log();
    ASSERT_TRUE(service.waitForRequests("/api/watch/pending", 1, std::chrono::seconds(10))) << program.log();
    const std::string eventId = e2e::jsonBody(service.requests("/api/watch/pending").front()).value("eventId", "");
    EXPECT_EQ(photo.filename().string(), e2e::upper(eventId) + "-0.jpg");
    EXPECT_EQ(modeOf(photo), 0600u);
    const Data taken = bytesOf(photo);
    EXPECT_TRUE(isBrightFrame(taken)) << "the photo is not a frame the camera served";

    // state.json names it.
    ASSERT_TRUE(program.waitForState(
        [&](const platform::Json& s) {
            auto unlock = e2e::unlockIn(s, eventId);
            return unlock.is_object() && !unlock.value("photoFiles", platform::Json::array()).empty();
        },
        10))
        << program.state().value_or(nullptr).dump();
    EXPECT_EQ(e2e::unlockIn(*program.state(), eventId)["photoFiles"][0], photo.filename().string());

    // The pending-photo check-in carries the first photo, shrunk for the watch.
    ASSERT_TRUE(service.waitForRequests("/api/watch/pending-photo", 1, std::chrono::seconds(30))) << program.log();
    const auto pendingPhoto = service.requests("/api/watch/pending-photo").front();
    EXPECT_NE(e2e::upper(pendingPhoto.query).find(e2e::upper(eventId)), std::string::npos) << pendingPhoto.query;
    EXPECT_TRUE(showsTheSame(bytesOf(pendingPhoto.body), taken));

    // Recording is on by default: the 5-second clip after the burst, written again as MPEG-4 within its cap,
    // by the clip writer, a process of the program's own: the guard itself never maps FFmpeg.
    bool writerSeen = false, guardMappedFFmpeg = false;
    ASSERT_TRUE(program.waitForState(
        [&](const platform::Json& s) {
            writerSeen = writerSeen || !clipWriters(program.pid()).empty();
            guardMappedFFmpeg = guardMappedFFmpeg || mapsFFmpeg(program.pid());
            return e2e::unlockIn(s, eventId)["videoFile"].is_string();
        },
        40))
        << program.state().value_or(nullptr).dump() << "\n"
        << program.log();
    // The clip follows the burst, so the state.json that names it holds the burst's end too: no photo problem.
    const auto unlock = e2e::unlockIn(*program.state(), eventId);
    EXPECT_EQ(unlock["photoFiles"][0], photo.filename().string()) << unlock.dump();
    EXPECT_FALSE(unlock.contains("reason")) << unlock.dump();
    const fs::path clip = d.photos() / unlock["videoFile"].get<std::string>();
    // The clip is the owner's alone whatever the umask, as the folder it is in.
    EXPECT_EQ(modeOf(d.photos()), 0700u);
    EXPECT_EQ(modeOf(clip), 0600u);
    EXPECT_TRUE(writerSeen) << "no clip writer ran beside the guard";
    EXPECT_FALSE(guardMappedFFmpeg) << "the guard loaded FFmpeg for the clip";
    const auto withClip = footprint(program.pid());
    auto movie = platform::probeMovie(clip);
    ASSERT_TRUE(movie) << clip;
    EXPECT_TRUE(movie->hasVideo);
    EXPECT_EQ(movie->videoCodec, "h264");
    EXPECT_TRUE(movie->decodedCleanly);
    EXPECT_NEAR(movie->durationSeconds, 5.0, 1.5);
    EXPECT_LE(fs::file_size(clip), 2'097'152u);
    std::cout << "[ note     ] clip: " << movie->width << "x" << movie->height << ", " << movie->durationSeconds
              << " s, " << fs::file_size(clip) << " bytes, " << movie->framesDecoded << " frames, mode " << std::oct
              << modeOf(clip) << std::dec << "\n";

    // The e-mail alert carries the photo.
    ASSERT_TRUE(service.waitForRequests("/api/alert", 1, std::chrono::seconds(static_cast<int>(alertLimit))))
        << program.log();
    auto form = e2e::alertForm(service.requests("/api/alert").front(), desktop.home(), true);
    ASSERT_TRUE(form.is_object());
    EXPECT_TRUE(form["defects"].empty()) << form.dump();
    EXPECT_NE(form["fields"].value("reason", std::string()), "camera_failed") << form.dump();
    ASSERT_FALSE(form["files"].empty()) << form.dump();
    for (const auto& file : form["files"]) {
        EXPECT_EQ(file.value("type", std::string()), "image/jpeg") << file.dump();
        EXPECT_TRUE(showsTheSame(bytesOf(fs::path(file.value("saved", std::string()))), taken)) << file.dump();
    }

    // The vault receives the sealed photo and clip; its independent opener opens both. The vault holds an upload
    // once the service has taken it, a moment after the request arrived.
    ASSERT_TRUE(waitFor([&] { return vault->stored().size() >= 2; }, 60))
        << program.log() << "\nstate.json: " << program.state().value_or(nullptr).dump();
    const auto uploaded = service.requests("/api/vault/upload").front();
    auto node = vaulttest::findNode();
    if (!node) {
        ADD_FAILURE() << "node is not installed: the vault's independent opener cannot run";
    } else {
        const auto keys = desktop.home() / "vault-keys.json";
        ASSERT_TRUE(platform::writeFileAtomically(keys, std::string_view(vault->privateKeysJSON())).ok());
        int photos = 0, clips = 0;
        for (const auto& stored : vault->stored()) {
            EXPECT_EQ(e2e::upper(stored.eventId), e2e::upper(eventId));
            const auto blob = desktop.home() / "vault-item.blob";
            ASSERT_TRUE(platform::writeFileAtomically(blob, stored.blob).ok());
            auto outcome = vaulttest::runNode(*node,
                                              {vaulttest::openerScript().string(), blob.string(), keys.string()});
            ASSERT_EQ(outcome.status, 0) << outcome.out;
            auto opened = platform::Json::parse(outcome.out, nullptr, false);
            ASSERT_TRUE(opened.is_object() && !opened["opened"].empty()) << outcome.out;
            const auto& first = opened["opened"][0];
            ASSERT_TRUE(first.value("ok", false)) << first.dump();
            auto meta = platform::Json::parse(first.value("meta", std::string()), nullptr, false);
            auto content = vestagon::VaultCrypto::base64URLDecode(first.value("photo", std::string()));
            ASSERT_TRUE(content) << first.dump();
            if (meta.value("mime", std::string()) == "video/mp4") {
                ++clips;
                EXPECT_EQ(*content, bytesOf(clip)) << "the vault's clip is not the clip kept";
            } else {
                ++photos;
                EXPECT_EQ(meta.value("kind", std::string()), "unlock") << meta.dump();
                EXPECT_TRUE(showsTheSame(*content, taken));
            }
        }
        EXPECT_EQ(photos, 1);
        EXPECT_EQ(clips, 1);
    }

    // The clip writers have ended, and the next unlock's clip starts one again.
    EXPECT_TRUE(waitFor([&] { return clipWriters(program.pid()).empty(); }, 10)) << "a clip writer is left running";
    const auto afterClip = footprint(program.pid());
    std::cout << "figure: the guard before its first clip " << footprintText(atRest) << "; the clip made "
              << footprintText(withClip) << "; after the alert and the vault upload " << footprintText(afterClip)
              << "\n";
    const std::string second = d.unlockAnew();
    ASSERT_FALSE(second.empty()) << program.log();
    EXPECT_TRUE(program.waitForState(
        [&](const platform::Json& s) { return e2e::unlockIn(s, second)["videoFile"].is_string(); }, 40))
        << "no second clip\n"
        << program.state().value_or(nullptr).dump() << "\n"
        << program.log();
    EXPECT_FALSE(mapsFFmpeg(program.pid())) << "the guard loaded FFmpeg for the second clip";
    std::cout << "figure: the guard after a second clip " << footprintText(footprint(program.pid())) << "\n";

    // The figures of the photo road, in this one run.
    const double toPhoto = std::chrono::duration<double>(*photoAt - unlocked).count();
    const double toPendingPhoto = e2e::secondsSince(unlocked, pendingPhoto);
    const double toVault = e2e::secondsSince(unlocked, uploaded);
    RecordProperty("unlock_to_photo_on_disk_ms", static_cast<int>(toPhoto * 1000));
    RecordProperty("unlock_to_pending_photo_ms", static_cast<int>(toPendingPhoto * 1000));
    RecordProperty("unlock_to_vault_upload_ms", static_cast<int>(toVault * 1000));
    std::cout << "figure: unlock -> first photo on disk " << toPhoto * 1000 << " ms (own waits: 0.3 s warm-up)\n"
              << "figure: unlock -> pending-photo check-in received " << toPendingPhoto * 1000 << " ms\n"
              << "figure: unlock -> vault upload received " << toVault
              << " s (own wait: the 30 s alert wait, the upload follows the report)\n";
}

TEST(CameraTest, AWrongPINInTheGuardedWindowTakesItsPhoto) {
    e2e::CameraDesktop d;
    if (auto why = d.missing()) GTEST_SKIP() << *why;
    auto& program = d.program;
    ASSERT_TRUE(program.startGuarded()) << program.failure();

    const std::string eventId = d.unlockAnew();
    ASSERT_FALSE(eventId.empty()) << program.log();
    // state.json is written a moment after the change: the unlock is there first, then its photo.
    ASSERT_TRUE(program.waitForState([&](const platform::Json& s) { return !e2e::unlockIn(s, eventId).is_null(); }, 20))
        << program.log();
    ASSERT_TRUE(program.waitForState(
        [&](const platform::Json& s) {
            return !e2e::unlockIn(s, eventId).value("photoFiles", platform::Json::array()).empty();
        },
        20))
        << program.log();

    // A wrong PIN: the program says it took a photo, and the photo joins the unlock as a wrong-PIN photo.
    ASSERT_TRUE(program.press("Owner? Enter Vestagon PIN", 30)) << program.failure();
    ASSERT_TRUE(program.type("Enter your Vestagon PIN", "111111")) << program.failure();
    ASSERT_TRUE(program.waitForState(
        [&](const platform::Json& s) { return e2e::unlockIn(s, eventId).value("wrongPINs", 0) == 1; }, 20))
        << program.state().value_or(nullptr).dump();
    const auto unlock = e2e::unlockIn(*program.state(), eventId);
    std::vector<std::string> wrongPINPhotos;
    for (const auto& p : unlock["vaultPhotos"])
        if (p.value("kind", std::string()) == "wrong-pin") wrongPINPhotos.push_back(p.value("file", std::string()));
    ASSERT_EQ(wrongPINPhotos.size(), 1u) << unlock.dump();
    EXPECT_NE(wrongPINPhotos[0], unlock["photoFiles"][0].get<std::string>()) << unlock.dump();
    const fs::path taken = d.photos() / wrongPINPhotos[0];
    EXPECT_EQ(modeOf(taken), 0600u) << taken;
    EXPECT_TRUE(isBrightFrame(bytesOf(taken))) << taken;

    // The right PIN and answer then confirm the unlock, which keeps its wrong try.
    ASSERT_TRUE(program.proveInQuitCheck()) << program.failure();
    ASSERT_TRUE(program.waitForState(
        [&](const platform::Json& s) { return e2e::unlockIn(s, eventId).value("resolved", false); }, 20))
        << program.state().value_or(nullptr).dump();
}

TEST(CameraTest, ACameraThatFailsLeavesEachUnlockKeptWithItsPhotoProblem) {
    e2e::CameraDesktop d;
    if (auto why = d.missing()) GTEST_SKIP() << *why;
    auto& program = d.program;
    ASSERT_TRUE(program.startGuarded()) << program.failure();

    struct Case {
        const char* name;
        CameraStandIn::Behaviour camera;
        const char* reason;  // "" for none
        const char* cameraSays;
    };
    const Case cases[] = {
        // Dark at first: the first photo turns the screen flash on, and the photo kept is one taken under it.
        {"dark until the flash", {.darkFor = 2.0}, "", "bright"},
        {"gone mid-burst",
         {.fault = CameraStandIn::Fault::lostAfterFrames, .frames = 4},
         "camera_failed",
         "lost after 4 frames"},
        {"frames that are no picture", {.fault = CameraStandIn::Fault::garbage}, "camera_failed", "stream on"},
        {"no camera", {.fault = CameraStandIn::Fault::absent}, "camera_failed", ""},
        {"a camera it may not open", {.fault = CameraStandIn::Fault::denied}, "camera_denied", ""},
    };
    std::vector<std::string> ids;
    for (const auto& c : cases) {
        // What the camera does is read when a stream starts: the unlock before has ended its burst and the clip
        // after it, and then its stream.
        ASSERT_TRUE(program.capturesOver()) << c.name << "\n" << program.failure();
        ASSERT_TRUE(waitFor([&] { return !d.camera.streaming(); }, 10)) << c.name << "\n" << d.camera.log();
        d.camera.set(c.camera);
        const auto logBefore = d.camera.log().size();
        // The windows shown past the window manager while the burst runs: the flash is a white one over the
        // whole screen. The watcher says when it is looking, and is stopped once the burst is over.
        testsupport::ChildProcesses watcher;
        const fs::path seen = d.desktop.home() / "overlays.txt";
        fs::remove(seen);
        const pid_t watching = watcher.spawn(
            {"/bin/sh", "-c",
             "exec /usr/bin/python3 " VESTAGON_SOURCE_DIR "/tests/e2e/x11_desktop.py overlays 120 1>&2"},
            seen);
        ASSERT_TRUE(waitFor([&] { return testsupport::readText(seen).find("watching\n") != std::string::npos; }, 20))
            << c.name << ": " << testsupport::readText(seen);
        const std::string eventId = d.unlockAnew();
        ASSERT_FALSE(eventId.empty()) << c.name << "\n" << program.failure();
        ids.push_back(eventId);
        // The burst's end writes the photo problem (or none) down with the unlock: the first photo, dark before
        // the flash, was written with one of its own.
        EXPECT_TRUE(program.burstsOver()) << c.name << "\n" << program.failure();
        ::kill(watching, SIGTERM);
        (void)watcher.finish(watching, 10);
        EXPECT_TRUE(program.waitForState(
            [&](const platform::Json& s) {
                auto unlock = e2e::unlockIn(s, eventId);
                return unlock.is_object() && !unlock.value("photoPending", false) &&
                       unlock.value("reason", std::string()) == c.reason;
            },
            20))
            << c.name << "\n"
            << program.state().value_or(nullptr).dump() << "\n"
            << d.camera.log();
        const std::string shown = testsupport::readText(seen);
        EXPECT_EQ(shown.find(" 1280x800\n") != std::string::npos, c.camera.darkFor > 0)
            << c.name << ":\n"
            << shown << "\n--- the camera:\n"
            << d.camera.log().substr(logBefore);
        const auto unlock = e2e::unlockIn(program.state().value_or(nullptr), eventId);
        EXPECT_EQ(unlock.value("reason", std::string()), c.reason) << c.name << ": " << unlock.dump();
        const auto files = unlock.value("photoFiles", platform::Json::array());
        if (*c.reason) {
            EXPECT_TRUE(files.empty()) << c.name << ": " << unlock.dump();
        } else {
            ASSERT_FALSE(files.empty()) << c.name << ": " << unlock.dump();
            EXPECT_TRUE(isBrightFrame(bytesOf(d.photos() / files[0].get<std::string>()))) << c.name;
        }
        EXPECT_NE(d.camera.log().find(c.cameraSays, logBefore), std::string::npos) << c.name << "\n" << d.camera.log();
    }
    // Every unlock is still listed: a newer one ended the one before, which keeps what it had.
    const auto state = program.state().value_or(nullptr);
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_TRUE(e2e::unlockIn(state, ids[i]).is_object()) << cases[i].name << ": " << state.dump();
    EXPECT_TRUE(program.running());
}

TEST(CameraTest, TheTryItStepShowsTheCamerasPhoto) {
    e2e::CameraDesktop d;
    if (auto why = d.missing()) GTEST_SKIP() << *why;
    auto& program = d.program;
    ASSERT_TRUE(program.start()) << program.failure();
    ASSERT_TRUE(program.onboardToTryIt()) << program.failure();

    ASSERT_TRUE(program.press("I'm ready")) << program.failure();
    // Armed: it waits for the next unlock, which can be cancelled.
    ASSERT_TRUE(program.find("push button", "Cancel", 10)) << program.failure();
    ASSERT_TRUE(d.desktop.lock());
    ASSERT_TRUE(d.desktop.unlock());
    // The result shows the photo just taken, not the silhouette of "No photo".
    ASSERT_TRUE(program.find("push button", "Keep this on", 30)) << program.failure() << "\n--- the camera:\n"
                                                                 << d.camera.log();
    // The window holds the frame's picture once it is drawn: the brown box the bright frames show, which
    // nothing else on the screen is painted with.
    std::string pixels;
    EXPECT_TRUE(waitFor(
        [&] {
            pixels = d.desktop.run("/usr/bin/python3 " VESTAGON_SOURCE_DIR
                                   "/tests/e2e/x11_desktop.py colour Vestagon 704030 28");
            return std::atoi(pixels.c_str()) > 500;
        },
        10))
        << pixels;
    EXPECT_NE(d.camera.log().find("stream on"), std::string::npos) << d.camera.log();
    // The demo keeps nothing: no unlock record, no photo file.
    EXPECT_TRUE(program.state().value_or(platform::Json::object()).value("events", platform::Json::array()).empty());
    ASSERT_TRUE(program.press("Not now")) << program.failure();
}

}  // namespace
