// Crash safety of the saved files. A child process saves state.json, a defaults suite, the watch list, the
// check-in outbox (as the watch keeps it: its suite and a body file in the outbox folder) and a transfer
// journal entry, round after round, and is killed with SIGKILL at a random moment. After each kill every
// file reads whole and holds one round's content (the last one written or an earlier one, never a mix),
// and the next start's tidy-up leaves no temporary file behind.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "Kestrane/alerts/AlertWatchOutbox.h"
#include "Kestrane/core/PhotoVault.h"
#include "Kestrane/extras/WatchList.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/Files.h"
#include "platform/net/TransferJournal.h"
#include "tests/support/FakeBookmarks.h"
#include "tests/support/ScopedUserFolders.h"
#include "tests/support/VirtualTime.h"

namespace fs = std::filesystem;
using platform::Data;
using platform::Date;
using platform::UUID;

namespace {

constexpr int kills = 300;

// Everything one round writes is made from its number, so that a file read back names its round and can
// be compared with what that round wrote in full.
UUID idOf(std::int64_t round, std::int64_t part) {
    UUID::Bytes bytes{};
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(round >> (8 * i));
    for (int i = 0; i < 8; ++i) bytes[8 + i] = static_cast<std::uint8_t>(part >> (8 * i));
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return UUID(bytes);
}

// Sizes vary from round to round, so that a kill can land while any part of a file is on its way.
Data blobOf(std::int64_t round) {
    Data blob(500 + static_cast<std::size_t>(round % 7) * 2500);
    for (std::size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<std::uint8_t>(round * 31 + i);
    return blob;
}

vestagon::SavedState stateOf(std::int64_t round) {
    vestagon::SavedState state;
    state.armedAt = Date::fromSince2001(static_cast<double>(round));
    for (std::int64_t i = 0; i < 1 + round % 5; ++i) {
        vestagon::UnlockEvent event(idOf(round, i), Date::fromSince2001(static_cast<double>(round)));
        for (std::int64_t n = 0; n < 3 + round % 40; ++n)
            event.photoFiles.push_back(event.id.uuidString() + "-" + std::to_string(n) + ".jpg");
        state.events.push_back(std::move(event));
    }
    return state;
}

platform::DefaultsValue recordOf(std::int64_t round) {
    return platform::DefaultsValue(platform::DefaultsValue::Dictionary{
        {"round", platform::DefaultsValue(round)}, {"blob", platform::DefaultsValue(blobOf(round))}});
}

vestagon::AlertWatchOutbox outboxOf(std::int64_t round) {
    vestagon::AlertWatchOutbox outbox;
    for (std::int64_t i = 0; i < 1 + round % 6; ++i) {
        vestagon::AlertWatchOp op;
        op.id = idOf(round, 100 + i);
        op.route = vestagon::AlertWatchRoute::pending;
        op.eventID = idOf(round, i);
        Data body = blobOf(round + i);
        op.body = Data(body.begin(), body.begin() + 64);
        op.createdAt = Date::fromSince2001(static_cast<double>(round));
        op.attempts = i;
        outbox.ops.push_back(std::move(op));
    }
    return outbox;
}

// A check-in body in the outbox folder: its round in its first 8 bytes, then the round's blob.
Data bodyOf(std::int64_t round) {
    Data body(8);
    for (int i = 0; i < 8; ++i) body[i] = static_cast<std::uint8_t>(round >> (8 * i));
    Data blob = blobOf(round);
    body.insert(body.end(), blob.begin(), blob.end());
    return body;
}

std::int64_t roundOfBody(const Data& body) {
    std::uint64_t round = 0;
    for (int i = 0; i < 8 && i < static_cast<int>(body.size()); ++i) round |= std::uint64_t{body[i]} << (8 * i);
    return static_cast<std::int64_t>(round);
}

std::string watchBodyName(std::int64_t round) {
    return "watch-" + idOf(0, 1).uuidString() + "-" + std::to_string(round % 3) + ".json";
}

platform::TransferRecord transferOf(std::int64_t round) {
    platform::TransferRecord record;
    record.id = 1;
    record.description = "round|" + std::to_string(round);
    record.method = "POST";
    record.url = "https://service.test/api/watch/pending?round=" + std::to_string(round) +
                 "&pad=" + std::string(static_cast<std::size_t>(round % 11) * 400, 'x');
    record.created = static_cast<double>(round);
    return record;
}

// A leftover of a write cut short: an atomic write's temporary file, or a copy not yet renamed into place.
bool isLeftover(const fs::path& file) {
    std::string name = file.filename().string();
    return (name.starts_with(".") && name.find(".tmp-") != std::string::npos) || name.ends_with(".partial");
}

std::vector<fs::path> leftoversIn(const fs::path& root) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && isLeftover(it->path())) found.push_back(it->path());
    return found;
}

