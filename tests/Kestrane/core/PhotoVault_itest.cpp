#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "Kestrane/core/PhotoVault.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Logger.h"
#include "tests/Kestrane/core/CoreFixtures.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace coretest;
using platform::Data;
using platform::FileFaults;
using vestagon::PhotoVault;
using vestagon::SavedState;
using Load = PhotoVault::StateLoad;

std::string bytesOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class PhotoVaultTest : public ::testing::Test {
public:
    testsupport::TempDir dir;
    fs::path root = dir / "Vestagon";
    platform::ScopedLogCapture logs;
    platform::ScopedFileFaults faults;
    std::vector<double> pauses;

    std::unique_ptr<PhotoVault> makeVault() {
        auto vault = std::make_unique<PhotoVault>(root, [] { return kNine; });
        vault->setRetryPause([this](double seconds) { pauses.push_back(seconds); });
        return vault;
    }
    fs::path stateFile() const { return root / "state.json"; }
    void putFixture(const std::string& name) {
        fs::create_directories(root);
        put(stateFile(), fixture(name) + "\n");
    }
    /// Every file directly under the root but the photos folder.
    std::vector<std::string> rootFiles() const {
        auto names = namesIn(root);
        std::erase(names, "photos");
        return names;
    }
};

TEST_F(PhotoVaultTest, LoadOutcomes) {
    struct Case {
        std::string name;
        std::function<void(PhotoVaultTest&)> setUp;
        Load outcome;
        bool held;
        std::vector<std::string> filesAfter;
        std::string logLine;  // empty: nothing logged
        std::size_t events;
    };
    const std::vector<Case> cases = {
        {"first launch", [](PhotoVaultTest&) {}, Load::missing(), false, {}, "", 0},
        {"only a kept copy",
         [](PhotoVaultTest& t) {
             fs::create_directories(t.root);
             put(t.root / "state.partial-20260101-120000.json", "{}");
         },
         Load::gone(1),
         false,
         {"state.partial-20260101-120000.json"},
         "state.json missing, with 1 copies kept aside beside it: not a first launch, Vestagon starts off with no "
         "history",
         0},
        {"read whole",
         [](PhotoVaultTest& t) { t.putFixture("state-full.json"); },
         Load::read(),
         false,
         {"state.json"},
         "state.json read: 1 events, on",
         1},
        {"an unlock that doesn't read",
         [](PhotoVaultTest& t) { t.putFixture("state-partial.json"); },
         Load::partial(1, {}),
         true,
         {"state.json"},
         "state.json read in part: 1 events skipped, unreadable fields: ; the file is kept until something changes",
         1},
        {"fields that don't read",
         [](PhotoVaultTest& t) { t.putFixture("state-bad-fields.json"); },
         Load::partial(1, {"armedAt", "armedBy"}),
         true,
         {"state.json"},
         "state.json read in part: 1 events skipped, unreadable fields: armedAt armedBy; the file is kept until "
         "something changes",
         1},
        {"not a saved state",
         [](PhotoVaultTest& t) { t.putFixture("state-not-json.json"); },
         Load::unreadable("state.unreadable-20260105-090000.json"),
         false,
         {"state.unreadable-20260105-090000.json"},
         "state.json is not a state: renamed beside it, Vestagon starts off with no history: <private>",
         0},
        {"bytes that can't be read",
         [](PhotoVaultTest& t) {
             t.putFixture("state-full.json");
             FileFaults::failReads(t.stateFile(), EIO);
         },
         Load::unreadable(std::nullopt),
         true,
         {"state.json"},
         "state.json could not be read: 5 (Input/output error); kept as it is, Vestagon starts off with no history",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        logs.sink().clear();
        FileFaults::reset();
        c.setUp(*this);
        auto vault = makeVault();
        SavedState state = vault->loadState();
        EXPECT_EQ(vault->loaded(), c.outcome);
        EXPECT_EQ(vault->held(), c.held);
        EXPECT_EQ(state.events.size(), c.events);
        EXPECT_EQ(rootFiles(), c.filesAfter);
        EXPECT_EQ(logs.messages("state"),
                  c.logLine.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.logLine});
    }
    // The unreadable file was tried three times, 100 ms apart.
    EXPECT_EQ(pauses, (std::vector<double>{0.1, 0.1}));
}

TEST_F(PhotoVaultTest, ReadWholeGivesTheSavedState) {
    putFixture("state-full.json");
    EXPECT_EQ(makeVault()->loadState(), fullState());
}

