// The mail program found through GIO over private XDG folders: without one nothing opens; with one whose
// Exec is a recorder, the mailto link arrives whole as one argument; a FIFO planted as mimeapps.list holds
// up neither the question nor the launch.
#include "platform/system/MailHandler.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include "platform/foundation/Files.h"
#include "tests/platform/system/GioDesktop.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/TempDir.h"

namespace platform {
namespace {

using testsupport::readText;
using testsupport::settleGio;

/// Whether MailHandler::open started the mail program, once it said.
std::optional<bool> opened(const std::string& url) {
    return testsupport::answerOf([&](auto started) { MailHandler::open(url, std::move(started)); });
}

TEST(MailHandlerTest, WithoutAMailProgramNothingOpensAndWithOneTheLinkArrivesWhole) {
    // GIO reads the user's folders once per process: they are set before its first use, the system's left out.
    testsupport::TempDir home;
    testsupport::usePrivateXdgFolders(home.path());
    const std::string url = "mailto:support@vestagon.app?subject=a%20b&body=x%0D%0Ay;$(touch%20/tmp/no)'\"";

    EXPECT_FALSE(MailHandler::isAvailable());
    EXPECT_EQ(opened(url), false);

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
    ASSERT_TRUE(settleGio([] { return MailHandler::isAvailable(); }));
    EXPECT_EQ(opened(url), true);
    ASSERT_TRUE(settleGio([&] { return !readText(record).empty(); }));
    EXPECT_EQ(readText(record), "1\n" + url + "\n");
}

TEST(MailHandlerTest, AFIFOPlantedAsMimeappsListIsAnsweredAtOnce) {
    testsupport::TempDir home;
    testsupport::usePrivateXdgFolders(home.path());
    ASSERT_EQ(::mkfifo((home / "config/mimeapps.list").c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(MailHandler::isAvailable());
    EXPECT_EQ(opened("mailto:support@vestagon.app"), false);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

}  // namespace
}  // namespace platform
