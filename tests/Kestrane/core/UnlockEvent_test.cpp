#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Kestrane/core/UnlockEvent.h"
#include "tests/Kestrane/core/CoreFixtures.h"

namespace {

using namespace coretest;
using platform::Json;
using vestagon::UnlockEvent;
using Photo = UnlockEvent::VaultPhoto;

TEST(UnlockEventJson, WritesTheStoredBytesAndReadsThemBack) {
    for (auto [name, event] :
         {std::pair{"unlock-fresh.json", freshEvent()}, std::pair{"unlock-full.json", fullEvent()}}) {
        SCOPED_TRACE(name);
        std::string golden = fixture(name);
        EXPECT_EQ(platform::dump(event.toJson()), golden);
        auto read = UnlockEvent::fromJson(Json::parse(golden));
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, event);
    }
}

TEST(UnlockEventJson, ALocationThatCannotBeWrittenIsLeftOutAndTheUnlockKept) {
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        UnlockEvent event = freshEvent();
        event.location = vestagon::UnlockLocation{bad, 7, 10, std::nullopt};
        Json written = event.toJson();
        EXPECT_FALSE(written.contains("location"));
        auto read = UnlockEvent::fromJson(written);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, freshEvent());
    }
}

// One edit of the fresh record per row: a key set to a JSON value, or removed.
const std::string kMissing = "<missing>";
struct ReadCase {
    std::string key;
    std::string value;
    std::function<void(const std::optional<UnlockEvent>&)> expect;
};

void unreadable(const std::optional<UnlockEvent>& e) { EXPECT_FALSE(e.has_value()); }
template <class F>
std::function<void(const std::optional<UnlockEvent>&)> reads(F check) {
    return [check](const std::optional<UnlockEvent>& e) {
        ASSERT_TRUE(e.has_value());
        check(*e);
    };
}

