// The browser over private XDG folders: none set up, one that cannot start, $BROWSER with the address in
// place of its "%s", and the desktop's handler of the scheme. A started browser gets the address whole as
// one argument, and nothing it prints reaches the program's standard error. A mimeapps.list claiming 64 GiB
// is passed over unread.
#include "platform/system/DesktopBrowser.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/foundation/Files.h"
#include "platform/foundation/Logger.h"
#include "tests/platform/system/GioDesktop.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/TempDir.h"

namespace platform {
namespace {

using testsupport::readText;
using testsupport::settleGio;

/// Whether DesktopBrowser::open started a browser, once it said.
std::optional<bool> opened(const std::string& address) {
    return testsupport::answerOf([&](auto started) { DesktopBrowser::open(address, std::move(started)); });
}

/// This process's standard error, sent to a file while it lives.
class CapturedStandardError {
public:
    explicit CapturedStandardError(const std::filesystem::path& file) {
        ::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~CapturedStandardError() {
        ::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    CapturedStandardError(const CapturedStandardError&) = delete;
    CapturedStandardError& operator=(const CapturedStandardError&) = delete;

private:
    int saved_ = -1;
};

TEST(DesktopBrowserTest, OpensOnlyWithABrowserThatStartsAndKeepsItsOutputAndTheAddressOffTheProgramsStandardError) {
    // GIO reads the user's folders once per process: they are set before its first use, the system's left out.
    testsupport::TempDir home;
    testsupport::usePrivateXdgFolders(home.path());
    unsetenv("BROWSER");
    ScopedLogCapture log;  // the program's own lines; only the browser's could reach standard error
    const std::string address = "http://127.0.0.1:8080/vault/setup#one-time-secret;$(touch /tmp/no)'\"";

    // No browser anywhere, then one named that does not exist.
    EXPECT_EQ(opened(address), false);
    setenv("BROWSER", (home / "missing").c_str(), 1);
    EXPECT_EQ(opened(address), false);
    EXPECT_TRUE(log.contains("browser: none could be started"));

    // A browser that talks on its standard error and records what it was given.
    auto recorder = [&](const std::string& name) {
        auto script = home / name;
        std::ofstream(script) << "#!/bin/sh\necho \"$@ has been opened\" >&2\nprintf '%s\\n' \"$#\" \"$@\" > \""
                              << (home / (name + ".txt")).string() << "\"\n";
        ::chmod(script.c_str(), 0700);
        return script;
    };
    const auto errors = home / "stderr.txt";
    {
        CapturedStandardError captured(errors);
        const std::string browsers = (home / "missing").string() + ":" + recorder("variable").string() +
                                     " --new-window %s";
        setenv("BROWSER", browsers.c_str(), 1);
        EXPECT_EQ(opened(address), true);
        EXPECT_TRUE(settleGio([&] { return !readText(home / "variable.txt").empty(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(readText(home / "variable.txt"), "2\n--new-window\n" + address + "\n");
    EXPECT_EQ(readText(errors), "");

    // Without $BROWSER, the desktop's handler of the scheme.
    unsetenv("BROWSER");
    std::ofstream(home / "data/applications/handler.desktop")
        << "[Desktop Entry]\nType=Application\nName=Browser\nExec=" << recorder("handler").string()
        << " %u\nMimeType=x-scheme-handler/http;\n";
    std::ofstream(home / "config/mimeapps.list") << "[Default Applications]\nx-scheme-handler/http=handler.desktop\n";
    {
        CapturedStandardError captured(errors);
        EXPECT_TRUE(settleGio([&] { return opened(address) == true; }));
        EXPECT_TRUE(settleGio([&] { return !readText(home / "handler.txt").empty(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(readText(home / "handler.txt"), "1\n" + address + "\n");
    EXPECT_EQ(readText(errors), "");
    EXPECT_FALSE(log.contains("one-time-secret"));
}

TEST(DesktopBrowserTest, AMimeappsListClaimingGibibytesIsPassedOverUnread) {
    testsupport::TempDir home;
    testsupport::usePrivateXdgFolders(home.path());
    unsetenv("BROWSER");
    const auto list = home / "config/mimeapps.list";
    std::ofstream(list) << "[Default Applications]\n";
    std::filesystem::resize_file(list, std::uintmax_t{64} << 30);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(opened("https://vestagon.app/"), false);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

}  // namespace
}  // namespace platform
