// The dashboard pane over a store on virtual time: the state it words, what its actions do while the
// history is locked or open, its sheets, the scroll to the checklist, the permission read on activation, and
// the minute boundary.
#include <gtest/gtest.h>

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/views/advanced/DashboardPane.h"
#include "platform/system/SessionNotices.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/MinuteTimeline.h"
#include "platform/ui/ViewGraph.h"
#include "shared/TextLocale.h"
#include "tests/support/StoreTestBed.h"

namespace {

using namespace platform::ui;
using vestagon::DashboardFacts;
using vestagon::DashboardPane;
using vestagon::DripFeature;
using vestagon::FeatureSet;
using vestagon::MainPane;
using vestagon::PermissionState;
using vestagon::UnlockEvent;
using vestagon::WatchTarget;

const platform::Date noon = platform::Date::fromSince1970(1780329600);

WatchTarget target(WatchTarget::Kind kind, std::string name) {
    WatchTarget t;
    t.kind = kind;
    t.displayName = std::move(name);
    return t;
}

UnlockEvent opened(std::string name) {
    UnlockEvent e;
    e.id = platform::UUID::random();
    e.date = noon.adding(-3600);
    e.trigger = UnlockEvent::Trigger{"watched-file", std::move(name)};
    e.photoFiles = {"A.jpg"};
    return e;
}

TEST(DashboardStateTest, WhatTheStateShowsByGuardFeaturesAndHistory) {
    vestagon::ScopedTextLocale pin("en_US", "America/New_York");
    int photoReads = 0;
    auto photo = [&](const std::string&) {
        ++photoReads;
        return std::optional<Bitmap>(Bitmap(1, 1, {0, 0, 0, 255}));
    };
    vestagon::OtherDeviceNotice notice;
    notice.kind = "armed";
    notice.at = noon;
    DashboardFacts f{
        .unlocks = vestagon::DashboardUnlocks::of({opened("Tax.pdf")}),
        .features = FeatureSet{{DripFeature::watched}},
        .targets = {target(WatchTarget::Kind::file, "Tax.pdf"), target(WatchTarget::Kind::tripwire, "Keys")},
        .visibleNotices = {notice}};

    // Off and locked: names and last opened are shown; the card is locked; no notices.
    auto s = vestagon::dashboardState(f, PermissionState::notAsked, photo, noon);
    EXPECT_EQ(s.watchedNames, "'Tax.pdf'") << "the tripwire is not visible without its feature";
    EXPECT_EQ(s.lastOpened, "'Tax.pdf', today at 11:00\u202fAM");
    ASSERT_TRUE(s.unconfirmed);
    EXPECT_TRUE(s.unconfirmed->photosLocked);
    EXPECT_FALSE(s.unconfirmed->image);
    EXPECT_EQ(photoReads, 0) << "a locked photo is not even read";
    EXPECT_TRUE(s.notices.empty());
    EXPECT_EQ(s.silenced, std::nullopt);

    // Open history: the photo and the notices.
    f.historyUnlocked = true;
    s = vestagon::dashboardState(f, PermissionState::notAsked, photo, noon);
    EXPECT_TRUE(s.unconfirmed->image);
    EXPECT_EQ(s.notices.size(), 1u);

    // On: no names, no last opened; "since" from the seconds on.
    f.armed = true;
    f.secondsOn = 600;
    f.armedBy = "owner";
    s = vestagon::dashboardState(f, PermissionState::notAsked, photo, noon);
    EXPECT_EQ(s.watchedNames, std::nullopt);
    EXPECT_EQ(s.lastOpened, std::nullopt);
    EXPECT_EQ(s.since, noon.adding(-600));
    EXPECT_EQ(s.turnedOn, "turned on by you");

    // A lone tripwire shows the section even with no features; backstop adds the silenced row.
    f.features = FeatureSet{{DripFeature::backstop}};
    s = vestagon::dashboardState(f, PermissionState::notAsked, photo, noon);
    EXPECT_TRUE(s.showsWatched);
    EXPECT_EQ(s.silenced, "Off");
    f.targets = {target(WatchTarget::Kind::file, "Tax.pdf")};
    s = vestagon::dashboardState(f, PermissionState::notAsked, photo, noon);
    EXPECT_FALSE(s.showsWatched);
}

TEST(PermissionStateTest, EveryAuthorizationMaps) {
    using platform::NotificationAuthorization;
    EXPECT_EQ(vestagon::permissionState(NotificationAuthorization::notDetermined), PermissionState::notAsked);
    EXPECT_EQ(vestagon::permissionState(NotificationAuthorization::denied), PermissionState::denied);
    for (auto s : {NotificationAuthorization::authorized, NotificationAuthorization::provisional,
                   NotificationAuthorization::ephemeral})
        EXPECT_EQ(vestagon::permissionState(s), PermissionState::allowed);
    EXPECT_EQ(vestagon::permissionState(static_cast<NotificationAuthorization>(42)), PermissionState::denied);
}

class DashboardPaneTest : public testsupport::StoreTestBed {
protected:
    vestagon::ScopedTextLocale pin{"en_US", "America/New_York"};
    FeatureSet features{{DripFeature::backstop}};
    std::optional<platform::Date> lastCheckIn;
    bool rowAsked = false;
    int permissionReads = 0;
    PermissionState permission = PermissionState::allowed;
    int cleared = 0;
    std::vector<vestagon::OtherDeviceNotice> notices;
    std::vector<std::string> shown;
    std::optional<double> secondsOn;
    platform::CaptureAuthorization camera = platform::CaptureAuthorization::notDetermined;
    /// Announces a change of the plain facts above, as a shared object or the folder watch would.
    platform::ObservableObject factsSource;
    /// A value no object announces, as the check-in watch's.
    platform::Published<int> checkIns;
    int factsReads = 0;
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;

