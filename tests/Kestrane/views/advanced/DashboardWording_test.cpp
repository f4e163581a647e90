// The dashboard's words: the readiness rows and their buttons, the card, the watched openings, the vault
// and silenced values and the other devices' rows.
#include <gtest/gtest.h>

#include "Kestrane/views/advanced/DashboardWording.h"
#include "shared/ShortDateTime.h"
#include "shared/TextLocale.h"

namespace {

using vestagon::ReadinessFacts;
using vestagon::ReadinessTone;
using vestagon::UnlockEvent;
using platform::CaptureAuthorization;
using platform::LoginItemStatus;

const platform::Date noon = platform::Date::fromSince1970(1780329600);

std::vector<std::string> ids(const std::vector<vestagon::DashboardLayout::Readiness>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.id);
    return out;
}

const vestagon::DashboardLayout::Readiness& row(const std::vector<vestagon::DashboardLayout::Readiness>& rows,
                                                const std::string& id) {
    for (const auto& r : rows)
        if (r.id == id) return r;
    throw std::runtime_error("no row " + id);
}

TEST(ReadinessRowsTest, FiveRowsSignedOutSixSignedIn) {
    vestagon::ScopedTextLocale pin("en_US", "America/New_York");
    EXPECT_EQ(ids(vestagon::readinessRows({}, noon)),
              (std::vector<std::string>{"login", "camera", "notifications", "account", "updates"}));
    auto signedOut = vestagon::readinessRows({}, noon);
    EXPECT_EQ(row(signedOut, "account").state, "Not signed in");
    EXPECT_EQ(row(signedOut, "account").tone, ReadinessTone::neutral);

    struct Case {
        const char* name;
        std::optional<platform::Date> checkIn;
        std::string state;
        ReadinessTone tone;
    };
    const Case cases[] = {{"none yet", std::nullopt, "No check-in yet", ReadinessTone::neutral},
                          {"899 s", noon.adding(-899), "14 minutes ago", ReadinessTone::ready},
                          {"900 s", noon.adding(-900), "15 minutes ago", ReadinessTone::neutral},
                          {"future", noon.adding(120), "just now", ReadinessTone::ready}};
    for (const auto& c : cases) {
        auto rows = vestagon::readinessRows({.email = "ann@example.com", .lastCheckIn = c.checkIn}, noon);
        ASSERT_EQ(rows.size(), 6u) << c.name;
        EXPECT_EQ(row(rows, "account").state, "ann@example.com");
        EXPECT_EQ(row(rows, "checkin").state, c.state) << c.name;
        EXPECT_EQ(row(rows, "checkin").tone, c.tone) << c.name;
    }
}

