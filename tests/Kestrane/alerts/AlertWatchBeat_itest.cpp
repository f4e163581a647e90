// The check-in watch's beats in a live runtime against the loopback web service, seen from below: every open of
// the loader and every rename that replaces the settings file, with the thread that made it. The start's beat
// and the heartbeats after it leave both to other threads: libcurl is loaded by the transfer thread, the
// settings file is written by a worker.
#include "Kestrane/alerts/AlertWatch.h"

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/CurlLibrary.h"
#include "tests/support/FakeWebService.h"
#include "tests/support/LiveLoop.h"
#include "tests/support/ScopedUserFolders.h"

namespace {

/// One call seen below the program: the thread's id and what it opened or renamed to.
struct Seen {
    pid_t thread;
    std::string what;
};

std::atomic<bool> recording{false};
std::mutex seenLock;
std::vector<Seen>& seen() {
    static auto* calls = new std::vector<Seen>();  // the loader may be called during exit
    return *calls;
}

void note(const char* kind, const char* what) {
    if (!recording || !what) return;
    std::lock_guard lock(seenLock);
    seen().push_back({::gettid(), std::string(kind) + " " + what});
}

}  // namespace

// This program's own definitions come before the C library's: every open of a library, and every rename, passes
// here on its way there.
extern "C" void* dlopen(const char* file, int mode) noexcept {
    using Real = void* (*)(const char*, int);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "dlopen"));
    if (!(mode & RTLD_NOLOAD)) note("open", file);
    return real(file, mode);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    using Real = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "rename"));
    note("rename", to);
    return real(from, to);
}

namespace vestagon {
namespace {

using testsupport::FakeWebService;

/// The start's beat and two heartbeats, recorded; the exit status says what the main thread did (0: nothing of
/// either), the standard error lists every call seen.
int beatsOnALiveRuntime() {
    testsupport::ensureCoreApplication();
    platform::LiveRuntime runtime;
    testsupport::ScopedUserFolders folders;
    FakeWebService service;
    if (!service.start()) return 10;
    service.addSession("tok");
    service.addStandardRoutes();
    const auto settings = folders.root() / "defaults.json";
    auto defaults = platform::Defaults::atPath(settings);
    defaults->setBool("watch.seen", true);
    platform::NoticeCenter workspace;
    platform::NoticeCenter app;

    AlertWatch::Parts c;
    c.account = {[] { return true; }, [] { return std::optional<std::string>("tok"); }, [] { return false; }};
    c.serviceURL = platform::URL::parse(service.baseURL());
    c.defaults = defaults;
    c.deviceId = [] { return std::string("d0d0d0d0-0000-4000-8000-000000000001"); };
    c.folder = folders.applicationSupportFolder() / "outbox";
    c.workspace = &workspace;
    c.appCenter = &app;
    c.watchesSystemPower = false;
    c.heartbeatInterval = 0.4;
    c.jitter = [] { return 0.5; };
    auto watch = AlertWatch::make(std::move(c));
    if (platform::curl::library().isLoaded()) return 11;

    const pid_t main = ::gettid();
    recording = true;
    watch->startWatch(true);
    const bool beaten = testsupport::waitUntil([&] { return service.answeredCount("/api/watch/beat") >= 3; }, 20);
    // The heartbeats go on, each under a new number: the file has caught up once it holds the one the watch had
    // when the third was answered.
    const auto third = defaults->integerForKey("watch.seq");
    const bool written = beaten &&
                         testsupport::waitUntil(
                             [&] { return platform::Defaults::atPath(settings)->integerForKey("watch.seq") >= third; },
                             20);
    recording = false;
    if (!beaten) return 12;
    if (!written) return 14;

    int onMain = 0;
    int settingsWrites = 0;
    bool curlLoaded = false;
    std::lock_guard lock(seenLock);
    for (const auto& call : seen()) {
        const bool mine = call.thread == main;
        std::fprintf(stderr, "%s: %s\n", mine ? "main" : "other", call.what.c_str());
        if (call.what.find("libcurl") != std::string::npos) curlLoaded = true;
        if (call.what == "rename " + settings.string()) ++settingsWrites;
        if (mine && (call.what.starts_with("open ") || call.what == "rename " + settings.string())) ++onMain;
    }
    if (onMain > 0) return 1;
    // What the calls were recorded for happened, elsewhere.
    if (!curlLoaded || settingsWrites == 0) return 13;
    return 0;
}

// In a process of its own, so that libcurl is not loaded yet when the first beat comes.
TEST(AlertWatchBeatTest, ABeatLeavesTheLoaderAndTheSettingsFileToOtherThreads) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(beatsOnALiveRuntime()), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vestagon
