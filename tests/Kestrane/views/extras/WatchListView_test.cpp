// The watch list page over a real watch list in a temporary folder: which targets are listed, batch adds
// through the panel, the owner rule of all four actions, the tripwire sheet and the check of missing targets.
#include <gtest/gtest.h>

#include "Kestrane/account/FeatureFlags.h"
#include "Kestrane/extras/WatchList.h"
#include "Kestrane/views/extras/WatchListView.h"
#include "Kestrane/views/extras/WatchListWording.h"
#include "tests/Kestrane/extras/ExtrasFixtures.h"
#include "tests/Kestrane/views/owner/OwnerProofTest.h"
#include "tests/support/FakeBookmarks.h"
#include "tests/support/FakeFilePanel.h"

namespace {

using namespace platform::ui;
using vestagon::DripFeature;
using vestagon::FeatureFlags;
using vestagon::FeatureSet;
using vestagon::WatchList;
using vestagon::WatchListLayout;
using vestagon::WatchListView;
using vestagon::WatchTarget;

const char* addFiles = "Add file or folder…";
const char* addApp = "Add app…";
const char* createTripwire = "Create a tripwire…";
const char* choose = "Choose where to put it…";

class WatchListViewTest : public ownertest::OwnerProofTest {
protected:
    testsupport::TempDir files;
    std::shared_ptr<testsupport::FakeBookmarks> bookmarks = std::make_shared<testsupport::FakeBookmarks>();
    std::shared_ptr<WatchList> list = std::make_shared<WatchList>(dir / "watch-list.json", "com.quorix.vestagon",
                                                                  bookmarks);
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir / "flags-defaults.json");
    std::shared_ptr<FeatureFlags> flags = FeatureFlags::make(
        {.serviceURL = *platform::URL::parse("https://vestagon.invalid/"), .defaults = defaults});
    std::shared_ptr<testsupport::FakeFilePanel> panel = std::make_shared<testsupport::FakeFilePanel>();
    std::set<std::string> installedApps;
    int appLookups = 0;
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;

    void features(std::set<DripFeature> on) { flags->current = FeatureSet{std::move(on)}; }
    WatchListView view() {
        WatchListView v;
        v.list = list;
        v.features = flags;
        v.store = store;
        v.panel = panel;
        v.appInstalled = [this](const std::string& id) {
            ++appLookups;
            return installedApps.count(id) != 0;
        };
        return v;
    }
    void open(bool armed, std::set<DripFeature> on = {DripFeature::watched, DripFeature::tripwires}) {
        start(false, false, armed);
        features(std::move(on));
        graph = std::make_unique<ViewGraph>([this] { return view(); });
        ui = std::make_unique<Inspector>(*graph);
        ui->root();
        settle();
    }
    void press(std::string_view title) {
        ASSERT_TRUE(ui->press(title)) << title;
        settle();
    }
    std::filesystem::path file(const std::string& name) {
        auto path = files / name;
        extrastest::put(path, "x");
        return path;
    }
    std::filesystem::path app(const std::string& id) {
        auto path = files / "applications" / (id + ".desktop");
        extrastest::put(path, "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=true\n");
        return path;
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto& t : list->targets.get()) out.push_back(t.displayName);
        return out;
    }
};

