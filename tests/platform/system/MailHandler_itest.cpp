// The mail program found through GIO over private XDG folders: without one nothing opens; with one whose
// Exec is a recorder, the mailto link arrives whole as one argument.
#include "platform/system/MailHandler.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/foundation/Files.h"
#include "tests/support/TempDir.h"

namespace platform {
namespace {

std::string readText(const std::filesystem::path& path) {
    auto r = readFile(path);
    return r.ok() ? stringFrom(*r.data) : std::string();
}

/// Runs GLib's default context (where GIO hears of changed desktop files) until `done` or 5 s pass.
bool settle(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

TEST(MailHandlerTest, WithoutAMailProgramNothingOpensAndWithOneTheLinkArrivesWhole) {
    // GIO reads the user's folders once per process: they are set before its first use, the system's left out.
    testsupport::TempDir home;
    for (const char* folder : {"data/applications", "config", "system-data", "system-config"})
        std::filesystem::create_directories(home / folder);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_DIRS", (home / "system-data").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (home / "system-config").c_str(), 1);
    const std::string url = "mailto:support@vestagon.app?subject=a%20b&body=x%0D%0Ay;$(touch%20/tmp/no)'\"";

    EXPECT_FALSE(MailHandler::isAvailable());
    EXPECT_FALSE(MailHandler::open(url));

    auto record = home / "recorded.txt";
    auto recorder = home / "recorder";
    {
        std::ofstream out(recorder);
        out << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << record.string() << "\"\n";
    }
    ::chmod(recorder.c_str(), 0700);
    {
        std::ofstream out(home / "data/applications/recorder.desktop");
        out << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder.string()
            << " %u\nMimeType=x-scheme-handler/mailto;\n";
    }
    {
        std::ofstream out(home / "config/mimeapps.list");
        out << "[Default Applications]\nx-scheme-handler/mailto=recorder.desktop\n";
    }
    ASSERT_TRUE(settle([] { return MailHandler::isAvailable(); }));
    EXPECT_TRUE(MailHandler::open(url));
    ASSERT_TRUE(settle([&] { return !readText(record).empty(); }));
    EXPECT_EQ(readText(record), "1\n" + url + "\n");
}

}  // namespace
}  // namespace platform