    void showPane() {
        DashboardPane::Sources sources;
        sources.store = store;
        sources.observed = {store.get(), &factsSource};
        sources.changes = {checkIns.publisher().signal()};
        sources.facts = [this] {
            ++factsReads;
            return DashboardFacts{.armed = store->armed.get(),
                                  .secondsOn = secondsOn,
                                  .unlocks = vestagon::DashboardUnlocks::of(store->events.get()),
                                  .historyUnlocked = store->historyUnlocked.get(),
                                  .lastCheckIn = lastCheckIn,
                                  .features = features,
                                  .camera = camera,
                                  .visibleNotices = notices};
        };
        sources.notificationPermission = [this]() -> platform::Async<PermissionState> {
            ++permissionReads;
            co_return permission;
        };
        sources.showRowRequested = [this] { return rowAsked; };
        sources.resetShowRowRequested = [this] { rowAsked = false; };
        sources.clearNotices = [this] { ++cleared; };
        sources.sheet = [](DashboardPane::DashboardSheet which) {
            return Text(which == DashboardPane::DashboardSheet::silenced ? "silenced sheet" : "alerts sheet");
        };
        graph = std::make_unique<ViewGraph>([this, sources] {
            return DashboardPane{sources, [this](MainPane p) { shown.push_back(std::string(vestagon::text(p))); },
                                 [this](std::optional<platform::UUID> id) {
                                     shown.push_back("unlock " + (id ? id->uuidString() : std::string("none")));
                                 }};
        });
        ui = std::make_unique<Inspector>(*graph);
        ui->root();
        rt.runUntilIdle();
    }
    void changed() {
        factsSource.objectWillChange.send({});
        rt.runUntilIdle();
    }
    std::optional<std::string> scrollTarget() {
        const Node* scroll = ui->find([](const Node& n) { return n.kind == NodeKind::scroll; });
        if (!scroll) return std::nullopt;
        const auto& d = scroll->as<ScrollData>();
        return d.target ? d.target->get() : std::nullopt;
    }
};

TEST_F(DashboardPaneTest, ALockedHistoryLeadsThatWasMeToTheUnlocksAndNeverDeletes) {
    armedStore();
    const auto id = unlockInHand();
    showPane();
    EXPECT_TRUE(ui->press("That was me…"));
    EXPECT_EQ(shown, std::vector<std::string>{"unlock " + id.uuidString()});
    EXPECT_FALSE(ui->alert());
    EXPECT_EQ(store->events.get().size(), 1u) << "markWasMe is never reached";

    // Open history: the dialog; a history lock closes it.
    testsupport::writable(store->historyUnlocked) = true;
    changed();
    EXPECT_TRUE(ui->press("That was me…"));
    ASSERT_TRUE(ui->alert());
    EXPECT_EQ(ui->alert()->title, "Was this you?");
    store->lockHistory();
    changed();
    EXPECT_FALSE(ui->alert());
    EXPECT_EQ(store->events.get().size(), 1u);
}

TEST_F(DashboardPaneTest, OtherDevicesAndClearOnlyWhileTheHistoryIsOpen) {
    launchStore();
    vestagon::OtherDeviceNotice n;
    n.device = "Ann's Phone";
    n.kind = "armed";
    n.at = platform::Date::now();
    notices = {n};
    showPane();
    EXPECT_FALSE(ui->hasText("Ann's Phone"));
    EXPECT_FALSE(ui->button("Clear"));
    testsupport::writable(store->historyUnlocked) = true;
    changed();
    EXPECT_TRUE(ui->hasText("Ann's Phone"));
    EXPECT_TRUE(ui->press("Clear"));
    EXPECT_EQ(cleared, 1);
    EXPECT_TRUE(ui->press("Ann's Phone"));
    EXPECT_EQ(shown, std::vector<std::string>{"devices"});
}

TEST_F(DashboardPaneTest, TheBackstopGoingAwayClosesOnlyTheSilencedSheet) {
    launchStore();
    features = FeatureSet{{DripFeature::backstop, DripFeature::watched}};
    showPane();
    EXPECT_TRUE(ui->press("Email alerts"));
    ASSERT_TRUE(ui->hasSheet());
    EXPECT_TRUE(ui->sheet().hasText("alerts sheet"));
    features = FeatureSet{{DripFeature::watched}};
    changed();
    EXPECT_TRUE(ui->hasSheet()) << "the alerts sheet stays";
    EXPECT_TRUE(ui->sheet().press("Done"));
    rt.runUntilIdle();
    EXPECT_FALSE(ui->hasSheet());

    features = FeatureSet{{DripFeature::backstop, DripFeature::watched}};
    changed();
    EXPECT_TRUE(ui->press("If Vestagon is silenced"));
    EXPECT_TRUE(ui->sheet().hasText("silenced sheet"));
    features = FeatureSet{{DripFeature::watched}};
    changed();
    EXPECT_FALSE(ui->hasSheet());
}

TEST_F(DashboardPaneTest, AnUpdateRowRequestIsResetAtOnceAndScrolledOneTurnLater) {
    launchStore();
    rowAsked = true;
    showPane();
    EXPECT_FALSE(rowAsked);
    EXPECT_EQ(scrollTarget(), "readiness");
}

TEST_F(DashboardPaneTest, ActivationReadsThePermissionAgain) {
    launchStore();
    permission = PermissionState::denied;
    showPane();
    EXPECT_EQ(permissionReads, 1);
    EXPECT_TRUE(ui->textContaining("No notification server is running on your desktop"));
    EXPECT_FALSE(ui->button("Open Notification Settings…")) << "no button that opens nothing";
    permission = PermissionState::allowed;
    platform::runtime().notices().post(platform::application_notice::didBecomeActive);
    rt.runUntilIdle();
    EXPECT_EQ(permissionReads, 2);
    EXPECT_FALSE(ui->textContaining("No notification server is running on your desktop"));
}

TEST_F(DashboardPaneTest, JustNowBecomesOneMinuteAgoAtTheMinuteBoundary) {
    launchStore();
    const platform::Date now = platform::Date::now();
    const double wait = platform::ui::secondsToNextMinute(now);
    lastCheckIn = now.adding(wait - 60);
    showPane();
    EXPECT_TRUE(ui->textContaining("Last check-in just now."));
    rt.advance(wait);
    rt.runUntilIdle();
    EXPECT_TRUE(ui->textContaining("Last check-in 1 minute ago."));
}

TEST_F(DashboardPaneTest, AMinuteBoundaryRendersOnceReadsNothingAndChangesOnlyTheWordsOfTime) {
    armedStore();
    (void)unlockInHand();
    rt.advance(600);  // the unlock's photos and report settle first
    rt.runUntilIdle();
    const platform::Date now = platform::Date::now();
    const double wait = platform::ui::secondsToNextMinute(now);
    lastCheckIn = now.adding(wait - 60);
    secondsOn = 7200;
    showPane();
    const int reads = factsReads;
    const auto renders = graph->renderCount();
    auto before = ui->texts();
    const auto since = ui->textContaining("Since ");
    ASSERT_TRUE(since);
    const std::string sinceWords = since->joinedText();

    rt.advance(wait);
    rt.runUntilIdle();
    EXPECT_EQ(factsReads, reads) << "the minute words the facts it has";
    EXPECT_EQ(graph->renderCount(), renders + 1);
    auto after = ui->texts();
    ASSERT_EQ(after.size(), before.size());
    std::vector<std::pair<std::string, std::string>> moved;
    for (std::size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i]) moved.emplace_back(before[i], after[i]);
    ASSERT_EQ(moved.size(), 1u) << "only the header's sentence words a time that moved";
    EXPECT_NE(moved[0].second.find("Last check-in 1 minute ago."), std::string::npos) << moved[0].second;
    ASSERT_TRUE(ui->textContaining("Since "));
    EXPECT_EQ(ui->textContaining("Since ")->joinedText().substr(0, sinceWords.find('.')),
              sinceWords.substr(0, sinceWords.find('.')))
        << "the guard's start stays where it was, though its seconds on were read a minute ago";