TEST_F(PhotoVaultTest, AFirstSaveWritesDirectly) {
    auto vault = makeVault();
    vault->loadState();
    EXPECT_TRUE(vault->saveState(fullState()));
    EXPECT_EQ(bytesOf(stateFile()), fixture("state-full.json"));
    EXPECT_EQ(fs::status(stateFile()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(PhotoVaultTest, APartlyReadFileIsKeptAsideWhenTheStateFirstChanges) {
    putFixture("state-partial.json");
    const std::string original = bytesOf(stateFile());
    auto vault = makeVault();
    SavedState state = vault->loadState();

    // Saving back what was handed out, or the same with the owner left implicit, changes nothing.
    EXPECT_TRUE(vault->saveState(state));
    SavedState implicitOwner = state;
    implicitOwner.armedBy.reset();
    EXPECT_TRUE(vault->saveState(implicitOwner));
    EXPECT_EQ(rootFiles(), std::vector<std::string>{"state.json"});
    EXPECT_EQ(bytesOf(stateFile()), original);
    EXPECT_TRUE(vault->held());

    state.events.front().resolved = true;
    EXPECT_TRUE(vault->saveState(state));
    EXPECT_EQ(rootFiles(), (std::vector<std::string>{"state.json", "state.partial-20260105-090000.json"}));
    EXPECT_EQ(bytesOf(root / "state.partial-20260105-090000.json"), original);
    EXPECT_EQ(bytesOf(stateFile()), state.encoded());
    EXPECT_FALSE(vault->held());
    EXPECT_TRUE(logs.contains("state.json kept aside before the first change: <private>"));

    // From now on saves write straight through.
    state.events.clear();
    EXPECT_TRUE(vault->saveState(state));
    EXPECT_EQ(rootFiles().size(), 2u);
    EXPECT_EQ(bytesOf(stateFile()), state.encoded());
}

TEST_F(PhotoVaultTest, UnreadableBytesAreMovedAsideWhenTheStateFirstChanges) {
    putFixture("state-full.json");
    ::chmod(stateFile().c_str(), 0644);
    const std::string original = bytesOf(stateFile());
    FileFaults::failReads(stateFile(), EIO);
    auto vault = makeVault();
    vault->loadState();
    EXPECT_TRUE(vault->saveState(SavedState{}));  // the empty state it handed out: nothing written
    EXPECT_EQ(rootFiles(), std::vector<std::string>{"state.json"});

    EXPECT_TRUE(vault->saveState(fullState()));
    FileFaults::reset();
    EXPECT_EQ(bytesOf(root / "state.unreadable-20260105-090000.json"), original);
    struct stat st {};
    ASSERT_EQ(::stat((root / "state.unreadable-20260105-090000.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the moved copy is the owner's alone";
    EXPECT_EQ(bytesOf(stateFile()), fullState().encoded());
}

TEST_F(PhotoVaultTest, CopiesKeptInTheSameSecondAreNumbered) {
    for (std::string expected : {"state.partial-20260105-090000.json", "state.partial-20260105-090000-2.json"}) {
        putFixture("state-partial.json");
        auto vault = makeVault();
        vault->loadState();
        EXPECT_TRUE(vault->saveState(SavedState{}));
        EXPECT_TRUE(fs::exists(root / expected)) << expected;
    }

    // Every name up to 100 taken: nothing is saved and the file stays as it was.
    for (int n = 3; n <= 100; ++n) put(root / ("state.partial-20260105-090000-" + std::to_string(n) + ".json"), "{}");
    putFixture("state-partial.json");
    auto vault = makeVault();
    vault->loadState();
    logs.sink().clear();
    EXPECT_FALSE(vault->saveState(SavedState{}));
    EXPECT_EQ(bytesOf(stateFile()), fixture("state-partial.json") + "\n");
    EXPECT_TRUE(vault->held());
    EXPECT_EQ(logs.messages("state"),
              std::vector<std::string>{"state.json not saved: the file that didn't read whole couldn't be kept aside"});
}

TEST_F(PhotoVaultTest, AFailedWriteUndoesTheKeepingAside) {
    // A copy is removed again.
    putFixture("state-partial.json");
    const std::string original = bytesOf(stateFile());
    auto vault = makeVault();
    vault->loadState();
    FileFaults::failWrites(stateFile(), ENOSPC);
    EXPECT_FALSE(vault->saveState(SavedState{}));
    EXPECT_EQ(rootFiles(), std::vector<std::string>{"state.json"});
    EXPECT_EQ(bytesOf(stateFile()), original);
    EXPECT_TRUE(vault->held());
    EXPECT_TRUE(logs.contains(
        "state.json not saved: the write failed: No space left on device; the file that didn't read whole is as it "
        "was"));

    // The next save tries again.
    FileFaults::reset();
    EXPECT_TRUE(vault->saveState(SavedState{}));
    EXPECT_EQ(rootFiles(), (std::vector<std::string>{"state.json", "state.partial-20260105-090000.json"}));

    // A moved file is moved back.
    fs::remove_all(root);
    putFixture("state-full.json");
    FileFaults::failReads(stateFile(), EIO);
    auto unreadable = makeVault();
    unreadable->loadState();
    FileFaults::failWrites(stateFile(), ENOSPC);
    logs.sink().clear();
    EXPECT_FALSE(unreadable->saveState(fullState()));
    FileFaults::reset();
    EXPECT_EQ(rootFiles(), std::vector<std::string>{"state.json"});
    EXPECT_EQ(bytesOf(stateFile()), fixture("state-full.json") + "\n");
    EXPECT_TRUE(logs.contains("is as it was"));
}

TEST_F(PhotoVaultTest, AFailedWriteKeepsTheOldFile) {
    auto vault = makeVault();
    vault->loadState();
    ASSERT_TRUE(vault->saveState(fullState()));
    FileFaults::failWrites(stateFile(), EIO);
    EXPECT_FALSE(vault->saveState(SavedState{}));
    EXPECT_EQ(bytesOf(stateFile()), fullState().encoded());
    EXPECT_TRUE(logs.contains("state.json not saved: the write failed: Input/output error"));
}

TEST_F(PhotoVaultTest, ALocationThatIsNotANumberDoesNotStopTheSave) {
    auto vault = makeVault();
    vault->loadState();
    SavedState state = fullState();
    state.events.front().location = vestagon::UnlockLocation{std::nan(""), 2, 5, "Nowhere"};
    EXPECT_TRUE(vault->saveState(state));

    auto again = makeVault();
    SavedState read = again->loadState();
    EXPECT_EQ(again->loaded(), Load::read());
    ASSERT_EQ(read.events.size(), 1u);
    EXPECT_EQ(read.events.front(), freshEvent());
}

TEST_F(PhotoVaultTest, NewEventsWriteTheirPhotos) {
    auto vault = makeVault();
    auto event = vault->newEvent(kNine, {Data{1, 2}, Data{3}}, UnlockEvent::VaultPhoto::Kind::wrongPIN);
    std::string id = event.id.uuidString();
    EXPECT_EQ(event.photoFiles, (std::vector<std::string>{id + "-0.jpg", id + "-1.jpg"}));
    EXPECT_EQ(bytesOf(vault->photos() / (id + "-1.jpg")), "\x03");
    ASSERT_EQ(event.vaultPhotos.size(), 2u);
    EXPECT_EQ(event.vaultPhotos[1].kind, UnlockEvent::VaultPhoto::Kind::wrongPIN);
    EXPECT_EQ(event.vaultPhotos[1].takenAt, kNine);
    EXPECT_FALSE(event.resolved);
    EXPECT_TRUE(vault->newEvent(kNine, {}, UnlockEvent::VaultPhoto::Kind::wrongPIN).photoFiles.empty());
}

TEST_F(PhotoVaultTest, AFailedPhotoWriteLeavesAGapThatIsNeverFilled) {
    auto vault = makeVault();
    UnlockEvent event(kUnlockID, kNine);
    FileFaults::failWrites(vault->photos() / unlockFile("-1.jpg"));
    auto names = vault->writePhotos(event, {Data{0}, Data{1}, Data{2}});
    EXPECT_EQ(names, (std::vector<std::string>{unlockFile("-0.jpg"), unlockFile("-2.jpg")}));
    event.addPhotos(names, UnlockEvent::VaultPhoto::Kind::unlock, kNine);
    EXPECT_EQ(event.vaultPhotos.size(), 2u);

    // The next photo (an opening, a wrong try) must not replace photo 2.
    FileFaults::reset();
    EXPECT_EQ(vault->writePhotos(event, {Data{9}}), std::vector<std::string>{unlockFile("-3.jpg")});
    EXPECT_EQ(bytesOf(vault->photos() / unlockFile("-2.jpg")), std::string(1, '\x02'));
}

TEST_F(PhotoVaultTest, DeleteAllSweepsWhatNoUnlockNames) {
    auto vault = makeVault();
    putFixture("state-partial.json");
    vault->loadState();
    ASSERT_TRUE(vault->held());
    const std::string spared = "1B4E28BA-2FA1-11D2-883F-0016D3CCA427";
    for (std::string name : {unlockFile("-0.jpg"), unlockFile("-1.jpg"), spared + "-video.mp4", spared + "-0.jpg",
                             std::string("stray.jpg"), std::string(".hidden")})
        put(vault->photos() / name, "x");
    fs::create_directories(vault->photos() / "folder");
    put(vault->photos() / "folder" / "inside", "x");
    put(root / "state.unreadable-20260101-000000.json", "x");
    put(root / "unlock-log.json", "[]");  // another part's file

    UnlockEvent remaining(kUnlockID, kNine);
    remaining.photoFiles = {unlockFile("-0.jpg")};
    vault->deleteAll({remaining}, {*platform::UUID::parse(spared)});

    EXPECT_EQ(namesIn(vault->photos()),
              (std::vector<std::string>{spared + "-0.jpg", spared + "-video.mp4", unlockFile("-0.jpg")}));
    EXPECT_EQ(rootFiles(), (std::vector<std::string>{"state.json", "unlock-log.json"}));
    EXPECT_FALSE(vault->held());
    EXPECT_TRUE(logs.contains("delete all: 4 files no unlock named and 1 kept copies of state.json removed"));

    logs.sink().clear();
    vault->deleteAll({remaining}, {*platform::UUID::parse(spared)});
    EXPECT_TRUE(logs.messages("state").empty());
}

TEST_F(PhotoVaultTest, NamesOfAnotherFormAreNeverTouched) {
    auto vault = makeVault();
    put(root / "state.json", "{}");
    put(dir / "outside.jpg", "x");
    put(vault->photos() / unlockFile("-0.jpg"), "x");
    put(vault->photos() / "e621e1f8-c36c-495a-93fc-0c247a3e6e5f-1.jpg", "x");

    UnlockEvent event(kUnlockID, kNine);
    event.photoFiles = {"../state.json", unlockFile("-0.jpg"), (dir / "outside.jpg").string(),
                        "e621e1f8-c36c-495a-93fc-0c247a3e6e5f-1.jpg"};
    event.videoFile = "../../outside.jpg";
    const UnlockEvent before = event;
    vault->deleteFiles(event);
    vault->deleteFiles(event);

    EXPECT_EQ(event, before);
    EXPECT_TRUE(fs::exists(root / "state.json"));
    EXPECT_TRUE(fs::exists(dir / "outside.jpg"));
    EXPECT_TRUE(fs::exists(vault->photos() / "e621e1f8-c36c-495a-93fc-0c247a3e6e5f-1.jpg"));
    EXPECT_FALSE(fs::exists(vault->photos() / unlockFile("-0.jpg")));
    EXPECT_FALSE(vault->fileURL(kUnlockID, "../state.json"));
    EXPECT_EQ(vault->fileURL(kUnlockID, unlockFile("-video-2.mp4")), vault->photos() / unlockFile("-video-2.mp4"));
    // Each refused name is logged once, however often it comes back.
    EXPECT_EQ(logs.messages("state").size(), 4u);

    // A record names only its own files: another unlock's name of the right form is refused too.
    const std::string other = "1B4E28BA-2FA1-11D2-883F-0016D3CCA427-0.jpg";
    put(vault->photos() / other, "x");
    UnlockEvent damaged(kUnlockID, kNine);
    damaged.photoFiles = {other};
    vault->deleteFiles(damaged);
    EXPECT_TRUE(fs::exists(vault->photos() / other));
    EXPECT_FALSE(vault->fileURL(kUnlockID, other));
    EXPECT_EQ(vault->anyUnlockFile(other), vault->photos() / other);
}

TEST(PhotoVaultNames, TheFormsTheSystemWrites) {
    const std::string id = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    for (std::string good : {id + "-0.jpg", id + "-17.jpg", id + "-video.mp4", id + "-video-3.mp4"})
        EXPECT_TRUE(PhotoVault::isUnlockFileName(good)) << good;
    for (std::string bad : {id + "-01.jpg", id + "-.jpg", id + "--1.jpg", id + "-1.jpeg", id + "-video-.mp4",
                            id + "-1.jpg/..", "../" + id + "-0.jpg", id.substr(1) + "X-0.jpg", std::string(""),
                            std::string("e621e1f8-c36c-495a-93fc-0c247a3e6e5f-0.jpg"), id + "-0.jpg\n"})
        EXPECT_FALSE(PhotoVault::isUnlockFileName(bad)) << bad;
    // A clip's temporary is no unlock's file: nothing shows or sends it.
    for (std::string temporary : {id + "-video.mp4.part", id + "-video-2.mp4.part"}) {
        EXPECT_TRUE(PhotoVault::isClipTemporaryName(temporary)) << temporary;
        EXPECT_FALSE(PhotoVault::isUnlockFileName(temporary)) << temporary;
    }
    for (std::string bad : {id + "-0.jpg.part", id + "-video.mp4.part.part", id + "-video.part", id + "-video.mp4",
                            std::string("e621e1f8-c36c-495a-93fc-0c247a3e6e5f-video.mp4.part")})
        EXPECT_FALSE(PhotoVault::isClipTemporaryName(bad)) << bad;
}

}  // namespace