TEST(ReadinessRowsTest, StatusesGiveTheirWordsAndUnknownOnesCountAgainst) {
    struct Case {
        const char* name;
        ReadinessFacts facts;
        const char* id;
        const char* state;
        ReadinessTone tone;
        std::optional<std::string> button;
    };
    const Case cases[] = {
        {"login approval",
         {.login = LoginItemStatus::requiresApproval},
         "login",
         "Needs approval",
         ReadinessTone::attention,
         std::nullopt},
        {"login on", {.login = LoginItemStatus::enabled}, "login", "On", ReadinessTone::ready, std::nullopt},
        {"login not found", {.login = LoginItemStatus::notFound}, "login", "Off", ReadinessTone::neutral, std::nullopt},
        {"login unknown",
         {.login = static_cast<LoginItemStatus>(9)},
         "login",
         "Off",
         ReadinessTone::neutral,
         std::nullopt},
        {"camera allowed",
         {.camera = CaptureAuthorization::authorized},
         "camera",
         "Allowed",
         ReadinessTone::ready,
         std::nullopt},
        {"camera not asked", {}, "camera", "Not asked yet", ReadinessTone::neutral, std::nullopt},
        {"camera restricted",
         {.camera = CaptureAuthorization::restricted},
         "camera",
         "Not allowed",
         ReadinessTone::attention,
         std::nullopt},
        {"no camera, though access is allowed",
         {.camera = CaptureAuthorization::authorized, .cameraFound = false},
         "camera",
         "No camera found",
         ReadinessTone::attention,
         std::nullopt},
        {"camera unknown",
         {.camera = static_cast<CaptureAuthorization>(7)},
         "camera",
         "Not allowed",
         ReadinessTone::attention,
         std::nullopt},
        {"notifications allowed",
         {.notifications = vestagon::PermissionState::allowed},
         "notifications",
         "Allowed",
         ReadinessTone::ready,
         std::nullopt},
        {"notifications denied",
         {.notifications = vestagon::PermissionState::denied},
         "notifications",
         "Not allowed",
         ReadinessTone::attention,
         std::nullopt},
        {"notifications not asked", {}, "notifications", "Not asked yet", ReadinessTone::neutral, std::nullopt},
        {"update at lock",
         {.updateAvailable = "1.5", .installsAtLock = true},
         "updates",
         "Version 1.5 ready",
         ReadinessTone::neutral,
         "Install…"},
        {"up to date", {.shortVersion = " 1.4 "}, "updates", "Up to date, 1.4", ReadinessTone::ready, std::nullopt},
        {"no version", {.updateAvailable = ""}, "updates", "Up to date", ReadinessTone::ready, std::nullopt},
    };
    for (const auto& c : cases) {
        auto rows = vestagon::readinessRows(c.facts, noon);
        const auto& r = row(rows, c.id);
        EXPECT_EQ(r.state, c.state) << c.name;
        EXPECT_EQ(r.tone, c.tone) << c.name;
        EXPECT_EQ(r.button, c.button) << c.name;
    }
    EXPECT_EQ(row(vestagon::readinessRows({.updateAvailable = "1.5", .installsAtLock = true}, noon), "updates").note,
              "The update installs next time your computer is locked.");
    EXPECT_EQ(row(vestagon::readinessRows({.updateAvailable = "1.5"}, noon), "updates").note, std::nullopt);
}

TEST(ReadinessRowsTest, RowsWithoutASettingsPageSayWhatToDoInstead) {
    auto note = [](const ReadinessFacts& facts, const char* id) {
        return row(vestagon::readinessRows(facts, noon), id).note.value_or("");
    };
    EXPECT_NE(note({.camera = CaptureAuthorization::denied}, "camera").find("video group (sudo usermod -aG video"),
              std::string::npos);
    EXPECT_EQ(note({.camera = CaptureAuthorization::authorized, .cameraFound = false}, "camera"),
              "Without a camera an unlock is recorded but not photographed. Connect one and Vestagon uses it.");
    EXPECT_EQ(note({.notifications = vestagon::PermissionState::denied}, "notifications"),
              "No notification server is running on your desktop, so Vestagon's notifications can't be shown.");
    EXPECT_EQ(note({.login = LoginItemStatus::requiresApproval}, "login"),
              "Allow Vestagon's autostart entry in your desktop's startup settings so it starts with your computer.");
}

TEST(ReadinessRowsTest, TheUpdatesRowOfACopyWithoutAFeedSaysWhatTheUpdateCheckAnswers) {
    using platform::ProgramPlace;
    struct Case {
        const char* name;
        ProgramPlace place;
        const char* state;
        const char* footnote;
    };
    const Case cases[] = {
        {"build folder", ProgramPlace::elsewhere, "No updates",
         "This copy of Vestagon runs from a build folder and gets no updates. To update it, build a newer version."},
        {"cmake --install", ProgramPlace::prefix, "No updates",
         "This copy of Vestagon was installed from a build and gets no updates. To update it, install a newer "
         "build."},
        {"package", ProgramPlace::package, "With system updates",
         "This copy of Vestagon came as a Debian package. It is updated with your system's software updates only "
         "when the package came from a software source; otherwise, install a newer package."},
    };
    for (const auto& c : cases) {
        auto rows = vestagon::readinessRows({.shortVersion = "1.0.0", .place = c.place}, noon);
        const auto& updates = row(rows, "updates");
        EXPECT_EQ(updates.state, c.state) << c.name;
        EXPECT_NE(updates.tone, ReadinessTone::ready) << c.name;
        EXPECT_EQ(updates.button, std::nullopt) << c.name;
        EXPECT_NE(vestagon::readinessFootnote(rows).find(c.footnote), std::string::npos)
            << c.name << ": " << vestagon::readinessFootnote(rows);
    }
    // An update the feed offers is still offered.
    auto offered = vestagon::readinessRows({.updateAvailable = "1.5", .place = ProgramPlace::elsewhere}, noon);
    EXPECT_EQ(row(offered, "updates").state, "Version 1.5 ready");
}