TEST(UnlockEventJson, EachKeyFollowsItsReadingRule) {
    const std::string otherPhoto = R"({"file":"x.jpg","id":"1B4E28BA-2FA1-11D2-883F-0016D3CCA427",)"
                                   R"("takenAt":"2026-01-05T09:00:00Z",)";
    const std::vector<ReadCase> cases = {
        {"id", kMissing, unreadable},
        {"id", R"("E621E1F8")", unreadable},
        {"id", R"("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")", reads([](auto& e) { EXPECT_EQ(e.id, kUnlockID); })},
        {"date", kMissing, unreadable},
        {"date", "789296400", unreadable},
        {"date", R"("2026-13-05T09:00:00Z")", unreadable},
        {"photoFiles", kMissing, unreadable},
        {"photoFiles", "null", unreadable},
        {"photoFiles", R"(["a.jpg", 1])", unreadable},
        {"wrongPINs", kMissing, reads([](auto& e) { EXPECT_EQ(e.wrongPINs, 0); })},
        {"wrongPINs", "null", reads([](auto& e) { EXPECT_EQ(e.wrongPINs, 0); })},
        {"wrongPINs", "3.0", reads([](auto& e) { EXPECT_EQ(e.wrongPINs, 3); })},
        {"wrongPINs", "1.5", unreadable},
        {"wrongAnswers", R"("2")", unreadable},
        {"alert", kMissing, reads([](auto& e) { EXPECT_EQ(e.alert, UnlockEvent::AlertState::none); })},
        {"alert", R"("sent")", reads([](auto& e) { EXPECT_EQ(e.alert, UnlockEvent::AlertState::sent); })},
        {"alert", R"("Sent")", unreadable},
        {"vault", "null", reads([](auto& e) { EXPECT_EQ(e.vault, UnlockEvent::VaultState::none); })},
        {"vault", R"("lost")", unreadable},
        {"vaultPhotos", kMissing, reads([](auto& e) { EXPECT_TRUE(e.vaultPhotos.empty()); })},
        {"vaultPhotos", (R"([)" + otherPhoto + R"("kind":"selfie","state":"saved"}])"),
         reads([](auto& e) { EXPECT_EQ(e.vaultPhotos.at(0).kind, Photo::Kind::unlock); })},
        {"vaultPhotos", (R"([)" + otherPhoto + R"("kind":"wrong-password","state":"queued"}])"),
         reads([](auto& e) { EXPECT_EQ(e.vaultPhotos.at(0).kind, Photo::Kind::wrongPassword); })},
        {"vaultPhotos", (R"([)" + otherPhoto + R"("kind":7,"state":"saved"}])"), unreadable},
        {"vaultPhotos", (R"([)" + otherPhoto + R"("kind":"unlock","state":"done"}])"), unreadable},
        {"vaultPhotos", R"([{"file":"x.jpg"}])", unreadable},
        {"reason", R"("closed_early")",
         reads([](auto& e) { EXPECT_EQ(e.photoProblem, UnlockEvent::PhotoProblem::closedEarly); })},
        {"reason", R"("blurry")", reads([](auto& e) {
             EXPECT_FALSE(e.photoProblem);
             EXPECT_EQ(e.photoFiles, freshEvent().photoFiles);
         })},
        {"reason", "3", reads([](auto& e) { EXPECT_FALSE(e.photoProblem); })},
        {"resolved", kMissing, reads([](auto& e) { EXPECT_TRUE(e.resolved); })},
        {"resolved", "null", reads([](auto& e) { EXPECT_TRUE(e.resolved); })},
        {"resolved", R"("no")", unreadable},
        {"videoFile", R"("v.mp4")", reads([](auto& e) { EXPECT_EQ(e.videoFile, "v.mp4"); })},
        {"videoFile", "5", unreadable},
        {"location", R"({"lat":1,"lon":2,"accuracy":3})", reads([](auto& e) {
             EXPECT_EQ(e.location, (vestagon::UnlockLocation{1, 2, 3, std::nullopt}));
         })},
        {"location", R"({"lat":1,"lon":2})", reads([](auto& e) { EXPECT_FALSE(e.location); })},
        {"location", R"("home")", reads([](auto& e) { EXPECT_FALSE(e.location); })},
        {"trigger", R"({"kind":"tripwire"})", reads([](auto& e) { EXPECT_FALSE(e.trigger); })},
        {"iPhone", R"("NEAR")", reads([](auto& e) { EXPECT_FALSE(e.phone); })},
        {"iPhone", R"("unsure")", reads([](auto& e) { EXPECT_EQ(e.phone, UnlockEvent::PhoneSeen::unsure); })},
        {"watchedOpenings", R"("2")", reads([](auto& e) { EXPECT_EQ(e.watchedOpenings, 0); })},
        {"attemptOnly", "1", reads([](auto& e) { EXPECT_FALSE(e.attemptOnly); })},
        {"photoPending", R"("true")", reads([](auto& e) { EXPECT_FALSE(e.photoPending); })},
        {"alsoOpened", R"([{"kind":"watched-app","name":"Mail"},{"kind":"tripwire"}])",
         reads([](auto& e) { EXPECT_TRUE(e.alsoOpened.empty()); })},
        {"alsoOpened", R"([{"kind":"watched-app","name":"Mail"}])",
         reads([](auto& e) { EXPECT_EQ(e.alsoOpened.size(), 1u); })},
        {"openingPhotos", R"(["a.jpg", null])", reads([](auto& e) { EXPECT_TRUE(e.openingPhotos.empty()); })},
        {"openingClips", R"("a.mp4")", reads([](auto& e) { EXPECT_TRUE(e.openingClips.empty()); })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + " = " + c.value);
        Json record = Json::parse(fixture("unlock-fresh.json"));
        if (c.value == kMissing)
            record.erase(c.key);
        else
            record[c.key] = Json::parse(c.value);
        c.expect(UnlockEvent::fromJson(record));
    }
}

TEST(UnlockEventJson, ResolvedFalseIsKeptOnWriting) {
    UnlockEvent event = freshEvent();
    Json written = event.toJson();
    ASSERT_TRUE(written.contains("resolved"));
    EXPECT_FALSE(UnlockEvent::fromJson(written)->resolved);
}

TEST(UnlockEvent, FilesAndOpenings) {
    UnlockEvent event = fullEvent();
    EXPECT_EQ(event.files(), (std::vector<std::string>{unlockFile("-0.jpg"), unlockFile("-1.jpg"),
                                                       unlockFile("-video.mp4"), unlockFile("-video-1.mp4")}));

    UnlockEvent::Trigger mail{"watched-app", "Mail"};
    UnlockEvent plain = freshEvent();
    plain.alsoOpened = {mail};
    EXPECT_TRUE(plain.otherOpenings().empty());
    plain.trigger = UnlockEvent::Trigger{"watched-file", "a.pdf"};
    EXPECT_EQ(plain.otherOpenings(), std::vector<UnlockEvent::Trigger>{mail});
}

