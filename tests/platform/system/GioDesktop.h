#pragma once
// The GIO integration tests' desktop: private XDG folders, GLib's default main context turned, where GIO
// hears of changed desktop files, and an opener's answer waited for.
#include <gio/gio.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "tests/support/LiveLoop.h"

namespace testsupport {

/// Points the user's and the system's XDG folders into `home` (data/applications, config, system-data,
/// system-config). GIO reads them once per process: call it before GIO's first use.
inline void usePrivateXdgFolders(const std::filesystem::path& home) {
    for (const char* folder : {"data/applications", "config", "system-data", "system-config"})
        std::filesystem::create_directories(home / folder);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_DIRS", (home / "system-data").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (home / "system-config").c_str(), 1);
}

/// Runs GLib's default context until `done` or 5 s pass; whether `done` holds.
inline bool settleGio(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

/// The answer an opener hands its callback, waited for on the live loop (at most 10 s); none when none came.
inline std::optional<bool> answerOf(const std::function<void(std::function<void(bool)>)>& open) {
    ensureLiveRuntime();
    auto answer = std::make_shared<std::optional<bool>>();
    open([answer](bool started) { *answer = started; });
    waitUntil([&] { return answer->has_value(); }, 10);
    return *answer;
}

}  // namespace testsupport
