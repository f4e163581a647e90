// The Unlocks pane's builders: the list entries, the day groups and the selected unlock's detail.
#include <gtest/gtest.h>

#include <map>

#include "Kestrane/core/UnlockWording.h"
#include "Kestrane/views/advanced/UnlockRecords.h"
#include "shared/TextLocale.h"

namespace {

using platform::Date;
using platform::UUID;
using platform::ui::Bitmap;
using vestagon::UnlockEvent;
using Problem = UnlockEvent::PhotoProblem;

const char* const kCameraSentence = "No photo: the camera couldn't be used.";

UUID idOf(std::uint8_t n) {
    UUID::Bytes bytes{};
    bytes[15] = n;
    return UUID(bytes);
}

UnlockEvent unlock(std::uint8_t n, std::int64_t at) { return UnlockEvent(idOf(n), Date::fromSince1970(at)); }

/// Reads "good.jpg" as a 2 x 2 picture and nothing else; counts its calls.
struct Photos {
    int reads = 0;
    Bitmap picture = Bitmap::filled(2, 2, 0x336699);
    vestagon::PhotoReader reader() {
        return [this](const std::string& name) -> std::optional<Bitmap> {
            ++reads;
            if (name == "good.jpg") return picture;
            return std::nullopt;
        };
    }
};

TEST(UnlockEntriesTest, KeepTheStoreOrderAndCountClipsAndProblems) {
    Photos photos;
    UnlockEvent withClips = unlock(1, 1000);
    withClips.videoFile = "v.mov";
    withClips.openingClips = {"a.mov", "b.mov"};
    withClips.photoFiles = {"good.jpg"};
    withClips.wrongPINs = 2;
    UnlockEvent darkNoFiles = unlock(2, 3000);
    darkNoFiles.photoProblem = Problem::dark;
    UnlockEvent unreadable = unlock(3, 2000);
    unreadable.photoFiles = {"broken.jpg"};
    unreadable.trigger = UnlockEvent::Trigger{"watched-file", "Tax.pdf"};

    const auto entries = vestagon::unlockEntries({withClips, darkNoFiles, unreadable}, photos.reader());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].id, idOf(1));
    EXPECT_EQ(entries[1].id, idOf(2));
    EXPECT_EQ(entries[2].id, idOf(3));
    EXPECT_EQ(entries[0].videos, 3);
    EXPECT_EQ(entries[0].wrongPINs, 2);
    EXPECT_EQ(entries[1].videos, 0);
    // The problem sentence is given whether or not there are photo files; an unreadable photo adds none.
    EXPECT_EQ(entries[1].problem, vestagon::photoProblemWords(Problem::dark));
    EXPECT_EQ(entries[2].problem, std::nullopt);
    EXPECT_EQ(entries[2].opened, vestagon::openingLines(unreadable).headline);
    ASSERT_TRUE(entries[2].opened.has_value());

    // Building the entries reads no photo; each call of a producer reads it anew.
    EXPECT_EQ(photos.reads, 0);
    EXPECT_EQ(entries[0].image(), photos.picture);
    EXPECT_TRUE(entries[0].image().has_value());
    EXPECT_EQ(photos.reads, 2);
    EXPECT_EQ(entries[1].image(), std::nullopt);
    EXPECT_EQ(photos.reads, 2);
    EXPECT_EQ(entries[2].image(), std::nullopt);
    EXPECT_TRUE(vestagon::unlockEntries({}, photos.reader()).empty());
}

struct GroupsCase {
    const char* name;
    std::vector<std::pair<std::uint8_t, std::int64_t>> stored;  // id and date, in store order
    std::int64_t now;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> groups;
};

