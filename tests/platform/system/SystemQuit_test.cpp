// Which quit requests are the system's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <map>

#include "platform/foundation/Logger.h"
#include "platform/system/SystemQuit.h"
#include "tests/support/TempDir.h"

namespace platform {
namespace {

constexpr uid_t me = 1000;
const std::string manager = "/usr/lib/systemd/systemd";

SystemQuit::ProcessTable table() {
    static const std::map<pid_t, SystemQuit::Process> processes{
        {900, {manager, me}},    // this user's service manager
        {901, {manager, 1001}},  // another user's
        {950, {"/usr/bin/bash", me}},
        {951, {"/home/someone/bin/systemd", me}},  // a program named like the service manager
        {952, {"/usr/bin/python3.11", me}},        // a script that called itself "systemd"
        {953, {"", me}},
    };
    SystemQuit::ProcessTable t;
    t.find = [](pid_t pid) -> std::optional<SystemQuit::Process> {
        auto it = processes.find(pid);
        if (it == processes.end()) return std::nullopt;
        return it->second;
    };
    t.serviceManagers = {manager};
    return t;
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
        {"the manager's file, but sent as another user", {SIGTERM, SI_USER, 900, 1001}, false, "other"},
        {"another process", {SIGTERM, SI_USER, 950, me}, false, "other"},
        {"a program of another file named systemd", {SIGTERM, SI_USER, 951, me}, false, "other"},
        {"a script that renamed itself", {SIGTERM, SI_USER, 952, me}, false, "other"},
        {"a process whose file can't be read", {SIGTERM, SI_USER, 953, me}, false, "other"},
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

TEST(SystemQuitTest, ProcessesAndTheServiceManagersFilesAreReadFromProc) {
    testsupport::TempDir proc;
    auto process = [&](pid_t pid, const std::string& exe, uid_t uid, const std::string& name) {
        auto dir = proc / std::to_string(pid);
        std::filesystem::create_directories(dir);
        std::filesystem::create_symlink(exe, dir / "exe");
        std::ofstream(dir / "comm") << name << "\n";
        std::ofstream(dir / "status") << "Name:\t" << name << "\nUid:\t" << uid << "\t" << uid << "\t" << uid << "\t"
                                      << uid << "\n";
    };
    const uid_t self = getuid();
    process(1, "/sbin/init-of-this-machine", 0, "init");
    process(77, "/opt/manager/bin/user-manager", self, "user-manager");
    process(78, "/opt/manager/bin/not-the-manager", self, "systemd");
    process(79, "/opt/manager/bin/user-manager", self + 1, "user-manager");
    std::filesystem::create_directories(proc / "80");  // a kernel thread: no file

    testsupport::ScopedEnv managerPid("MANAGERPID", "77");
    testsupport::TempDir installed;
    std::ofstream(installed / "systemd") << "";
    std::filesystem::create_symlink(installed / "systemd", installed / "link");
    auto table = SystemQuit::procLookup(proc.path(), {installed / "link", installed / "missing"});
    auto found = table.find(78);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->exe, "/opt/manager/bin/not-the-manager");
    EXPECT_EQ(found->uid, self);
    EXPECT_FALSE(table.find(80));
    EXPECT_FALSE(table.find(81));
    EXPECT_EQ(table.serviceManagers,
              (std::vector<std::string>{"/sbin/init-of-this-machine", "/opt/manager/bin/user-manager",
                                        std::filesystem::canonical(installed / "systemd").string()}));
    auto sender = [&](pid_t pid, uid_t uid) {
        return SystemQuit::signalSender({SIGTERM, SI_USER, pid, uid}, self, table);
    };
    EXPECT_EQ(sender(77, self), SystemQuit::Sender::loginWindow);
    EXPECT_EQ(sender(78, self), SystemQuit::Sender::other) << "named systemd, but runs another file";
    EXPECT_EQ(sender(79, self + 1), SystemQuit::Sender::other);

    // A MANAGERPID of another user's process names no manager.
    testsupport::ScopedEnv otherManager("MANAGERPID", "79");
    EXPECT_EQ(SystemQuit::procLookup(proc.path(), {}).serviceManagers,
              (std::vector<std::string>{"/sbin/init-of-this-machine"}));

    // The real /proc: this process is found with its own file.
    auto me = SystemQuit::procLookup().find(getpid());
    ASSERT_TRUE(me);
    EXPECT_EQ(me->exe, std::filesystem::canonical("/proc/self/exe").string());
}

TEST(SystemQuitTest, AuditSessionsAreReadFromProc) {
    testsupport::TempDir proc;
    std::ofstream(proc / "sessionid") << "4294967295";
    EXPECT_EQ(auditSessionID(proc / "sessionid"), std::nullopt);
    std::ofstream(proc / "sessionid2") << "12";
    EXPECT_EQ(auditSessionID(proc / "sessionid2"), 12);
    EXPECT_EQ(auditSessionID(proc / "missing"), std::nullopt);
}

}  // namespace
}  // namespace platform