TEST(UnlockEvent, VaultEntries) {
    UnlockEvent event(kUnlockID, kNine);
    event.addPhotos({"a.jpg", "b.jpg", "c.jpg"}, Photo::Kind::wrongPIN, kNine.adding(5));
    event.vaultPhotos.resize(1);
    event.addMissingVaultPhotos();
    ASSERT_EQ(event.vaultPhotos.size(), 3u);
    EXPECT_EQ(event.vaultPhotos[0].kind, Photo::Kind::wrongPIN);
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(event.vaultPhotos[i].file, event.photoFiles[i]);
        EXPECT_EQ(event.vaultPhotos[i].takenAt, kNine);
        EXPECT_EQ(event.vaultPhotos[i].kind, Photo::Kind::unlock);
        EXPECT_EQ(event.vaultPhotos[i].state, Photo::State::waiting);
    }
    EXPECT_NE(event.vaultPhotos[1].id, event.vaultPhotos[2].id);

    auto stateOf = [&](std::vector<Photo::State> states) {
        event.vaultPhotos.clear();
        for (auto s : states) event.vaultPhotos.push_back({"a.jpg", UUID::random(), kNine, Photo::Kind::unlock, s});
        return event.photosVaultState();
    };
    EXPECT_EQ(stateOf({Photo::State::saved, Photo::State::rejected}), UnlockEvent::VaultState::rejected);
    EXPECT_EQ(stateOf({Photo::State::rejected, Photo::State::waiting}), UnlockEvent::VaultState::queued);
    EXPECT_EQ(stateOf({}), UnlockEvent::VaultState::saved);
}

TEST(UnlockEvent, HeadlinePhotoAndClip) {
    UnlockEvent event(kUnlockID, kNine);
    EXPECT_FALSE(event.headlinePhoto());
    event.addPhotos({"a.jpg", "b.jpg"}, Photo::Kind::unlock, kNine.adding(2));
    EXPECT_EQ(event.headlinePhoto(), (UnlockEvent::HeadlinePhoto{"a.jpg", kNine, false}));
    event.trigger = UnlockEvent::Trigger{"tripwire", "Notes.rtf"};
    EXPECT_TRUE(event.headlinePhoto()->ofOpening);

    // An opening photo without a vault entry takes the record's date.
    event.photoFiles.push_back("c.jpg");
    event.openingPhotos = {"c.jpg"};
    EXPECT_EQ(event.headlinePhoto(), (UnlockEvent::HeadlinePhoto{"c.jpg", kNine, true}));
    event.vaultPhotos.push_back(
        {"c.jpg", UUID::random(), kNine.adding(30), Photo::Kind::unlock, Photo::State::waiting});
    EXPECT_EQ(event.headlinePhoto()->takenAt, kNine.adding(30));

    EXPECT_FALSE(event.clipFollowsPhoto());
    event.openingClips = {"v.mp4"};
    event.vaultPhotos.push_back(
        {"v.mp4", UUID::random(), kNine.adding(29), Photo::Kind::unlock, Photo::State::waiting});
    EXPECT_FALSE(event.clipFollowsPhoto());
    event.vaultPhotos.back().takenAt = kNine.adding(30);
    EXPECT_TRUE(event.clipFollowsPhoto());

    UnlockEvent clipOnly(kUnlockID, kNine);
    clipOnly.videoFile = "v.mp4";
    EXPECT_TRUE(clipOnly.clipFollowsPhoto());
}

TEST(UnlockEvent, NextPhotoNumberGoesPastEveryNumberInUse) {
    UnlockEvent event(kUnlockID, kNine);
    EXPECT_EQ(event.nextPhotoNumber(), 0);
    // Photo 1 failed to write: 0 and 2 are kept, so the next is 3, never 2 again.
    event.photoFiles = {unlockFile("-0.jpg"), unlockFile("-2.jpg")};
    EXPECT_EQ(event.nextPhotoNumber(), 3);
    // Names of another form, or of another unlock, do not count beyond their place in the list.
    event.photoFiles = {"photo.jpg", "1B4E28BA-2FA1-11D2-883F-0016D3CCA427-9.jpg"};
    EXPECT_EQ(event.nextPhotoNumber(), 2);
    // Numbers of more than 18 digits are never written: foreign names, with no overflow past them.
    event.photoFiles = {unlockFile("-999999999999999999.jpg")};
    EXPECT_EQ(event.nextPhotoNumber(), 1000000000000000000);
    event.photoFiles = {unlockFile("-9223372036854775807.jpg"), unlockFile("-1000000000000000000.jpg")};
    EXPECT_EQ(event.nextPhotoNumber(), 2);
}

}  // namespace
