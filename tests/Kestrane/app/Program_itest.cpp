// The program itself, started as a user would start it, on private buses: it starts and stops cleanly,
// runs once per user, keeps the owner's secrets when it cannot tell a fresh install, says when the guard is
// on but blind, keeps links off its command line, and stays on time under a flood of links.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Defaults.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/ISO8601.h"
#include "platform/security/Keychain.h"
#include "platform/security/SecretServiceKeychain.h"
#include "tests/support/ChildEnd.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/ProgramWaits.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using testsupport::programStep;
using testsupport::secondCopyAsleep;

// One session bus (GDBus and QtDBus keep one connection per process) and one system bus with logind's
// mock for the whole program.
testsupport::PrivateBus* session = nullptr;
testsupport::PrivateBus* systemBus = nullptr;

class BusEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        session = new testsupport::PrivateBus();
        systemBus = new testsupport::PrivateBus(testsupport::PrivateBus::Kind::system);
        systemBus->startMockTemplate("logind");
        ASSERT_TRUE(systemBus->waitForName("org.freedesktop.login1", programStep));
    }
    void TearDown() override {
        delete systemBus;
        delete session;
        systemBus = session = nullptr;
    }
};
const auto* const registered = ::testing::AddGlobalTestEnvironment(new BusEnvironment);

bool waitFor(const std::function<bool()>& done, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The user's folders of one run: HOME, data, settings and runtime folders under one temporary folder.
struct UserFolders {
    testsupport::TempDir home;
    fs::path data() const { return home / "data"; }
    fs::path config() const { return home / "config"; }
    fs::path runtime() const { return home / "runtime"; }
    fs::path state() const { return data() / "Vestagon" / "state.json"; }
};

/// The program, started with `folders` and the private buses; ended by its id (SIGKILL) and reaped on every
/// path. Its standard error goes to a file.
class Program {
public:
    explicit Program(const UserFolders& folders, std::vector<std::pair<std::string, std::string>> env = {},
                     std::vector<std::string> arguments = {}) {
        fs::create_directories(folders.runtime());
        log_ = folders.home / ("program-" + std::to_string(++count_) + ".log");
        arguments.insert(arguments.begin(), "Vestagon");
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, STDERR_FILENO);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            setenv("HOME", folders.home.path().c_str(), 1);
            setenv("XDG_DATA_HOME", folders.data().c_str(), 1);
            setenv("XDG_CONFIG_HOME", folders.config().c_str(), 1);
            setenv("XDG_RUNTIME_DIR", folders.runtime().c_str(), 1);
            setenv("XDG_SESSION_ID", "c1", 1);
            for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
            execv(VESTAGON_PROGRAM, argv.data());
            _exit(127);
        }
    }
    ~Program() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    std::string said() { return fileText(log_); }
    pid_t pid() const { return pid_; }
    bool waitToSay(const std::string& text, double seconds = programStep) {
        return waitFor([&] { return said().find(text) != std::string::npos || !running(); }, seconds) &&
               said().find(text) != std::string::npos;
    }
    bool running() { return !end(0); }
    /// How it ended, once it ended on its own within `seconds`; none while it runs.
    std::optional<testsupport::ChildEnd> end(double seconds) {
        if (!end_ && pid_ > 0) {
            end_ = testsupport::childEnd(pid_, seconds);
            if (end_) pid_ = -1;
        }
        return end_;
    }
    /// The exit status once it ended on its own within `seconds`; none otherwise.
    std::optional<int> exitStatus(double seconds) {
        auto ended = end(seconds);
        if (!ended) return std::nullopt;
        return ended->code();
    }
    /// Asks it to stop (SIGTERM) and answers its exit status.
    std::optional<int> terminate(double seconds = programStep) {
        if (pid_ > 0) kill(pid_, SIGTERM);
        return exitStatus(seconds);
    }

private:
    pid_t pid_ = -1;
    std::optional<testsupport::ChildEnd> end_;
    fs::path log_;
    static inline int count_ = 0;
};

