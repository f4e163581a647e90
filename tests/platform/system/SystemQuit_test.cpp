// Which quit requests are the system's.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>

#include "platform/foundation/Logger.h"
#include "platform/system/SystemQuit.h"
#include "tests/support/TempDir.h"

namespace platform {
namespace {

constexpr uid_t me = 1000;

SystemQuit::ProcessLookup table() {
    static const std::map<pid_t, SystemQuit::Process> processes{
        {900, {"systemd", me}},   // this user's service manager
        {901, {"systemd", 1001}}, // another user's
        {950, {"bash", me}},
    };
    return [](pid_t pid) -> std::optional<SystemQuit::Process> {
        auto it = processes.find(pid);
        if (it == processes.end()) return std::nullopt;
        return it->second;
    };
}

TEST(SystemQuitTest, SignalSenders) {
    struct Case {
        const char* name;
        TerminationRequest request;
        bool fromSystem;
        const char* logged;  // the sender named in the log line, or none
    };
    const Case cases[] = {
        {"pid 1", {SIGTERM, SI_USER, 1, 0}, true, nullptr},
        {"the user's service manager", {SIGTERM, SI_USER, 900, me}, true, nullptr},
        {"another user's service manager", {SIGTERM, SI_USER, 901, 1001}, false, "other"},
        {"another process", {SIGTERM, SI_USER, 950, me}, false, "other"},
        {"a process that is gone", {SIGTERM, SI_USER, 4242, me}, false, "unknown"},
        {"no sending process", {SIGTERM, SI_KERNEL, 0, 0}, false, "unknown"},
        {"not a quit reason", {SIGINT, SI_USER, 1, 0}, false, nullptr},
        {"hang-up", {SIGHUP, SI_USER, 900, me}, false, nullptr},
    };
    for (const auto& c : cases) {
        ScopedLogCapture log;
        EXPECT_EQ(SystemQuit::fromSystem(c.request, me, table()), c.fromSystem) << c.name;
        if (c.logged)
            EXPECT_TRUE(log.contains(std::string("quit claiming a system reason, sender ") + c.logged)) << c.name;
        else
            EXPECT_TRUE(log.messages("watch").empty()) << c.name;
    }
}

TEST(SystemQuitTest, LogindShutdownCountsOnlyFromTheOwnerOfLogin1) {
    EXPECT_TRUE(SystemQuit::fromSystem(":1.4", ":1.4"));
    ScopedLogCapture log;
    EXPECT_FALSE(SystemQuit::fromSystem(":1.9", ":1.4"));
    EXPECT_TRUE(log.contains("quit claiming a system reason, sender other"));
    EXPECT_FALSE(SystemQuit::fromSystem(":1.9", ""));
    EXPECT_EQ(SystemQuit::shutdownSender("", ":1.4"), SystemQuit::Sender::unknown);
}

TEST(SystemQuitTest, ProcessesAndAuditSessionsAreReadFromProc) {
    testsupport::TempDir proc;
    std::filesystem::create_directories(proc / "77");
    std::ofstream(proc / "77" / "comm") << "systemd\n";
    std::ofstream(proc / "77" / "status") << "Name:\tsystemd\nUid:\t1000\t1000\t1000\t1000\n";
    auto process = SystemQuit::procLookup(proc.path())(77);
    ASSERT_TRUE(process);
    EXPECT_EQ(process->name, "systemd");
    EXPECT_EQ(process->uid, 1000u);
    EXPECT_FALSE(SystemQuit::procLookup(proc.path())(78));

    std::ofstream(proc / "sessionid") << "4294967295";
    EXPECT_EQ(auditSessionID(proc / "sessionid"), std::nullopt);
    std::ofstream(proc / "sessionid2") << "12";
    EXPECT_EQ(auditSessionID(proc / "sessionid2"), 12);
    EXPECT_EQ(auditSessionID(proc / "missing"), std::nullopt);
    EXPECT_TRUE(SystemQuit::procLookup()(getpid()));
}

}  // namespace
}  // namespace platform