TEST(RunReadinessTest, SettingsRowsOpenTheirAddressAndUpdatesChecks) {
    std::vector<std::string> calls;
    vestagon::ReadinessHandlers handlers{[&](const std::string& a) { calls.push_back(a); },
                                         [&] { calls.push_back("check"); }};
    for (const char* id : {"login", "camera", "notifications", "updates", "account", ""})
        vestagon::runReadiness(id, handlers);
    EXPECT_EQ(calls, (std::vector<std::string>{"x-apple.systempreferences:com.apple.LoginItems-Settings.extension",
                                               "x-apple.systempreferences:com.apple.preference.security?Privacy_Camera",
                                               "x-apple.systempreferences:com.apple.Notifications-Settings.extension",
                                               "check"}));
}

UnlockEvent unlockAt(platform::Date date) {
    UnlockEvent e;
    e.id = platform::UUID::random();
    e.date = date;
    return e;
}

TEST(UnconfirmedCardTest, HeadlineAndLinesByUnlockAndLock) {
    vestagon::ScopedTextLocale pin("en_US", "America/New_York");
    const platform::Date at = noon.adding(-3600);
    const std::vector<vestagon::TripwireSpot> tripwires{{"Passwords.txt", "Documents"}};

    UnlockEvent attempt = unlockAt(at);
    attempt.attemptOnly = true;
    attempt.wrongPINs = 2;
    attempt.wrongAnswers = 1;
    auto card = vestagon::unconfirmedCard(attempt, 1, std::nullopt, false, std::nullopt, noon, tripwires);
    EXPECT_EQ(card.headline, "A wrong Vestagon PIN or answer was typed at 11:00\u202fAM today.");
    EXPECT_EQ(card.lines, std::vector<std::string>{"2 wrong PINs and 1 wrong answer."});
    EXPECT_TRUE(card.attemptOnly);

    UnlockEvent plain = unlockAt(at);
    plain.alsoOpened = {{"tripwire", "Passwords.txt"}};
    plain.location = vestagon::UnlockLocation{1, 2, 10, std::nullopt};
    plain.photoFiles = {"A.jpg"};
    plain.videoFile = "A.mov";
    plain.alert = UnlockEvent::AlertState::sent;
    plain.vault = UnlockEvent::VaultState::saved;
    card = vestagon::unconfirmedCard(plain, 3, platform::ui::Bitmap(1, 1, {0, 0, 0, 255}), false, "ann@example.com",
                                     noon, tripwires);
    EXPECT_EQ(card.headline, "Someone unlocked your computer at 11:00\u202fAM today.");
    ASSERT_EQ(card.lines.size(), 3u);
    EXPECT_EQ(card.lines[0], "Then opened 'Passwords.txt', your tripwire in Documents.");
    EXPECT_EQ(card.lines[1], "Location attached.");
    EXPECT_EQ(card.lines[2], "Photo and 5-second video, emailed to ann@example.com and saved to your web vault.");
    EXPECT_TRUE(card.image.has_value());

    card = vestagon::unconfirmedCard(plain, 3, platform::ui::Bitmap(1, 1, {0, 0, 0, 255}), true, "ann@example.com",
                                     noon, tripwires);
    EXPECT_FALSE(card.image.has_value()) << "no photo while locked";
    ASSERT_EQ(card.lines.size(), 2u) << "no location while locked";
    EXPECT_EQ(card.lines[0], "Then opened 'Passwords.txt'.");

    UnlockEvent triggered = unlockAt(at);
    triggered.trigger = UnlockEvent::Trigger{"watched-file", "Tax.pdf"};
    triggered.location = vestagon::UnlockLocation{1, 2, 10, "Lisbon"};
    triggered.photoProblem = UnlockEvent::PhotoProblem::dark;
    card = vestagon::unconfirmedCard(triggered, 1, std::nullopt, false, std::nullopt, noon, tripwires);
    EXPECT_NE(card.headline.find("Tax.pdf"), std::string::npos) << card.headline;
    EXPECT_EQ(card.lines, (std::vector<std::string>{"At 11:00\u202fAM today.", "Near Lisbon.",
                                                    "The photo is dark: the camera may have been covered."}));
    triggered.photoProblem.reset();
    card = vestagon::unconfirmedCard(triggered, 1, std::nullopt, false, std::nullopt, noon, tripwires);
    EXPECT_EQ(card.lines.size(), 2u) << "no photo and no problem: no photo line";
}

