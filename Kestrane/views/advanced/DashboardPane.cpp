#include "Kestrane/views/advanced/DashboardPane.h"

#include <algorithm>

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/core/UnlockWording.h"
#include "Kestrane/design/EventWording.h"
#include "Kestrane/views/advanced/NoticeTask.h"
#include "Kestrane/views/advanced/PaneSheet.h"
#include "Kestrane/views/advanced/WasMeDialog.h"
#include "platform/runtime/Runtime.h"
#include "platform/system/SessionNotices.h"
#include "platform/ui/MinuteTimeline.h"

namespace vestagon {

using namespace platform::ui;

namespace {

bool visible(const WatchTarget& t, const FeatureSet& features) {
    return features.contains(t.kind == WatchTarget::Kind::tripwire ? DripFeature::tripwires : DripFeature::watched);
}

std::optional<std::string> lastOpened(const std::optional<UnlockEvent>& opening, platform::Date now) {
    if (!opening || (!opening->trigger && opening->alsoOpened.empty())) return std::nullopt;
    const UnlockEvent::Trigger& item = opening->trigger ? *opening->trigger : opening->alsoOpened.front();
    return watchedKindWords(item.kind, item.name) + ", " + relativeDayAt(opening->date, now);
}

}  // namespace

DashboardUnlocks DashboardUnlocks::of(const std::vector<UnlockEvent>& events) {
    DashboardUnlocks unlocks;
    unlocks.count = static_cast<int>(events.size());
    if (!events.empty()) unlocks.newest = events.front();
    auto opening = std::find_if(events.begin(), events.end(),
                                [](const UnlockEvent& e) { return e.trigger || !e.alsoOpened.empty(); });
    if (opening != events.end()) unlocks.newestOpening = *opening;
    return unlocks;
}

DashboardUnlocks DashboardUnlocks::of(const KestraneStore& store) {
    const auto& events = store.events.get();
    DashboardUnlocks unlocks;
    unlocks.count = static_cast<int>(events.size());
    if (!events.empty()) unlocks.newest = events.front();
    if (const UnlockEvent* opening = store.firstOpening()) unlocks.newestOpening = *opening;
    return unlocks;
}

DashboardLayout::State dashboardState(const DashboardFacts& f, PermissionState notifications,
                                      const std::function<std::optional<Bitmap>(const std::string&)>& photo,
                                      platform::Date now) {
    DashboardLayout::State s;
    s.armed = f.armed;
    s.blind = f.blind;
    if (f.secondsOn) s.since = now.adding(-*f.secondsOn);
    s.turnedOn = turnedOnWords(f.armedBy);
    s.recordsVideo = f.recordVideo;
    s.lastCheckIn = f.lastCheckIn;
    s.now = now;
    std::vector<TripwireSpot> tripwires;
    for (const auto& t : f.targets)
        if (t.kind == WatchTarget::Kind::tripwire) tripwires.push_back({t.displayName, t.placeName});
    if (f.unlocks.newest) {
        const UnlockEvent& first = *f.unlocks.newest;
        std::optional<Bitmap> image;
        if (f.historyUnlocked && !first.photoFiles.empty() && photo) image = photo(first.photoFiles.front());
        s.unconfirmed = unconfirmedCard(first, f.unlocks.count, image, !f.historyUnlocked, f.email, now, tripwires);
    }
    s.readiness = readinessRows({.login = f.login,
                                 .camera = f.camera,
                                 .cameraFound = f.cameraFound,
                                 .notifications = notifications,
                                 .email = f.email,
                                 .lastCheckIn = f.lastCheckIn,
                                 .updateAvailable = f.updateAvailable,
                                 .installsAtLock = f.installsAtLock,
                                 .shortVersion = f.shortVersion,
                                 .place = f.place},
                                now);
    bool anyTripwire = !tripwires.empty();
    s.showsWatched = f.features.contains(DripFeature::watched) || f.features.contains(DripFeature::tripwires) ||
                     anyTripwire;
    s.watched = f.watchedSummary;
    if (!f.armed) {
        std::vector<WatchedOpening> shown;
        for (const auto& t : f.targets)
            if (visible(t, f.features)) shown.push_back({std::string(names(t.kind).wire), t.displayName, t.placeName});
        s.watchedNames = joinedNames(shown);
        s.lastOpened = lastOpened(f.unlocks.newestOpening, now);
    }
    s.alerts = f.canSendAlerts ? "On" : "Off";
    s.vault = vaultWords(f.vault);
    s.capture = f.captureSummary;
    if (f.features.contains(DripFeature::backstop))
        s.silenced = silencedWords(f.email.has_value(), f.sendsWhenSilenced, f.includesFirstPhoto);
    s.email = f.email;
    if (f.historyUnlocked) s.notices = deviceNotices(f.visibleNotices);
    return s;
}

PermissionState permissionState(platform::NotificationAuthorization status) {
    using platform::NotificationAuthorization;
    switch (status) {
        case NotificationAuthorization::notDetermined: return PermissionState::notAsked;
        case NotificationAuthorization::authorized:
        case NotificationAuthorization::provisional:
        case NotificationAuthorization::ephemeral: return PermissionState::allowed;
        case NotificationAuthorization::denied: break;
    }
    return PermissionState::denied;
}

namespace {

using DashboardSheet = DashboardPane::DashboardSheet;

constexpr StateKey<PermissionState> kNotifications{"notifications"};
constexpr StateKey<int> kRefresh{"refresh"};
constexpr StateKey<std::optional<DashboardSheet>> kSheet{"sheet"};
constexpr StateKey<std::optional<UnlockEvent>> kWasMe{"wasMe"};
constexpr StateKey<std::optional<std::string>> kScrollTarget{"scrollTarget"};

/// The facts as last read, and the subscriptions that tell when a change has passed them by.
struct FactsMemo {
    std::optional<DashboardFacts> facts;
    /// The uptime of the reading: the guard has been on for that much longer since.
    double readAt = 0;
    /// The activation they were read for.
    int refresh = 0;
    bool stale = true;
    bool subscribed = false;
    std::vector<platform::AnyCancellable> watches;