TEST_F(WatchListViewTest, ABatchAddsEveryItemItCanAndShowsOnlyTheFirstRefusal) {
    auto taxes = file("taxes.pdf");
    open(false);
    ASSERT_EQ(list->addFileOrFolder(taxes.string()), std::nullopt);
    auto folder = files / "Projects";
    std::filesystem::create_directories(folder);
    panel->answers.push_back(std::vector<std::string>{file("notes.txt").string(), taxes.string(), folder.string(),
                                                      (files / "gone.txt").string()});
    press(addFiles);
    ASSERT_EQ(panel->opened.size(), 1u);
    const OpenPanelOptions& o = panel->opened[0];
    EXPECT_TRUE(o.canChooseFiles && o.canChooseDirectories && o.allowsMultipleSelection);
    EXPECT_EQ(o.prompt, "Watch");
    EXPECT_EQ(o.message, WatchListLayout::filesIntro);
    EXPECT_EQ(names(), (std::vector<std::string>{"taxes.pdf", "notes.txt", "Projects"}));
    EXPECT_TRUE(ui->hasText("'taxes.pdf' is already watched."));
    EXPECT_TRUE(ui->hasText("Projects"));

    // A cancelled panel changes nothing; the next action clears the problem.
    press(addApp);
    EXPECT_FALSE(ui->hasText("'taxes.pdf' is already watched."));
    EXPECT_EQ(panel->opened.back().nameFilters, std::vector<std::string>{"*.desktop"});
    EXPECT_EQ(panel->opened.back().directory, std::optional<std::string>("/usr/share/applications"));
    EXPECT_EQ(list->targets.get().size(), 3u);

    // Applications: a desktop entry is added, anything else is not an app.
    panel->answers.push_back(std::vector<std::string>{taxes.string(), app("org.example.Editor").string()});
    press(addApp);
    EXPECT_TRUE(ui->hasText("That isn't an app Vestagon can watch."));
    EXPECT_EQ(list->targets.get().back().bundleID, std::optional<std::string>("org.example.Editor"));
}

TEST_F(WatchListViewTest, WhileOnAllFourActionsAskWithTheSameWordsAndAnAbandonedProofChangesNothing) {
    auto taxes = file("taxes.pdf");
    ASSERT_EQ(list->addFileOrFolder(taxes.string()), std::nullopt);
    open(true);
    for (const char* action : {addFiles, addApp, createTripwire, "Remove taxes.pdf"}) {
        ASSERT_TRUE(ui->press(action)) << action;
        settle();
        ASSERT_TRUE(ui->hasSheet()) << action;
        EXPECT_TRUE(ui->sheet().hasText(WatchListView::changeSubtitle)) << action;
        EXPECT_TRUE(ui->sheet().pressShortcut("escape"));
        settle();
    }
    EXPECT_TRUE(panel->opened.empty());
    EXPECT_EQ(list->targets.get().size(), 1u);
    EXPECT_FALSE(ui->hasSheet());

    // Proved: the removal runs.
    ASSERT_TRUE(ui->press("Remove taxes.pdf"));
    settle();
    Inspector sheet = ui->sheet();
    enter(sheet, "", "123456");
    EXPECT_TRUE(list->targets.get().empty());
}

TEST_F(WatchListViewTest, TheTripwireSheetChecksTheNameKeepsItWhenThePanelIsCancelledAndPassesItAsTyped) {
    open(false);
    press(createTripwire);
    ASSERT_TRUE(ui->hasSheet());
    ASSERT_TRUE(ui->sheet().type("Bank details", "   "));
    settle();
    EXPECT_TRUE(ui->sheet().isDisabled(choose));
    EXPECT_TRUE(ui->sheet().submit("Bank details"));
    settle();
    EXPECT_TRUE(panel->opened.empty()) << "spaces open no panel";

    ASSERT_TRUE(ui->sheet().type("Bank details", "a/b"));
    settle();
    ASSERT_TRUE(ui->sheet().press(choose));
    settle();
    ASSERT_TRUE(ui->hasSheet());
    EXPECT_TRUE(ui->sheet().hasText("A name can't include a slash or a colon."));
    EXPECT_TRUE(panel->opened.empty());
    ASSERT_TRUE(ui->sheet().type("Bank details", " Bank details"));
    settle();
    EXPECT_FALSE(ui->sheet().hasText("A name can't include a slash or a colon.")) << "typing clears the problem";

    // Cancelled: the sheet stays with the name.
    ASSERT_TRUE(ui->sheet().press(choose));
    settle();
    ASSERT_EQ(panel->opened.size(), 1u);
    EXPECT_FALSE(panel->opened[0].canChooseFiles);
    EXPECT_TRUE(panel->opened[0].canChooseDirectories && panel->opened[0].canCreateDirectories);
    EXPECT_FALSE(panel->opened[0].allowsMultipleSelection);
    EXPECT_EQ(panel->opened[0].prompt, "Put it here");
    ASSERT_TRUE(ui->hasSheet());
    EXPECT_EQ(ui->sheet().field("Bank details")->as<TextFieldData>().text.get(), " Bank details");

    auto place = files / "Documents";
    std::filesystem::create_directories(place);
    panel->answers.push_back(std::vector<std::string>{place.string()});
    ASSERT_TRUE(ui->sheet().submit("Bank details"));
    settle();
    EXPECT_FALSE(ui->hasSheet());
    ASSERT_EQ(list->targets.get().size(), 1u);
    EXPECT_EQ(list->targets.get()[0].kind, WatchTarget::Kind::tripwire);
    EXPECT_TRUE(std::filesystem::exists(place / "Bank details.rtf"));
    EXPECT_TRUE(ui->hasText("Bank details"));

    // A second one of the same name there is refused in the sheet.
    press(createTripwire);
    ASSERT_TRUE(ui->sheet().type("Bank details", "Bank details"));
    panel->answers.push_back(std::vector<std::string>{place.string()});
    ASSERT_TRUE(ui->sheet().press(choose));
    settle();
    ASSERT_TRUE(ui->hasSheet());
    EXPECT_EQ(list->targets.get().size(), 1u);
    EXPECT_TRUE(ui->sheet().textContaining("There's already a file called 'Bank details' there."));
}