class CrashSafetyTest : public testsupport::VirtualTimeTest {
protected:
    testsupport::ScopedUserFolders folders;
    fs::path dataFolder = platform::applicationSupportFolder();
    fs::path stateRoot = dataFolder;
    fs::path suiteFile = platform::configFolder() / "com.quorix.vestagon.crash.json";
    fs::path outboxSuiteFile = platform::configFolder() / "com.quorix.vestagon.json";
    fs::path watchListFile = dataFolder / "watch-list.json";
    fs::path outboxFolder = dataFolder / "outbox";

    // The child: from `firstRound` on, one round after another until it is killed. It says on `ready` when
    // its first round is written.
    [[noreturn]] void writeRounds(std::int64_t firstRound, int ready) {
        platform::Defaults::resetForTesting();
        vestagon::PhotoVault vault(stateRoot);
        (void)vault.loadState();
        auto suite = platform::Defaults::atPath(suiteFile);
        auto outboxSuite = platform::Defaults::atPath(outboxSuiteFile);
        vestagon::WatchList list(watchListFile, std::nullopt, std::make_shared<testsupport::FakeBookmarks>(),
                                 [] { return Date::fromSince2001(800'000'000); });
        auto journal = platform::TransferJournal::open("crash");
        if (!journal) _exit(3);
        (void)platform::makeFolder(outboxFolder);
        for (std::int64_t round = firstRound;; ++round) {
            if (!vault.saveState(stateOf(round))) _exit(4);
            if (!suite->setObject("record", recordOf(round))) _exit(5);
            if (!outboxSuite->setData("watch.outbox", platform::dataFrom(platform::dump(outboxOf(round).toJson()))))
                _exit(6);
            if (!platform::writeFileAtomically(outboxFolder / watchBodyName(round), bodyOf(round))) _exit(7);
            if (list.addApp("org.example.app" + std::to_string(round), "App " + std::to_string(round))) _exit(8);
            if (list.targets.get().size() > 8) list.removeTarget(list.targets.get().front().id);
            if (!journal->write(transferOf(round))) _exit(9);
            if (round == firstRound) {
                char byte = 1;
                (void)!::write(ready, &byte, 1);
            }
        }
    }

    // The last round each file was seen holding, so that a later read never goes back in time.
    std::map<std::string, std::int64_t> seen;

    void expectRound(const std::string& kind, std::optional<std::int64_t> round, int kill) {
        if (!round) {
            EXPECT_EQ(seen.count(kind), 0u) << kind << " gone after kill " << kill;
            return;
        }
        EXPECT_GE(*round, seen[kind]) << kind << " went back after kill " << kill;
        seen[kind] = *round;
    }

