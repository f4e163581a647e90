// What a Linux user reads: every screen of the gallery and the program's tables of texts, looked through for
// the names of places and keys of another system (its settings app, its menu bar, its lock keys, its
// fingerprint sensor). The words that stay on purpose are listed here, each with its reason.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "Kestrane/app/ProblemReport.h"
#include "Kestrane/core/UnlockWording.h"
#include "Kestrane/core/WatchHitWording.h"
#include "Kestrane/upkeep/WhatsNew.h"
#include "Kestrane/views/advanced/DashboardWording.h"
#include "Kestrane/views/extras/WatchListWording.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ViewGraph.h"
#include "tests/support/OffscreenUi.h"
#include "tools/gallery/AccountScreens.h"
#include "tools/gallery/AdvancedScreens.h"
#include "tools/gallery/DevicesScreens.h"
#include "tools/gallery/ExtrasScreens.h"
#include "tools/gallery/GalleryPages.h"
#include "tools/gallery/HistoryScreens.h"
#include "tools/gallery/OnboardingScreens.h"
#include "tools/gallery/SettingsScreens.h"
#include "tools/gallery/VaultScreens.h"

namespace {

using namespace platform::ui;

// Places, keys and devices that do not exist on a Linux desktop.
const std::regex& foreignPlace() {
    static const std::regex pattern(
        R"(\bMacs?\b|macOS|Touch ID|Optic ID|menu bar|System Settings|System Preferences|Login Items|Control-Command|)"
        R"(Command-|⌘|\bFinder\b|\bDock\b|Quick Look|iCloud|Applications folder|App Store|keychain)");
    return pattern;
}

// Texts that keep the word on purpose. "Mac" alone is what the service is sent (and what a field shows
// before it is filled) for a computer or organisation without a name: the service relies on it.
bool allowed(const std::string& text) { return text == "Mac"; }

struct Finding {
    std::string where;
    std::string text;
};

void look(const std::string& where, const std::string& text, std::vector<Finding>& found) {
    if (!allowed(text) && std::regex_search(text, foreignPlace())) found.push_back({where, text});
}

// Every text a person can read or hear on the screen, hidden variants of a fitting text included.
void lookAtScreen(const gallery::Section& screen, std::vector<Finding>& found) {
    ViewGraph graph(screen.content);
    Inspector ui(graph);
    ui.root().visit([&](const Node& n) {
        if (n.kind == NodeKind::text) look(screen.name, n.as<TextData>().text, found);
        if (n.kind == NodeKind::textField) look(screen.name, n.as<TextFieldData>().placeholder, found);
        const auto& said = n.semantics;
        for (const auto& words : {said.accessibilityLabel, said.accessibilityValue, said.navigationTitle})
            if (words) look(screen.name, *words, found);
        look(screen.name, n.semantics.help, found);
        return true;
    });
}

std::string report(const std::vector<Finding>& found) {
    std::string out;
    for (const auto& f : found) out += "  " + f.where + ": " + f.text + "\n";
    return out;
}

class LinuxWordsTest : public testsupport::OffscreenUiTest {};

TEST_F(LinuxWordsTest, TheLookoutCatchesEachForeignPlaceAndLetsTheServiceStandInPass) {
    std::vector<Finding> found;
    for (const char* text : {"Lock your Mac (Control-Command-Q).", "Open System Settings", "Use Touch ID",
                             "Turn it on from the menu bar.", "macOS doesn't let any app", "opened from Finder"})
        look("sample", text, found);
    EXPECT_EQ(found.size(), 6u) << report(found);
    found.clear();
    for (const char* text : {"Mac", "Machine", "Lock your computer (Super+L).", "Use the fingerprint reader"})
        look("sample", text, found);
    EXPECT_TRUE(found.empty()) << report(found);
}

TEST_F(LinuxWordsTest, NoScreenOfTheGallerySendsTheOwnerToAPlaceLinuxHasNot) {
    std::vector<gallery::Section> screens = gallery::sections();
    for (auto part :
         {gallery::accountScreens, gallery::extrasScreens, gallery::vaultScreens, gallery::advancedScreens,
          gallery::devicesScreens, gallery::historyScreens, gallery::onboardingScreens, gallery::settingsScreens}) {
        auto more = part();
        ASSERT_FALSE(more.empty()) << "a part of the gallery has no screens";
        for (auto& s : more) screens.push_back(std::move(s));
    }
    std::vector<Finding> found;
    for (const auto& screen : screens) lookAtScreen(screen, found);
    EXPECT_TRUE(found.empty()) << "texts naming another system's places:\n" << report(found);
}

TEST_F(LinuxWordsTest, NoTableOfTextsSendsTheOwnerToAPlaceLinuxHasNot) {
    std::vector<Finding> found;
    for (const auto& release : vestagon::WhatsNew::releases())
        for (const auto& item : release.items) {
            look("What's New " + release.version, item.title, found);
            look("What's New " + release.version, item.detail, found);
            if (item.button) look("What's New " + release.version, *item.button, found);
        }

    look("problem report subject", vestagon::ProblemReport::subject, found);
    for (bool on : {false, true})
        look("problem report body",
             vestagon::ProblemReport::body(vestagon::ProblemReport::currentAbout(on), std::nullopt), found);

    using platform::CaptureAuthorization;
    using platform::LoginItemStatus;
    const platform::Date now = platform::Date::now();
    std::vector<vestagon::ReadinessFacts> facts;
    for (auto login : {LoginItemStatus::notRegistered, LoginItemStatus::enabled, LoginItemStatus::requiresApproval,
                       LoginItemStatus::notFound})
        for (auto camera : {CaptureAuthorization::notDetermined, CaptureAuthorization::restricted,
                            CaptureAuthorization::denied, CaptureAuthorization::authorized})
            for (auto notices : {vestagon::PermissionState::notAsked, vestagon::PermissionState::allowed,
                                 vestagon::PermissionState::denied})
                facts.push_back({.login = login,
                                 .camera = camera,
                                 .notifications = notices,
                                 .email = "a@example.com",
                                 .updateAvailable = "1.6",
                                 .installsAtLock = true,
                                 .shortVersion = "1.5"});
    for (const auto& f : facts)
        for (const auto& row : vestagon::readinessRows(f, now)) {
            look("readiness " + row.id, row.title, found);
            look("readiness " + row.id, row.state, found);
            if (row.button) look("readiness " + row.id, *row.button, found);
            if (row.note) look("readiness " + row.id, *row.note, found);
        }

    for (const char* kind : {"watched-file", "watched-folder", "watched-app", "tripwire", "power-unplugged",
                             "lid-closed", "idle-return", "unlock"}) {
        for (const char* name : {"", "Taxes.pdf"}) {
            look(std::string("notice ") + kind, vestagon::openedNoticeTitle(kind, name), found);
            look(std::string("watch hit ") + kind, vestagon::watchHitWording(kind, name), found);
            if (auto headline = vestagon::triggerHeadline(std::string(kind), std::string(name)))
                look(std::string("guarded ") + kind, *headline, found);
        }
    }
    for (std::size_t count : {1u, 3u}) look("not watched", vestagon::notWatchedNote(count), found);

    EXPECT_TRUE(found.empty()) << "texts naming another system's places:\n" << report(found);
}

}  // namespace