    /// The facts at the uptime now.
    DashboardFacts now() const {
        DashboardFacts f = facts.value_or(DashboardFacts{});
        if (f.secondsOn) *f.secondsOn += platform::clockSeconds(platform::ClockKind::uptime) - readAt;
        return f;
    }
};
constexpr StateKey<std::shared_ptr<FactsMemo>> kFacts{"facts"};
constexpr StateKey<int> kChanges{"changes"};

/// The pane's view state.
struct PaneState {
    Binding<PermissionState> notifications;
    /// Moves on when the application becomes active: the layout is built anew, the facts and the permission
    /// read again.
    Binding<int> refresh;
    Binding<std::optional<DashboardSheet>> sheet;
    Binding<std::optional<UnlockEvent>> wasMe;
    Binding<std::optional<std::string>> scrollTarget;
    std::shared_ptr<FactsMemo> facts;
    /// Moves on when a change passed the facts by: the pane renders again and reads them.
    Binding<int> changes;

    static PaneState read(ViewContext& ctx) {
        return {ctx.state(kNotifications, PermissionState::notAsked),
                ctx.state(kRefresh, 0),
                ctx.state(kSheet, std::nullopt),
                ctx.state(kWasMe, std::nullopt),
                ctx.state(kScrollTarget, std::nullopt),
                ctx.state(kFacts, std::make_shared<FactsMemo>()).get(),
                ctx.state(kChanges, 0)};
    }
};

/// The facts, read again only when a change or an activation has passed the last reading by.
std::shared_ptr<const FactsMemo> currentFacts(const DashboardPane::Sources& src, const PaneState& st) {
    FactsMemo& memo = *st.facts;
    if (!memo.subscribed) {
        memo.subscribed = true;
        auto passed = [weak = std::weak_ptr<FactsMemo>(st.facts), changes = st.changes](const auto&) {
            auto m = weak.lock();
            if (!m || m->stale) return;  // before the first reading, or a render is on its way
            m->stale = true;
            changes.set(changes.get() + 1);
        };
        for (auto* object : src.observed)
            if (object) memo.watches.push_back(object->objectWillChange.publisher().sink(passed));
        for (const auto& change : src.changes) memo.watches.push_back(change.sink(passed));
    }
    if (memo.stale || !memo.facts || memo.refresh != st.refresh.get()) {
        memo.facts = src.facts ? src.facts() : DashboardFacts{};
        memo.readAt = platform::clockSeconds(platform::ClockKind::uptime);
        memo.refresh = st.refresh.get();
        memo.stale = false;
    }
    return st.facts;
}

DashboardLayout::Actions paneActions(const DashboardPane& pane, const PaneState& st) {
    auto src = pane.sources;
    auto showPane = pane.show;
    auto unlockShown = pane.showUnlock;
    auto store = src.store;
    auto wasMe = st.wasMe;
    auto firstEvent = [src] {
        const DashboardFacts now = src.facts ? src.facts() : DashboardFacts{};
        return now.unlocks.newest;
    };
    auto historyOpen = [store] { return store && store->historyUnlocked.get(); };
    auto openSheet = [sheet = st.sheet](DashboardSheet which) { return [sheet, which] { sheet.set(which); }; };
    return {
        .turnOn =
            [store] {
                if (store) store->turnOn(ArmSource::owner());
            },
        .turnOff =
            [store] {
                if (store) store->requestTurnOff();
            },
        .showUnlocks =
            [firstEvent, unlockShown] {
                auto first = firstEvent();
                if (unlockShown) unlockShown(first ? std::optional<platform::UUID>(first->id) : std::nullopt);
            },
        .thatWasMe =
            [firstEvent, historyOpen, unlockShown, wasMe] {
                auto first = firstEvent();
                if (!first) return;
                if (!historyOpen()) {
                    if (unlockShown) unlockShown(first->id);
                    return;
                }
                wasMe.set(first);
            },
        .readiness = [handlers = src.readiness](const std::string& id) { runReadiness(id, handlers); },
        .openWatched =
            [showPane] {
                if (showPane) showPane(MainPane::watched);
            },
        .openAlerts = openSheet(DashboardSheet::alerts),
        .openVault = openSheet(DashboardSheet::vault),
        .openCapture = openSheet(DashboardSheet::capture),
        .openSilenced = openSheet(DashboardSheet::silenced),
        .openDevices =
            [showPane] {
                if (showPane) showPane(MainPane::devices);
            },
        .clearNotices =
            [historyOpen, clear = src.clearNotices] {
                if (historyOpen() && clear) clear();
            },
    };
}

/// The layout on the minute timeline, in the scroll view that can be asked to show a row. A minute boundary
/// words the facts as read at its new time.
View timeline(const DashboardPane::Sources& src, const PaneState& st, const std::shared_ptr<const FactsMemo>& facts,
              const DashboardLayout::Actions& actions) {
    const PermissionState permission = st.notifications.get();
    return ScrollView(View(MinuteTimeline{[facts, photo = src.photo, permission, actions](platform::Date now) {
                          return View(DashboardLayout{dashboardState(facts->now(), permission, photo, now), actions});
                      }}).id("layout-" + std::to_string(st.refresh.get())),
                      st.scrollTarget);
}

/// A request to show the update row lands on the checklist, one turn after it is set back.
View scrollsWhenAsked(const View& content, const DashboardPane::Sources& src, const PaneState& st) {
    auto scrollIfAsked = [src, scrollTarget = st.scrollTarget] {
        if (!src.showRowRequested || !src.showRowRequested()) return;
        if (src.resetShowRowRequested) src.resetShowRowRequested();
        platform::runtime().loop().post([scrollTarget] { scrollTarget.set(std::string("readiness")); });
    };
    const bool rowAsked = src.showRowRequested && src.showRowRequested();
    return content.onAppear(scrollIfAsked).onChange<bool>(rowAsked, [scrollIfAsked](const bool&, const bool& now) {
        if (now) scrollIfAsked();
    });
}

/// The permission read on every refresh, and the refresh moved on when the application becomes active.
View readsPermission(const View& content, const DashboardPane::Sources& src, const PaneState& st) {
    auto readPermission = [reader = src.notificationPermission,
                           notifications = st.notifications]() -> platform::Async<void> {
        if (!reader) co_return;
        auto reading = reader();
        PermissionState got = co_await reading;
        if (platform::isCancelled()) co_return;
        notifications.set(got);
    };
    auto refresh = st.refresh;
    return content.task(std::to_string(refresh.get()), readPermission)
        .task(std::string("activation"),
              noticeTask(src.notices, platform::application_notice::didBecomeActive,
                         [refresh](const platform::Notice&) { refresh.set(refresh.get() + 1); }));
}

/// The settings sheets; the silenced one closes when its feature goes.
View withSheets(const View& content, const DashboardPane::Sources& src, const PaneState& st, bool backstop) {
    auto sheet = st.sheet;
    Binding<bool> sheetShown([sheet] { return sheet.get().has_value(); },
                             [sheet](bool shown) {
                                 if (!shown) sheet.set(std::nullopt);
                             });
    auto sheetContent = [sheet, maker = src.sheet] {
        auto which = sheet.get();
        return View(PaneSheet{[which, maker] { return which && maker ? maker(*which) : EmptyView(); }});
    };
    return content.sheet(sheetShown, sheetContent).onChange<bool>(backstop, [sheet](const bool&, const bool& now) {
        if (!now && sheet.get() == DashboardSheet::silenced) sheet.set(std::nullopt);
    });
}

}  // namespace

View DashboardPane::body(ViewContext& ctx) const {
    const PaneState st = PaneState::read(ctx);
    const auto facts = currentFacts(sources, st);

    View pane = timeline(sources, st, facts, paneActions(*this, st));
    pane = scrollsWhenAsked(pane, sources, st);
    pane = readsPermission(pane, sources, st);
    pane = withSheets(pane, sources, st, facts->facts->features.contains(DripFeature::backstop));
    auto wasMe = st.wasMe;
    return pane
        .onChange<bool>(facts->facts->historyUnlocked,
                        [wasMe](const bool&, const bool& now) {
                            if (!now) wasMe.set(std::nullopt);
                        })
        .modifier(WasMeDialog{sources.store, wasMe, sources.closeGuardedWindow});
}

}  // namespace vestagon