    rt.advance(180);
    rt.runUntilIdle();
    EXPECT_TRUE(ui->textContaining("Last check-in 4 minutes ago."));
}

TEST_F(DashboardPaneTest, AnAnnouncedChangeIsShownAtOnceAndReadOnce) {
    launchStore();
    showPane();
    EXPECT_TRUE(ui->hasText("Not asked yet"));
    const platform::Date now = platform::Date::now();

    struct Case {
        const char* what;
        std::function<void()> change;
        std::string shown;
    };
    const std::vector<Case> cases{
        {"a camera the folder watch saw plugged in",
         [&] {
             camera = platform::CaptureAuthorization::authorized;
             // Announced twice in one turn, as a folder watch may: one reading.
             factsSource.objectWillChange.send({});
             factsSource.objectWillChange.send({});
         },
         "Allowed"},
        {"a check-in that no object announces",
         [&] {
             lastCheckIn = now;
             checkIns = 1;
         },
         "Last check-in just now."},
    };
    for (const auto& c : cases) {
        const int reads = factsReads;
        c.change();
        rt.runUntilIdle();
        EXPECT_EQ(factsReads, reads + 1) << c.what;
        EXPECT_TRUE(ui->textContaining(c.shown)) << c.what;
    }
    EXPECT_TRUE(platform::Date::now() == now) << "no time passed";
}

}  // namespace
