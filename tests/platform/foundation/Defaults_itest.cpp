#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <thread>

#include "platform/foundation/Defaults.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Logger.h"
#include "platform/runtime/VirtualRuntime.h"
#include "tests/support/ScopedUserFolders.h"
#include "tests/support/VirtualTime.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class DefaultsFile : public testsupport::VirtualTimeTest {
protected:
    // Each write replaces the file by a new one: its inode tells whether a set wrote.
    static ino_t inode(const fs::path& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
    }

    testsupport::ScopedUserFolders folders;
    fs::path file = folders.root() / "store.json";

    // Waits (real time, briefly) until `done` holds, running the main actor's posted work meanwhile.
    template <class F>
    bool waitFor(F done) {
        for (int i = 0; i < 500 && !done(); ++i) {
            rt.runUntilIdle();
            if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
};

TEST_F(DefaultsFile, EveryTypeRoundTripsThroughTheFile) {
    const Defaults::Dictionary tricky{{"$data", DefaultsValue("not bytes")}};
    const std::pair<const char*, DefaultsValue> values[] = {
        {"flag", true},
        {"count", std::int64_t{-42}},
        {"big", std::numeric_limits<std::int64_t>::max()},
        {"ratio", 0.25},
        {"whole", 5.0},  // stays a double
        {"far", std::numeric_limits<double>::infinity()},
        {"name", "Mac – Ünïcode ✓"},
        {"bytes", dataFrom(std::string("\0\x01\xff", 3))},
        {"at", Date{789296400.5}},
        {"list", Defaults::Array{1, "two", Date{3}, Defaults::Array{}}},
        {"map", Defaults::Dictionary{{"a", 1}, {"b", dataFrom("x")}, {"c", tricky}}},
        {"lookalike", tricky},
    };
    auto store = Defaults::atPath(file);
    for (const auto& [key, value] : values) EXPECT_TRUE(store->setObject(key, value)) << key;

    auto reread = Defaults::atPath(file);
    for (const auto& [key, value] : values) {
        auto back = reread->objectForKey(key);
        ASSERT_TRUE(back) << key;
        EXPECT_TRUE(*back == value) << key;
    }
    EXPECT_TRUE(reread->objectForKey("whole")->is<double>());
    EXPECT_EQ(reread->dateForKey("at"), Date{789296400.5});
    EXPECT_EQ(reread->dataForKey("bytes")->size(), 3u);
    EXPECT_EQ(reread->dictionaryRepresentation().size(), std::size(values));

    EXPECT_TRUE(reread->removeObjectForKey("flag"));
    EXPECT_FALSE(Defaults::atPath(file)->objectForKey("flag"));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DefaultsFile, ReadersConvertAsThePlatformDid) {
    auto store = Defaults::atPath(file);
    store->setString("yes", "YES");
    store->setString("number", " 12.7abc");
    store->setDouble("huge", 1e300);
    store->setBool("on", true);
    store->setDouble("half", 2.5);
    store->setObject("strings", Defaults::Array{"a", "b"});
    store->setObject("mixed", Defaults::Array{"a", 1});

    EXPECT_FALSE(store->boolForKey("missing"));
    EXPECT_EQ(store->integerForKey("missing"), 0);
    EXPECT_FALSE(store->stringForKey("missing"));
    EXPECT_TRUE(store->boolForKey("yes"));
    EXPECT_TRUE(store->boolForKey("number"));
    EXPECT_EQ(store->integerForKey("number"), 12);
    EXPECT_DOUBLE_EQ(store->doubleForKey("number"), 12.7);
    EXPECT_EQ(store->integerForKey("huge"), std::numeric_limits<std::int64_t>::max());  // held, not undefined
    EXPECT_EQ(store->integerForKey("on"), 1);
    EXPECT_EQ(store->integerForKey("half"), 2);
    EXPECT_EQ(store->stringForKey("half"), "2.5");
    EXPECT_FALSE(store->dataForKey("yes"));
    EXPECT_EQ(store->stringArrayForKey("strings"), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(store->stringArrayForKey("mixed"));
    EXPECT_FALSE(store->objectForKey("on")->is<std::int64_t>());  // a Boolean stays a Boolean
}

TEST_F(DefaultsFile, AnUnreadableFileIsKeptAsideAndReported) {
    const char* contents[] = {"{not json", "[1, 2]", ""};
    for (const char* text : contents) {
        fs::remove_all(folders.root() / "kept");
        fs::create_directories(folders.root() / "kept");
        fs::path path = folders.root() / "kept" / "suite.json";
        ASSERT_TRUE(writeFileAtomically(path, std::string_view(text)));
        ::chmod(path.c_str(), 0644);

        ScopedLogCapture capture;
        auto store = Defaults::atPath(path);
        auto aside = store->keptAsideFile();
        ASSERT_TRUE(aside) << text;
        struct stat st {};
        ASSERT_EQ(::stat(aside->c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "the kept copy is the owner's alone";
        EXPECT_EQ(aside->filename(), "suite.unreadable-20260105-090000.json");
        EXPECT_EQ(stringFrom(*readFile(*aside).data), text);
        ASSERT_TRUE(store->lastProblem());
        EXPECT_NE(store->lastProblem()->find("kept aside"), std::string::npos);
        ASSERT_EQ(capture.records().size(), 1u);
        EXPECT_EQ(capture.records()[0].level, LogLevel::error);
        EXPECT_EQ(capture.records()[0].category, "defaults");

        EXPECT_FALSE(store->objectForKey("anything"));
        EXPECT_TRUE(store->setBool("fresh", true));
        EXPECT_TRUE(Defaults::atPath(path)->boolForKey("fresh"));
        EXPECT_EQ(stringFrom(*readFile(*aside).data), text);  // the kept copy is left alone
    }
}

TEST_F(DefaultsFile, AnotherUnreadableFileInTheSameSecondIsKeptAsideUnderTheNextName) {
    fs::path path = folders.root() / "twice" / "suite.json";
    fs::create_directories(path.parent_path());
    for (const char* name : {"suite.unreadable-20260105-090000.json", "suite.unreadable-20260105-090000-2.json",
                             "suite.unreadable-20260105-090000-3.json"}) {
        ASSERT_TRUE(writeFileAtomically(path, std::string_view("{not json")));
        ScopedLogCapture capture;
        auto aside = Defaults::atPath(path)->keptAsideFile();
        ASSERT_TRUE(aside) << name;
        EXPECT_EQ(aside->filename(), name);
    }
}

// A value nested past the bound, a pipe, a link to an endless device, a huge file: each would crash, hang
// or fill memory at every start if it were read; each is kept aside like any other damage.
TEST_F(DefaultsFile, AHostileFileIsKeptAsideWithoutBeingRead) {
    const std::string deep = std::string(50'000, '[') + std::string(50'000, ']');
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
        const char* problem;
    };
    const Case cases[] = {
        // So deep that the text is refused before it is parsed.
        {"a value nested 50,000 deep",
         [&](const fs::path& p) { (void)writeFileAtomically(p, "{\"v\": " + deep + "}"); }, "is not JSON"},
        {"a dictionary nested one level too deep",
         [](const fs::path& p) {
             (void)writeFileAtomically(p, "{\"v\": " + std::string(65, '[') + std::string(65, ']') + "}");
         },
         "nests deeper than 64 levels"},
        {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "is not a regular file"},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "is not a regular file"},
        {"a file past the size bound",
         [](const fs::path& p) {
             ASSERT_TRUE(writeFileAtomically(p, "{}"));
             ASSERT_EQ(::truncate(p.c_str(), static_cast<off_t>(Defaults::maxFileBytes) + 1), 0);
         },
         "is larger than"},
    };
    for (const auto& c : cases) {
        fs::remove_all(folders.root() / "hostile");
        fs::create_directories(folders.root() / "hostile");
        fs::path path = folders.root() / "hostile" / "suite.json";
        c.plant(path);

        ScopedLogCapture capture;
        auto store = Defaults::atPath(path);
        ASSERT_TRUE(store->keptAsideFile()) << c.name;
        ASSERT_TRUE(store->lastProblem()) << c.name;
        EXPECT_NE(store->lastProblem()->find(c.problem), std::string::npos) << c.name << ": " << *store->lastProblem();
        EXPECT_FALSE(store->readWhole()) << c.name;
        // The fresh file is a plain one again, and reads back.
        EXPECT_TRUE(store->setBool("fresh", true)) << c.name;
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0) << c.name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
        EXPECT_TRUE(Defaults::atPath(path)->boolForKey("fresh")) << c.name;
    }
    struct stat zero {};
    ASSERT_EQ(::stat("/dev/zero", &zero), 0);
    EXPECT_EQ(zero.st_mode & 0777, 0666u) << "keeping the link aside changed the mode of its target";
}

TEST_F(DefaultsFile, AValueNestedPastTheBoundIsRefusedAndTheFileKeptWhole) {
    auto nested = [](int levels) {
        DefaultsValue value(std::int64_t{1});
        for (int i = 0; i < levels; ++i) value = DefaultsValue(Defaults::Array{value});
        return value;
    };
    auto store = Defaults::atPath(file);
    ASSERT_TRUE(store->setObject("deepest", nested(Defaults::maxNesting)));
    ScopedLogCapture capture;
    EXPECT_FALSE(store->setObject("too.deep", nested(Defaults::maxNesting + 1)));
    EXPECT_FALSE(store->objectForKey("too.deep"));
    auto reread = Defaults::atPath(file);
    EXPECT_TRUE(reread->readWhole());
    EXPECT_FALSE(reread->keptAsideFile());
    EXPECT_EQ(reread->objectForKey("deepest"), nested(Defaults::maxNesting));
}

TEST_F(DefaultsFile, ReadingASuiteOnceTakesNoHostileFile) {
    const fs::path suiteFile = configFolder() / "hostile.suite.json";
    fs::create_directories(suiteFile.parent_path());
    std::string nested;
    for (int i = 0; i < 5'000; ++i) nested += "{\"a\":";
    nested += "1" + std::string(5'000, '}');
    ASSERT_TRUE(writeFileAtomically(suiteFile, "{\"status\": " + nested + "}"));
    EXPECT_FALSE(Defaults::readSuite("hostile.suite"));
    fs::remove(suiteFile);
    ASSERT_EQ(::mkfifo(suiteFile.c_str(), 0600), 0);
    EXPECT_FALSE(Defaults::readSuite("hostile.suite"));
    fs::remove(suiteFile);
    fs::create_symlink("/dev/zero", suiteFile);
    EXPECT_FALSE(Defaults::readSuite("hostile.suite"));
    EXPECT_TRUE(fs::is_symlink(suiteFile)) << "a reader that must never write moved it";
}

TEST_F(DefaultsFile, AFileThatCannotBeReadIsNotWrittenOver) {
    ASSERT_TRUE(Defaults::atPath(file)->setInteger("watch.seq", 3));
    ScopedFileFaults faults;
    FileFaults::failReads(file);
    ScopedLogCapture capture;
    auto store = Defaults::atPath(file);
    ASSERT_TRUE(store->keptAsideFile());
    FileFaults::reset();
    EXPECT_EQ(Defaults::atPath(*store->keptAsideFile())->integerForKey("watch.seq"), 3);
}

TEST_F(DefaultsFile, ASuiteSaysWhetherItWasReadWhole) {
    struct Case {
        const char* name;
        std::function<fs::path()> setUp;  // returns the suite's file
        bool whole;
    };
    const fs::path root = folders.root() / "whole";
    const Case cases[] = {
        {"no file yet", [&] { return root / "a" / "suite.json"; }, true},
        {"a file read in full",
         [&] {
             fs::create_directories(root / "b");
             (void)writeFileAtomically(root / "b" / "suite.json", std::string_view(R"({"install.marker": true})"));
             return root / "b" / "suite.json";
         },
         true},
        {"not JSON: kept aside",
         [&] {
             fs::create_directories(root / "c");
             (void)writeFileAtomically(root / "c" / "suite.json", std::string_view("{not json"));
             return root / "c" / "suite.json";
         },
         false},
        {"a value this build cannot read",
         [&] {
             fs::create_directories(root / "d");
             (void)writeFileAtomically(root / "d" / "suite.json", std::string_view(R"({"x": {"$data": 5}})"));
             return root / "d" / "suite.json";
         },
         false},
        {"the folder is a file",
         [&] {
             fs::create_directories(root);
             (void)writeFileAtomically(root / "e", std::string_view("x"));
             return root / "e" / "suite.json";
         },
         false},
    };
    for (const auto& c : cases) {
        ScopedLogCapture capture;
        EXPECT_EQ(Defaults::atPath(c.setUp())->readWhole(), c.whole) << c.name;
    }
}

TEST_F(DefaultsFile, AWriteThatFailsIsReportedAndKeepsTheOldFile) {
    auto store = Defaults::atPath(file);
    ASSERT_TRUE(store->setInteger("watch.seq", 1));
    ScopedFileFaults faults;
    ScopedLogCapture capture;
    FileFaults::failNextWrite();
    EXPECT_FALSE(store->setInteger("watch.seq", 2));
    EXPECT_EQ(store->integerForKey("watch.seq"), 2);  // kept in memory
    EXPECT_TRUE(store->lastProblem());
    EXPECT_EQ(Defaults::atPath(file)->integerForKey("watch.seq"), 1);
    EXPECT_TRUE(capture.contains("not saved"));
}

TEST_F(DefaultsFile, SettingWhatTheFileHoldsWritesNothing) {
    // Each write replaces the file by a new one: its inode tells whether a set wrote.
    auto inode = [&] {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
    };
    auto store = Defaults::atPath(file);
    ASSERT_TRUE(store->setObject("name", "Ada"));
    auto before = inode();
    EXPECT_TRUE(store->setObject("name", "Ada"));
    EXPECT_EQ(inode(), before);

    EXPECT_TRUE(store->setObject("name", 1));  // another type is another value
    EXPECT_NE(inode(), before);

    // After a failed write the memory is ahead of the file: it is written at the next attempt, a second on.
    ScopedFileFaults faults;
    ScopedLogCapture capture;
    FileFaults::failNextWrite();
    EXPECT_FALSE(store->setObject("name", "Grace"));
    before = inode();
    rt.advance(1.0);
    EXPECT_NE(inode(), before);
    EXPECT_EQ(Defaults::atPath(file)->stringForKey("name"), "Grace");
    before = inode();
    EXPECT_TRUE(store->setObject("name", "Grace"));
    EXPECT_EQ(inode(), before);
}

TEST_F(DefaultsFile, AFolderThatStaysUnwritableIsTriedAtAPaceWithOneWarningAndLosesNothing) {
    auto store = Defaults::atPath(file);
    ASSERT_TRUE(store->setInteger("watch.seq", 1));
    ScopedFileFaults faults;
    ScopedLogCapture capture;
    FileFaults::failWrites(file, EROFS);
    // A start's worth of changes while the folder is read-only: none is lost from memory, one line is logged.
    for (int i = 2; i <= 40; ++i) EXPECT_FALSE(store->setInteger("watch.seq", i));
    EXPECT_EQ(store->integerForKey("watch.seq"), 40);
    rt.advance(30.0);  // attempts at 1, 3, 7, 15 and 31 s
    auto failures = [&] {
        int n = 0;
        for (const auto& m : capture.messages())
            if (m.find("not saved") != std::string::npos) ++n;
        return n;
    };
    EXPECT_EQ(failures(), 1);
    EXPECT_EQ(Defaults::atPath(file)->integerForKey("watch.seq"), 1);

    // Writable again: the next attempt saves what memory holds, with no change needed to set it off.
    FileFaults::reset();
    rt.advance(Defaults::retryPaceLimit);
    EXPECT_EQ(Defaults::atPath(file)->integerForKey("watch.seq"), 40);
    EXPECT_TRUE(capture.contains("saved after"));
    EXPECT_EQ(failures(), 1);
}

// Changes asked to be written soon: kept at once, written after their turn in one write with the rest of it (a
// second after the last such write at the soonest), never behind a write made at once, and not lost when the
// runtime ends first or another program writes.
TEST_F(DefaultsFile, ChangesWrittenSoonReachTheFileAfterTheirTurnInOrderAndNoneIsLost) {
    constexpr auto soon = Defaults::Write::soon;
    auto store = Defaults::atPath(file);
    auto onDisk = [&](const char* key) { return Defaults::atPath(file)->objectForKey(key); };
    ASSERT_TRUE(store->setInteger("watch.seq", 1));
    std::vector<ino_t> inodes{inode(file)};
    auto newFiles = [&] {
        if (inode(file) != inodes.back()) inodes.push_back(inode(file));
        return inodes.size() - 1;
    };

    // A turn's changes: none waits for the disk; the next turn writes them all, once.
    for (int i = 2; i <= 5; ++i) EXPECT_TRUE(store->setInteger("watch.seq", i, soon));
    EXPECT_TRUE(store->setBool("watch.asleep", true, soon));
    EXPECT_TRUE(store->removeObjectForKey("watch.outbox", soon));
    EXPECT_EQ(store->integerForKey("watch.seq"), 5);
    EXPECT_EQ(newFiles(), 0u);
    rt.runUntilIdle();
    EXPECT_EQ(newFiles(), 1u);
    EXPECT_TRUE(onDisk("watch.seq") == DefaultsValue(5));
    EXPECT_TRUE(onDisk("watch.asleep") == DefaultsValue(true));

    // A write at once takes what waits with it; the write asked for then finds nothing left.
    EXPECT_TRUE(store->setInteger("watch.seq", 6, soon));
    EXPECT_TRUE(store->setBool("alerts.on", true));
    EXPECT_TRUE(onDisk("watch.seq") == DefaultsValue(6));
    EXPECT_EQ(newFiles(), 2u);
    rt.runUntilIdle();
    EXPECT_EQ(newFiles(), 2u);

    // Another program writes while a change waits, a second after the last write from a worker: both are kept.
    EXPECT_TRUE(store->setInteger("watch.seq", 7, soon));
    ASSERT_TRUE(Defaults::atPath(file)->setString("device.name", "Desk"));
    store->synchronize();
    EXPECT_EQ(store->integerForKey("watch.seq"), 7);
    rt.runUntilIdle();
    EXPECT_FALSE(onDisk("watch.seq") == DefaultsValue(7)) << "within a second of the last write from a worker";
    rt.advance(Defaults::soonSpacing);
    EXPECT_TRUE(onDisk("watch.seq") == DefaultsValue(7));
    EXPECT_TRUE(onDisk("device.name") == DefaultsValue("Desk"));

    // A failed write is tried again at the pace of any other.
    {
        ScopedFileFaults faults;
        ScopedLogCapture capture;
        FileFaults::failNextWrite();
        EXPECT_TRUE(store->setInteger("watch.seq", 8, soon));
        rt.advance(Defaults::soonSpacing);
        EXPECT_TRUE(onDisk("watch.seq") == DefaultsValue(7));
        EXPECT_TRUE(capture.contains("not saved"));
        rt.advance(1.0);
        EXPECT_TRUE(onDisk("watch.seq") == DefaultsValue(8));
    }

    // The runtime ends before the turn that would write: its end writes. After it, a change is written at once.
    {
        platform::VirtualRuntime ending;
        EXPECT_TRUE(store->setInteger("watch.seq", 9, soon));
    }
    EXPECT_TRUE(onDisk("watch.seq") == DefaultsValue(9));
    // And the store's last owner letting it go before its turn writes too (the folder watcher's thread may hold
    // it a moment longer).
    EXPECT_TRUE(store->setInteger("watch.seq", 10, soon));
    store.reset();
    EXPECT_TRUE(waitFor([&] { return onDisk("watch.seq") == DefaultsValue(10); }));
}

TEST_F(DefaultsFile, ObserversHearChangesOnTheMainActor) {
    auto store = Defaults::atPath(file);
    std::vector<std::optional<DefaultsValue>> heard;
    auto watching = store->observe("alerts.on", [&](const auto& v) { heard.push_back(v); });
    std::vector<std::optional<DefaultsValue>> published;
    auto publishing = store->publisher("alerts.on").sink([&](const auto& v) { published.push_back(v); });

    store->setBool("alerts.on", true);  // on the main actor: at once
    store->setBool("other", true);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(*heard[0] == DefaultsValue(true));

    std::thread([&] { store->removeObjectForKey("alerts.on"); }).join();  // elsewhere: one turn later
    EXPECT_EQ(heard.size(), 1u);
    rt.runUntilIdle();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_FALSE(heard[1]);

    ASSERT_EQ(published.size(), 3u);  // the current value first
    EXPECT_FALSE(published[0]);
    watching.cancel();
    store->setBool("alerts.on", false);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(published.size(), 4u);
}

TEST_F(DefaultsFile, AWriteByAnotherProcessIsSeenAndObserversAreTold) {
    auto& store = Defaults::standard();
    ASSERT_EQ(store.filePath(), folders.configFolder() / "com.quorix.vestagon.json");
    store.setInteger("watch.seq", 1);
    store.setString("device.name", "Desk");
    std::vector<std::optional<DefaultsValue>> heard;
    auto watching = store.observe("watch.seq", [&](const auto& v) { heard.push_back(v); });
    int otherKeyCalls = 0;
    auto other = store.observe("device.name", [&](const auto&) { ++otherKeyCalls; });

    // A second program with its own store over the same file: this test program started again, running only
    // the writer below. It is a new process, not a fork: a fork would copy a lock the file watcher's thread
    // may hold at that moment, and the child would wait on it for ever.
    ASSERT_EQ(::setenv("VESTAGON_DEFAULTS_OTHER", store.filePath().c_str(), 1), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl("/proc/self/exe", "other", "--gtest_filter=DefaultsFileOtherProgram.DISABLED_WritesTheSequence",
                "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::unsetenv("VESTAGON_DEFAULTS_OTHER");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    ASSERT_TRUE(waitFor([&] { return !heard.empty(); }));
    ASSERT_TRUE(heard[0]);
    EXPECT_TRUE(*heard[0] == DefaultsValue(7));
    EXPECT_EQ(store.integerForKey("watch.seq"), 7);
    EXPECT_EQ(otherKeyCalls, 0);  // its value did not change

    // A later write here keeps the other program's change.
    store.setBool("alerts.on", true);
    EXPECT_EQ(Defaults::atPath(store.filePath())->integerForKey("watch.seq"), 7);
}

// The other program of AWriteByAnotherProcessIsSeenAndObserversAreTold; run only by it.
TEST(DefaultsFileOtherProgram, DISABLED_WritesTheSequence) {
    const char* path = std::getenv("VESTAGON_DEFAULTS_OTHER");
    ASSERT_NE(path, nullptr);
    auto theirs = Defaults::atPath(path);
    ASSERT_EQ(theirs->integerForKey("watch.seq"), 1);
    ASSERT_TRUE(theirs->setInteger("watch.seq", 7));
}

TEST_F(DefaultsFile, SuitesLiveInTheConfigFolder) {
    auto group = Defaults::suite(Defaults::appGroupSuiteName);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->filePath(), folders.configFolder() / "K7R2M9Q4XV.com.quorix.vestagon.json");
    EXPECT_EQ(Defaults::suite(Defaults::appGroupSuiteName), group);
    for (const char* bad : {"", "com.quorix.vestagon", "../escape", "a/b", ".hidden"})
        EXPECT_FALSE(Defaults::suite(bad)) << bad;

    group->setBool("widget.video", true);
    Defaults::resetForTesting();
    EXPECT_TRUE(Defaults::suite(Defaults::appGroupSuiteName)->boolForKey("widget.video"));
    struct stat st {};
    ASSERT_EQ(::stat(folders.configFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