TEST_F(WatchListViewTest, MissingTargetsAreMarkedAndCheckedAgainOnlyWhenTheKeyChanges) {
    auto taxes = file("taxes.pdf");
    ASSERT_EQ(list->addFileOrFolder(taxes.string()), std::nullopt);
    ASSERT_EQ(list->addApp("org.example.Editor", "Editor"), std::nullopt);
    ASSERT_EQ(list->addApp("org.example.Mail", "Mail"), std::nullopt);
    installedApps = {"org.example.Editor", "org.example.Mail"};
    std::filesystem::remove(taxes);
    installedApps.erase("org.example.Mail");
    open(false);
    EXPECT_EQ(appLookups, 2);
    int problems = 0;
    for (const auto& t : ui->texts()) problems += t == WatchListView::cantBeFound;
    EXPECT_EQ(problems, 2) << "the deleted file and the removed entry";

    // The last-used date alone doesn't run the check again; a new target does.
    list->markUsed(list->targets.get()[1].id, platform::Date::fromSince2001(1000));
    settle();
    EXPECT_EQ(appLookups, 2);
    ASSERT_EQ(list->addApp("org.example.Notes", "Notes"), std::nullopt);
    settle();
    EXPECT_EQ(appLookups, 5);

    // Removing a missing one works as for any row.
    ASSERT_TRUE(ui->press("Remove taxes.pdf"));
    settle();
    EXPECT_EQ(names(), (std::vector<std::string>{"Editor", "Mail", "Notes"}));
}

TEST_F(WatchListViewTest, WithTheSwitchesOffATripwireIsListedPausedAndOtherTargetsAreCounted) {
    auto place = files / "Documents";
    std::filesystem::create_directories(place);
    ASSERT_EQ(list->createTripwire("Passwords", place.string()), std::nullopt);
    ASSERT_EQ(list->addFileOrFolder(file("taxes.pdf").string()), std::nullopt);
    open(false, {});
    EXPECT_TRUE(ui->hasText(WatchListLayout::neitherIntro));
    EXPECT_TRUE(ui->hasText("Passwords"));
    EXPECT_TRUE(ui->hasText(vestagon::pausedTripwireDetail(list->targets.get()[0].placeName)));
    EXPECT_FALSE(ui->hasText("taxes.pdf"));
    EXPECT_TRUE(ui->hasText(vestagon::notWatchedNote(1)));
    EXPECT_FALSE(ui->button(createTripwire));

    features({DripFeature::watched, DripFeature::tripwires});
    settle();
    EXPECT_TRUE(ui->hasText("taxes.pdf"));
    EXPECT_FALSE(ui->hasText(vestagon::notWatchedNote(1)));
    EXPECT_TRUE(ui->hasText(vestagon::rowDetail(WatchTarget::Kind::tripwire, list->targets.get()[0].placeName)));
}

}  // namespace