TEST(DayGroupsTest, NewestFirstStableAndOneGroupPerDay) {
    vestagon::ScopedTextLocale pin("en_US", "America/New_York");
    const GroupsCase cases[] = {
        {"stored oldest first on two days",
         {{1, 1793511000}, {2, 1793593800}, {3, 1793597400}},
         1793638800,
         {{"Today", {3}}, {"Yesterday", {2, 1}}}},
        // The clocks went back in the small hours of the day before: both sides of the change are yesterday.
        {"across a daylight-saving change",
         {{1, 1793462400}, {2, 1793511000}, {3, 1793593800}, {4, 1793597400}},
         1793638800,
         {{"Today", {4}}, {"Yesterday", {3, 2}}, {"Saturday, October 31", {1}}}},
        {"equal dates keep the store order",
         {{5, 1793597400}, {6, 1793597400}, {7, 1793511000}},
         1793638800,
         {{"Today", {5, 6}}, {"Yesterday", {7}}}},
        // Monday, December 14 of 2020 and of 2026 read alike, yet are two days.
        {"equal titles of two years",
         {{1, 1607958000}, {2, 1797256800}},
         1797786000,
         {{"Monday, December 14", {2}}, {"Monday, December 14", {1}}}},
        {"none", {}, 1797786000, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<UnlockEvent> events;
        for (const auto& [n, at] : c.stored) events.push_back(unlock(n, at));
        const auto groups = vestagon::dayGroups(vestagon::unlockEntries(events, nullptr), Date::fromSince1970(c.now));
        ASSERT_EQ(groups.size(), c.groups.size());
        for (std::size_t i = 0; i < groups.size(); ++i) {
            EXPECT_EQ(groups[i].title, c.groups[i].first);
            std::vector<UUID> ids;
            for (auto n : c.groups[i].second) ids.push_back(idOf(n));
            EXPECT_EQ(groups[i].ids, ids);
            if (i > 0) {
                EXPECT_NE(groups[i].id(), groups[i - 1].id());
            }
        }
    }
}

TEST(DayGroupsTest, AGroupIsKnownByTheStartOfItsDay) {
    vestagon::ScopedTextLocale pin("en_US", "America/New_York");
    const auto groups = vestagon::dayGroups(
        vestagon::unlockEntries({unlock(1, 1793593800), unlock(2, 1793511000)}, nullptr),
        Date::fromSince1970(1793638800));
    ASSERT_EQ(groups.size(), 1u);
    // Midnight of Sunday, November 1 in New York, still on summer time.
    EXPECT_EQ(groups[0].id(), Date::fromSince1970(1793505600));
}

TEST(UnlockDetailTest, FillsEveryFieldFromTheUnlockAndTheSources) {
    Photos photos;
    const vestagon::UnlockDetailSources signedOut{.photo = photos.reader()};

    UnlockEvent attempt = unlock(1, 1000);
    attempt.attemptOnly = true;
    attempt.wrongPINs = 3;
    attempt.photoFiles = {"good.jpg"};
    const auto a = vestagon::unlockDetail(attempt, signedOut);
    EXPECT_EQ(a.headline, "A wrong Vestagon PIN or answer was typed.");
    EXPECT_EQ(a.event.image, photos.picture);
    EXPECT_EQ(a.event.problem, std::nullopt);
    EXPECT_TRUE(a.hasPhoto);
    EXPECT_TRUE(a.thenOpened);
    EXPECT_EQ(a.openedName, std::nullopt);
    EXPECT_EQ(a.wrongTries, "3 wrong PINs");
    EXPECT_EQ(a.emailLine, std::nullopt);
    EXPECT_EQ(a.vaultState, std::nullopt);
    EXPECT_FALSE(a.canOpenVault);
    EXPECT_FALSE(a.event.isOpening);
    EXPECT_FALSE(a.event.showsClip);
    EXPECT_EQ(a.event.vaultLine, std::nullopt);
    EXPECT_EQ(a.event.date, Date::fromSince1970(1000));

    // No trigger, items opened afterwards: the first is the item, the rest are "also opened".
    UnlockEvent after = unlock(2, 2000);
    after.alsoOpened = {{"tripwire", "Salaries.xlsx"}, {"watched-app", "Mail"}, {"watched-file", "Tax.pdf"}};
    after.alert = UnlockEvent::AlertState::sent;
    after.vault = UnlockEvent::VaultState::saved;
    after.photoFiles = {"broken.jpg"};
    after.location = vestagon::UnlockLocation{.lat = 52.5, .lon = 13.4, .accuracy = 30, .place = "Berlin"};
    vestagon::UnlockDetailSources sources = signedOut;
    sources.tripwires = {{"Salaries.xlsx", "Documents"}};
    sources.hasPlayer = true;
    sources.clipsWithSound = {idOf(2)};
    const auto b = vestagon::unlockDetail(after, sources);
    EXPECT_EQ(b.headline, "Someone unlocked your computer.");
    EXPECT_TRUE(b.thenOpened);
    EXPECT_EQ(b.openedName, vestagon::openedItemWords("tripwire", std::string("Salaries.xlsx"), "Documents"));
    EXPECT_NE(b.openedName, vestagon::openedItemWords("tripwire", std::string("Salaries.xlsx"), std::nullopt));
    EXPECT_EQ(b.event.alsoOpened, vestagon::joinedNames(std::vector<UnlockEvent::Trigger>{
                                      {"watched-app", "Mail"}, {"watched-file", "Tax.pdf"}}));
    EXPECT_EQ(b.emailLine, "Sent");
    EXPECT_EQ(b.vaultState, "Saved");
    EXPECT_TRUE(b.canOpenVault);
    EXPECT_TRUE(b.clipHasSound);
    EXPECT_TRUE(b.event.showsClip);
    ASSERT_TRUE(b.event.location.has_value());
    EXPECT_EQ(b.event.location->place, "Berlin");
    // An unreadable photo without a recorded problem: no image, and the camera sentence.
    EXPECT_EQ(b.event.image, std::nullopt);
    EXPECT_EQ(b.event.problem, kCameraSentence);
    EXPECT_TRUE(b.hasPhoto);

    // Set off by an item: no headline, the item is what was opened, the recorded problem wins.
    UnlockEvent triggered = unlock(3, 3000);
    triggered.trigger = UnlockEvent::Trigger{"watched-file", "Tax.pdf"};
    triggered.photoProblem = Problem::dark;
    triggered.alert = UnlockEvent::AlertState::sent;
    sources.email = "owner@example.com";
    const auto c = vestagon::unlockDetail(triggered, sources);
    EXPECT_EQ(c.headline, std::nullopt);
    EXPECT_FALSE(c.thenOpened);
    EXPECT_TRUE(c.event.isOpening);
    EXPECT_EQ(c.event.opened, vestagon::openingLines(triggered).headline);
    EXPECT_EQ(c.openedName, vestagon::openedItemWords("watched-file", std::string("Tax.pdf"), std::nullopt));
    EXPECT_EQ(c.event.problem, vestagon::photoProblemWords(Problem::dark));
    EXPECT_FALSE(c.hasPhoto);
    EXPECT_FALSE(c.clipHasSound);
    EXPECT_EQ(c.emailLine, vestagon::alertMailState("sent", std::string("owner@example.com")));

    // Opening clips alone make it an opening.
    UnlockEvent clips = unlock(4, 4000);
    clips.openingClips = {"c.mov"};
    EXPECT_TRUE(vestagon::unlockDetail(clips, signedOut).event.isOpening);
}

}  // namespace