    // Reads every file with the reader the program uses, and compares it with the round it names.
    void checkFiles(int kill) {
        {
            vestagon::PhotoVault vault(stateRoot);
            auto state = vault.loadState();
            auto load = vault.loaded();
            EXPECT_TRUE(load.kind() == vestagon::PhotoVault::StateLoad::Case::read ||
                        load.kind() == vestagon::PhotoVault::StateLoad::Case::missing)
                << "state.json damaged after kill " << kill;
            std::optional<std::int64_t> round;
            if (state.armedAt) {
                round = static_cast<std::int64_t>(state.armedAt->secondsSince2001);
                EXPECT_EQ(state, stateOf(*round)) << "state.json mixed after kill " << kill;
            }
            expectRound("state.json", round, kill);
        }
        platform::Defaults::resetForTesting();
        {
            auto suite = platform::Defaults::atPath(suiteFile);
            EXPECT_TRUE(suite->readWhole()) << "suite damaged after kill " << kill;
            std::optional<std::int64_t> round;
            if (auto record = suite->dictionaryForKey("record")) {
                const auto* number = record->count("round") ? record->at("round").get<std::int64_t>() : nullptr;
                round = number ? *number : -1;
                EXPECT_EQ(platform::DefaultsValue(*record), recordOf(*round)) << "suite mixed after kill " << kill;
            }
            expectRound("suite", round, kill);
        }
        {
            auto suite = platform::Defaults::atPath(outboxSuiteFile);
            EXPECT_TRUE(suite->readWhole()) << "outbox suite damaged after kill " << kill;
            std::optional<std::int64_t> round;
            if (auto data = suite->dataForKey("watch.outbox")) {
                auto json = platform::parseJson(platform::stringFrom(*data));
                auto outbox = json ? vestagon::AlertWatchOutbox::fromJson(*json) : std::nullopt;
                EXPECT_TRUE(outbox) << "outbox unreadable after kill " << kill;
                if (outbox && !outbox->ops.empty()) {
                    round = static_cast<std::int64_t>(outbox->ops.front().createdAt.secondsSince2001);
                    EXPECT_EQ(*outbox, outboxOf(*round)) << "outbox mixed after kill " << kill;
                }
            }
            expectRound("outbox", round, kill);
        }
        platform::Defaults::resetForTesting();
        {
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(outboxFolder, ec)) {
                if (isLeftover(entry.path())) continue;
                auto bytes = platform::readFile(entry.path());
                ASSERT_TRUE(bytes.ok());
                EXPECT_EQ(*bytes.data, bodyOf(roundOfBody(*bytes.data)))
                    << entry.path().filename() << " mixed after kill " << kill;
            }
        }
        {
            auto text = platform::readFile(watchListFile);
            std::optional<std::int64_t> round;
            if (text.ok()) {
                std::size_t dropped = 0;
                auto targets = vestagon::WatchList::decode(platform::stringFrom(*text.data), &dropped);
                EXPECT_TRUE(targets && dropped == 0) << "watch list damaged after kill " << kill;
                if (targets && !targets->empty()) {
                    // One name per round, the rounds rising (a start keeps what the last run saved).
                    std::int64_t last = -1;
                    for (const auto& target : *targets) {
                        std::int64_t named = std::stoll(target.displayName.substr(4));
                        EXPECT_GT(named, last) << "watch list mixed after kill " << kill;
                        EXPECT_EQ(target.bundleID, "org.example.app" + std::to_string(named)) << "after kill " << kill;
                        last = named;
                    }
                    round = last;
                }
            }
            expectRound("watch list", round, kill);
        }
        {
            auto journal = platform::TransferJournal::open("crash");
            ASSERT_TRUE(journal) << "journal not opened after kill " << kill;
            auto loaded = journal->load();
            std::optional<std::int64_t> round;
            EXPECT_LE(loaded.records.size(), 1u);
            if (!loaded.records.empty()) {
                const auto& record = loaded.records.front();
                round = std::stoll(record.description.value_or("round|-1").substr(6));
                auto expected = transferOf(*round);
                EXPECT_EQ(record.url, expected.url) << "journal entry mixed after kill " << kill;
                EXPECT_EQ(record.created, expected.created) << "journal entry mixed after kill " << kill;
            }
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(journal->folder(), ec))
                EXPECT_FALSE(entry.path().extension() == ".damaged") << "journal entry damaged after kill " << kill;
            expectRound("journal", round, kill);
        }
    }

    // What the program's start does to its folders (Kestrane/app/main.cpp): leftovers go from the data and
    // runtime folders at once, from the settings folder (shared with the widget) once a minute old. The
    // start comes a minute after the kill: the leftovers are aged first.
    void nextStart() {
        for (const auto& leftover : leftoversIn(folders.root())) {
            std::error_code ec;
            fs::last_write_time(leftover, fs::last_write_time(leftover, ec) - std::chrono::seconds(61), ec);
        }
        auto runtimeFolder = platform::privateTemporaryFolder().value_or(platform::applicationSupportFolder());
        for (const auto& [folder, age] : {std::pair{platform::applicationSupportFolder(), 0.0},
                                          std::pair{platform::configFolder(), 60.0}, std::pair{runtimeFolder, 0.0}})
            (void)platform::tidyOwnFolder(folder, age);
    }
};

TEST_F(CrashSafetyTest, EverySavedFileReadsWholeAfterAKillAtAnyMoment) {
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> delayMicroseconds(0, 30'000);
    int leftoversSeen = 0;
    for (int kill = 0; kill < kills; ++kill) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            writeRounds(static_cast<std::int64_t>(kill + 1) * 1000, ready[1]);
        }
        ::close(ready[1]);
        // Half the kills come while the child's first round is on its way, half somewhere in the rounds after.
        // (A child that never gets there is killed after 10 s all the same, and the checks then tell.)
        if (kill % 2 == 1) {
            pollfd waiting{ready[0], POLLIN, 0};
            char byte = 0;
            if (::poll(&waiting, 1, 10'000) == 1) (void)!::read(ready[0], &byte, 1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(ready[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself (exit " << WEXITSTATUS(status) << ") at kill "
                                         << kill;

        if (!leftoversIn(folders.root()).empty()) ++leftoversSeen;
        nextStart();
        EXPECT_EQ(leftoversIn(folders.root()), std::vector<fs::path>{}) << "after kill " << kill;
        checkFiles(kill);
        if (HasFailure()) break;
    }
    EXPECT_EQ(seen.size(), 5u) << "some file was never written";
    // The kills must have landed mid-write often enough for the test to mean something.
    EXPECT_GT(leftoversSeen, kills / 20);
    std::cout << kills << " kills, " << leftoversSeen << " of them during a write" << std::endl;
}

}  // namespace