/// A call on the logind mock, through dbus-send on the private system bus.
bool logind(const std::string& path, const std::string& interface, const std::string& method,
            const std::vector<std::string>& args = {}) {
    std::string command = "dbus-send --bus='" + systemBus->address() +
                          "' --print-reply --dest=org.freedesktop.login1 " + path + " " + interface + "." + method;
    for (const auto& arg : args) command += " " + arg;
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

nlohmann::json eventsOf(const fs::path& state) {
    auto json = nlohmann::json::parse(fileText(state), nullptr, false);
    if (!json.is_object() || !json.contains("events") || !json["events"].is_array()) return nlohmann::json::array();
    return json["events"];
}

std::size_t eventsIn(const fs::path& state) { return eventsOf(state).size(); }

TEST(ProgramTest, StartsAndStopsCleanlyOnSigterm) {
    UserFolders folders;
    Program program(folders);
    ASSERT_TRUE(program.waitToSay("started")) << program.said();
    EXPECT_EQ(program.terminate(), 0) << program.said();
    // The brand typeface is registered by the program itself.
    EXPECT_NE(program.said().find("faces of the brand typeface"), std::string::npos) << program.said();
}

/// Logind's mock gets the session "c1" of this user, once per test program.
void addSession() {
    static bool added = false;
    if (added) return;
    ASSERT_TRUE(
        logind("/org/freedesktop/login1", "org.freedesktop.DBus.Mock", "AddSession",
               {"string:c1", "string:seat0", "uint32:" + std::to_string(getuid()), "string:tester", "boolean:true"}));
    added = true;
}

/// A state.json with the guard on.
void guardOn(const UserFolders& folders) {
    fs::create_directories(folders.data() / "Vestagon");
    ASSERT_TRUE(platform::writeFileAtomically(
        folders.state(),
        std::string_view(R"({"armedAt":"2026-01-05T08:00:00Z","events":[],"armedBy":{"by":"owner"}})")));
}

/// Logind's Unlock of the session, each sent once and when the program takes it for a new unlock: the program
/// drops one that comes while the burst of the unlock before still runs, or within 1.5 s of it (the same unlock
/// told twice). The first may go once the program says "logind: watching": the signals it takes from then on
/// wait for its launch.
class SessionUnlocks {
public:
    SessionUnlocks(const UserFolders& folders, Program& program) : folders_(folders), program_(program) {}

    /// One unlock, and state.json holds it.
    void unlock() {
        const auto before = eventsIn(folders_.state());
        if (before > 0) {
            ASSERT_TRUE(waitFor([&] { return !burstRuns() || !program_.running(); }, programStep))
                << "the burst of the unlock before runs on\n"
                << program_.said();
            std::this_thread::sleep_until(lastSeen_ + std::chrono::milliseconds(1500));
        }
        ASSERT_TRUE(logind("/org/freedesktop/login1/session/c1", "org.freedesktop.login1.Session", "Unlock"));
        ASSERT_TRUE(waitFor([&] { return eventsIn(folders_.state()) > before || !program_.running(); }, programStep))
            << program_.said();
        lastSeen_ = std::chrono::steady_clock::now();
        EXPECT_EQ(eventsIn(folders_.state()), before + 1) << program_.said();
    }

private:
    /// state.json marks the photo of an unlock as still to come.
    bool burstRuns() const {
        auto events = eventsOf(folders_.state());
        return std::any_of(events.begin(), events.end(),
                           [](const auto& e) { return e.is_object() && e.value("photoPending", false); });
    }

    const UserFolders& folders_;
    Program& program_;
    std::chrono::steady_clock::time_point lastSeen_;
};

TEST(ProgramTest, ASecondCopyExitsWhileTheFirstKeepsEveryUnlock) {
    addSession();
    UserFolders folders;
    guardOn(folders);
    Program first(folders);
    ASSERT_TRUE(first.waitToSay("logind: watching")) << first.said();
    SessionUnlocks unlocks(folders, first);
    ASSERT_NO_FATAL_FAILURE(unlocks.unlock());

    Program second(folders);
    auto end = second.end(programStep);
    ASSERT_TRUE(end) << "the second copy still runs\n" << second.said();
    EXPECT_EQ(end->code(), 0) << second.said();
    EXPECT_NE(second.said().find("Vestagon is already running"), std::string::npos) << second.said();
    EXPECT_LT(end->asleep(), secondCopyAsleep) << end->figures() << "\n" << second.said();

    ASSERT_NO_FATAL_FAILURE(unlocks.unlock());
    EXPECT_TRUE(first.running());
}

TEST(ProgramTest, ALinkOnTheCommandLineLeavesItAtOnceAndASecondCopyStillHandsItsOwnOver) {
    UserFolders folders;
    const std::string secret = "SECRET-3b9d27";
    Program program(folders, {}, {"vestagon://signed-in?t=" + secret + "&s=x"});
    ASSERT_TRUE(program.waitToSay("launch: finished")) << program.said();
    // What every local account can read of the running program.
    const std::string cmdline = fileText("/proc/" + std::to_string(program.pid()) + "/cmdline");
    EXPECT_EQ(cmdline.find(secret), std::string::npos);
    EXPECT_EQ(cmdline.find("signed-in"), std::string::npos);
    EXPECT_EQ(cmdline.rfind("Vestagon", 0), 0u) << "the program's name stays";

    Program second(folders, {}, {"vestagon://signed-in?t=" + secret + "&s=y"});
    auto end = second.end(programStep);
    ASSERT_TRUE(end) << "the second copy still runs\n" << second.said();
    EXPECT_EQ(end->code(), 0) << second.said();
    EXPECT_NE(second.said().find("handed over"), std::string::npos) << second.said();
    EXPECT_LT(end->asleep(), secondCopyAsleep) << end->figures() << "\n" << second.said();
    EXPECT_TRUE(program.waitToSay("app: 1 links handed over")) << program.said();
    EXPECT_TRUE(program.running());
}

TEST(ProgramTest, TheLaunchRunsEveryStepOfTheServicesThisBuildHas) {
    UserFolders folders;
    Program program(folders);
    ASSERT_TRUE(program.waitToSay("launch: finished")) << program.said();
    // Every step the launch knows is in this build: none is named as missing, whatever its name.
    EXPECT_EQ(program.said().find("launch: no "), std::string::npos) << program.said();
    // And the steps ran: the widget publisher wrote the widget's status for the host to read.
    const auto suite = folders.config() / "Vestagon" / (std::string(platform::Defaults::appGroupSuiteName) + ".json");
    EXPECT_TRUE(waitFor([&] { return fileText(suite).find("widget.status") != std::string::npos; }, programStep))
        << fileText(suite);
    EXPECT_EQ(program.terminate(), 0) << program.said();
}

TEST(ProgramTest, AnUnlockDuringABusCallFullOfLinksIsRecordedAtItsOwnTime) {
    addSession();
    UserFolders folders;
    guardOn(folders);
    Program program(folders);
    ASSERT_TRUE(program.waitToSay("logind: watching")) << program.said();

    // 50,000 links in one Open call from another client of the session bus, not waited for.
    const std::string call =
        "/usr/bin/python3 -c \"import dbus, sys\n"
        "bus = dbus.bus.BusConnection(sys.argv[1])\n"
        "app = bus.get_object('com.quorix.vestagon', '/com/quorix/vestagon')\n"
        "app.Open(['vestagon://open'] * 50000, {}, dbus_interface='org.freedesktop.Application', timeout=600)\" '" +
        session->address() + "' >/dev/null 2>&1 &";
    ASSERT_EQ(std::system(call.c_str()), 0);
    // The same link 50,000 times is handed on once.
    ASSERT_TRUE(program.waitToSay("app: 1 links handed over")) << program.said();

    const auto unlockedAt = platform::Date::now();
    SessionUnlocks unlocks(folders, program);
    ASSERT_NO_FATAL_FAILURE(unlocks.unlock());
    auto state = nlohmann::json::parse(fileText(folders.state()), nullptr, false);
    ASSERT_TRUE(state.is_object() && state["events"].is_array() && !state["events"].empty()) << program.said();
    auto recorded = platform::parseISO8601(state["events"][0].value("date", ""));
    ASSERT_TRUE(recorded) << state.dump();
    EXPECT_LT(recorded->since(unlockedAt), 10.0) << "the unlock waited for the links";
    EXPECT_TRUE(program.running());
}

TEST(ProgramTest, TheGuardedWindowOfAnUnlockMakesTheProgramActive) {
    addSession();
    UserFolders folders;
    guardOn(folders);
    Program program(folders);
    ASSERT_TRUE(program.waitToSay("logind: watching")) << program.said();
    SessionUnlocks unlocks(folders, program);
    ASSERT_NO_FATAL_FAILURE(unlocks.unlock());
    // The capture ends without a camera; the guarded window opens and takes the focus.
    EXPECT_TRUE(program.waitToSay("app: active")) << program.said();
}

TEST(ProgramTest, TheGuardOnWithoutLogindSaysItIsBlind) {
    UserFolders folders;
    fs::create_directories(folders.data() / "Vestagon");
    ASSERT_TRUE(platform::writeFileAtomically(
        folders.state(),
        std::string_view(R"({"armedAt":"2026-01-05T08:00:00Z","events":[],"armedBy":{"by":"owner"}})")));
    Program program(folders, {{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (folders.home / "no-bus").string()}});
    ASSERT_TRUE(program.waitToSay("the guard is on but can't see unlocks: no system bus")) << program.said();
}

// Files that would crash, stall or fill memory at every start if they were read as they are: each start
// reaches the end of its launch and stops cleanly, the second as well as the first. One test per file, so that
// each has the whole time of a test for its four starts and stops.
struct HostileFile {
    const char* id;
    const char* name;
    void (*plant)(const UserFolders&);
    void (*after)(const UserFolders&);  // what the first start left

    friend void PrintTo(const HostileFile& file, std::ostream* out) { *out << file.name; }
};

const HostileFile hostileFiles[] = {
    {"DeepSettings", "a settings value nested 50,000 deep",
     [](const UserFolders& f) {
         std::string deep;
         for (int i = 0; i < 50'000; ++i) deep += R"({"a":)";
         deep += "1" + std::string(50'000, '}');
         fs::create_directories(f.config() / "Vestagon");
         ASSERT_TRUE(platform::writeFileAtomically(f.config() / "Vestagon" / "com.quorix.vestagon.json",
                                                   R"({"onboarded": true, "nested": )" + deep + "}"));
     },
     [](const UserFolders& f) {
         bool keptAside = false;
         for (const auto& entry : fs::directory_iterator(f.config() / "Vestagon"))
             keptAside = keptAside || entry.path().filename().string().find(".unreadable-") != std::string::npos;
         EXPECT_TRUE(keptAside) << "the settings file was not kept aside";
     }},
    {"LongCrashReport", "a crash report of 300,000 frames",
     [](const UserFolders& f) {
         std::string report = "vestagon-crash 1\ntime 1767603600.250\nsignal 11\npc 0x1000\nframes\n";
         for (int i = 0; i < 300'000; ++i) report += "0x1000\n";
         report += "maps\nend\n";
         fs::create_directories(f.data() / "Vestagon" / "crashes");
         ASSERT_TRUE(platform::writeFileAtomically(f.data() / "Vestagon" / "crashes" / "boot-1", report));
     },
     [](const UserFolders& f) {
         EXPECT_FALSE(fs::exists(f.data() / "Vestagon" / "crashes" / "boot-1")) << "the report is read again";
     }},
    {"StateAPipe", "state.json a pipe",
     [](const UserFolders& f) {
         fs::create_directories(f.data() / "Vestagon");
         ASSERT_EQ(::mkfifo(f.state().c_str(), 0600), 0);
     },
     [](const UserFolders& f) { EXPECT_FALSE(fs::is_fifo(fs::symlink_status(f.state()))); }},
    {"StateALinkToDevZero", "state.json a link to /dev/zero",
     [](const UserFolders& f) {
         fs::create_directories(f.data() / "Vestagon");
         fs::create_symlink("/dev/zero", f.state());
     },
     [](const UserFolders& f) { EXPECT_FALSE(fs::is_symlink(f.state())); }},
};

class ProgramHostileFileTest : public ::testing::TestWithParam<HostileFile> {};

TEST_P(ProgramHostileFileTest, StopsNoStartTheFirstOrTheNext) {
    const HostileFile& file = GetParam();
    UserFolders folders;
    ASSERT_NO_FATAL_FAILURE(file.plant(folders));
    for (int start = 1; start <= 2; ++start) {
        Program program(folders);
        ASSERT_TRUE(program.waitToSay("launch: finished")) << "start " << start << "\n" << program.said();
        EXPECT_EQ(program.terminate(), 0) << "start " << start << "\n" << program.said();
        if (start == 1) file.after(folders);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ProgramHostileFileTest, ::testing::ValuesIn(hostileFiles),
                         [](const ::testing::TestParamInfo<HostileFile>& test) { return std::string(test.param.id); });

// The owner's PIN, answer and question in a real Secret Service, and what a first start does to them.
class ProgramKeychainTest : public ::testing::Test {
protected:
    testsupport::PrivateKeyring keyring{*session};
    platform::SecretServiceKeychain keychain;

    static platform::KeychainDictionary item(const std::string& service, const std::string& account) {
        return {{std::string(platform::kSecClass), std::string(platform::kSecClassGenericPassword)},
                {std::string(platform::kSecAttrService), service},
                {std::string(platform::kSecAttrAccount), account},
                {std::string(platform::kSecUseDataProtectionKeychain), true},
                {std::string(platform::kSecAttrAccessGroup), std::string("K7R2M9Q4XV.com.quorix.vestagon")}};
    }
    void putOwnerItems() {
        for (const auto& [service, account] : owner) {
            auto attributes = item(service, account);
            attributes[std::string(platform::kSecValueData)] = platform::dataFrom("secret");
            ASSERT_EQ(keychain.add(attributes), platform::errSecSuccess);
        }
    }
    int ownerItemsLeft() {
        int left = 0;
        for (const auto& [service, account] : owner)
            left += keychain.copyMatching(item(service, account)).status == platform::errSecSuccess ? 1 : 0;
        return left;
    }

    const std::vector<std::pair<std::string, std::string>> owner{
        {"guard.pin", "owner"}, {"guard.answer", "owner"}, {"guard.answer", "question"}};
};

TEST_F(ProgramKeychainTest, AFirstStartKeepsTheSecretsUnlessItCanTellTheInstallIsFresh) {
    struct Case {
        const char* name;
        std::function<void(const UserFolders&)> setUp;
        int itemsLeft;
    };
    const Case cases[] = {
        {"a settings file that is not JSON",
         [](const UserFolders& f) {
             fs::create_directories(f.config() / "Vestagon");
             ASSERT_TRUE(platform::writeFileAtomically(f.config() / "Vestagon" / "com.quorix.vestagon.json",
                                                       std::string_view("{\"install.marker\": tr")));
         },
         3},
        {"a settings folder that cannot be used",
         [](const UserFolders& f) {
             fs::create_directories(f.config());
             ASSERT_TRUE(platform::writeFileAtomically(f.config() / "Vestagon", std::string_view("x")));
         },
         3},
        {"an earlier install's state.json, settings gone",
         [](const UserFolders& f) {
             fs::create_directories(f.data() / "Vestagon");
             ASSERT_TRUE(platform::writeFileAtomically(f.state(), std::string_view(R"({"events":[]})")));
         },
         3},
        {"a fresh install", [](const UserFolders&) {}, 0},
    };
    for (const auto& c : cases) {
        UserFolders folders;
        putOwnerItems();
        c.setUp(folders);
        {
            Program program(folders);
            ASSERT_TRUE(program.waitToSay("started")) << c.name;
            EXPECT_EQ(program.terminate(), 0) << c.name << "\n" << program.said();
        }
        EXPECT_EQ(ownerItemsLeft(), c.itemsLeft) << c.name;
        for (const auto& [service, account] : owner) (void)keychain.deleteItems(item(service, account));
    }
}

}  // namespace