TEST(WatchedOpeningsTest, TheFirstThreeNamedTripwiresWithTheirFolder) {
    using vestagon::joinedNames;
    using vestagon::WatchedOpening;
    std::vector<WatchedOpening> openings{{"watched-file", "a.txt"},
                                         {"tripwire", "b.rtf", "Desktop"},
                                         {"tripwire", std::nullopt},
                                         {"watched-app", "Notes"},
                                         {"watched-folder", std::nullopt}};
    EXPECT_EQ(joinedNames(std::vector<WatchedOpening>{}), std::nullopt);
    EXPECT_EQ(joinedNames(std::vector<WatchedOpening>(openings.begin(), openings.begin() + 1)), "'a.txt'");
    EXPECT_EQ(joinedNames(std::vector<WatchedOpening>(openings.begin(), openings.begin() + 2)),
              "'a.txt' and 'b.rtf' (a tripwire in Desktop)");
    EXPECT_EQ(joinedNames(std::vector<WatchedOpening>(openings.begin(), openings.begin() + 3)),
              "'a.txt', 'b.rtf' (a tripwire in Desktop) and a tripwire file (a tripwire)");
    EXPECT_EQ(joinedNames(std::vector<WatchedOpening>(openings.begin(), openings.begin() + 4)),
              "'a.txt', 'b.rtf' (a tripwire in Desktop) and a tripwire file (a tripwire), and 1 more");
    EXPECT_EQ(joinedNames(openings),
              "'a.txt', 'b.rtf' (a tripwire in Desktop) and a tripwire file (a tripwire), and 2 more");
}

TEST(RowValuesTest, VaultAndSilencedWords) {
    struct Case {
        vestagon::VaultFacts facts;
        const char* words;
    };
    const Case cases[] = {{{}, "Off"},
                          {{.signedIn = true}, "Not set up"},
                          {{.signedIn = true, .setupStarted = true}, "Not finished"},
                          {{.signedIn = true, .sharedWithOrg = true, .setupStarted = true}, "Shared"},
                          {{.signedIn = true, .setUp = true, .saving = true}, "On"},
                          {{.signedIn = true, .setUp = true}, "Off"}};
    for (const auto& c : cases) EXPECT_EQ(vestagon::vaultWords(c.facts), c.words);
    EXPECT_EQ(vestagon::silencedWords(false, true, true), "Off");
    EXPECT_EQ(vestagon::silencedWords(true, false, true), "Off");
    EXPECT_EQ(vestagon::silencedWords(true, true, false), "On");
    EXPECT_EQ(vestagon::silencedWords(true, true, true), "On, with photo");
}

TEST(DeviceNoticesTest, RowsKeepOrderAndNameAnUnnamedDevice) {
    vestagon::OtherDeviceNotice named;
    named.device = "Ann's Phone";
    named.kind = "armed";
    named.at = noon;
    vestagon::OtherDeviceNotice unnamed = named;
    unnamed.device.reset();
    auto rows = vestagon::deviceNotices({named, unnamed, unnamed});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].deviceName, "Ann's Phone");
    EXPECT_EQ(rows[1].deviceName, "One of your devices");
    EXPECT_EQ(rows[1].id, rows[2].id) << "the id text stays as it is";
    EXPECT_EQ(rows[0].wording, named.sentence());
    EXPECT_TRUE(vestagon::deviceNotices({}).empty());
}

}  // namespace
