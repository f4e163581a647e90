#include "Kestrane/advanced/DashboardPane.h"

#include "Kestrane/advanced/NoticeTask.h"
#include "Kestrane/advanced/PaneSheet.h"
#include "Kestrane/advanced/WasMeDialog.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/core/UnlockWording.h"
#include "Kestrane/design/EventWording.h"
#include "platform/runtime/Runtime.h"
#include "platform/system/SessionNotices.h"
#include "platform/ui/MinuteTimeline.h"

namespace vestagon {

using namespace platform::ui;

namespace {

bool visible(const WatchTarget& t, const FeatureSet& features) {
    return features.contains(t.kind == WatchTarget::Kind::tripwire ? DripFeature::tripwires : DripFeature::watched);
}

std::string kindKey(WatchTarget::Kind kind) {
    switch (kind) {
    case WatchTarget::Kind::file: return "watched-file";
    case WatchTarget::Kind::folder: return "watched-folder";
    case WatchTarget::Kind::tripwire: return "tripwire";
    case WatchTarget::Kind::app: return "watched-app";
    }
    return "";
}

std::optional<std::string> lastOpened(const std::vector<UnlockEvent>& events, platform::Date now) {
    for (const auto& e : events) {
        if (!e.trigger && e.alsoOpened.empty()) continue;
        const UnlockEvent::Trigger& item = e.trigger ? *e.trigger : e.alsoOpened.front();
        return watchedKindWords(item.kind, item.name) + ", " + relativeDayAt(e.date, now);
    }
    return std::nullopt;
}

}  // namespace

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
    if (!f.events.empty()) {
        const UnlockEvent& first = f.events.front();
        std::optional<Bitmap> image;
        if (f.historyUnlocked && !first.photoFiles.empty() && photo) image = photo(first.photoFiles.front());
        s.unconfirmed = unconfirmedCard(first, static_cast<int>(f.events.size()), image, !f.historyUnlocked, f.email,
                                        now, tripwires);
    }
    s.readiness = readinessRows({.login = f.login,
                                 .camera = f.camera,
                                 .notifications = notifications,
                                 .email = f.email,
                                 .lastCheckIn = f.lastCheckIn,
                                 .updateAvailable = f.updateAvailable,
                                 .installsAtLock = f.installsAtLock,
                                 .shortVersion = f.shortVersion},
                                now);
    bool anyTripwire = !tripwires.empty();
    s.showsWatched = f.features.contains(DripFeature::watched) || f.features.contains(DripFeature::tripwires) || anyTripwire;
    s.watched = f.watchedSummary;
    if (!f.armed) {
        std::vector<WatchedOpening> shown;
        for (const auto& t : f.targets)
            if (visible(t, f.features)) shown.push_back({kindKey(t.kind), t.displayName, t.placeName});
        s.watchedNames = joinedNames(shown);
        s.lastOpened = lastOpened(f.events, now);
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

View DashboardPane::body(ViewContext& ctx) const {
    for (auto* object : sources.observed)
        if (object) ctx.observe(*object);
    auto notifications = ctx.state<PermissionState>("notifications", PermissionState::notAsked);
    auto refresh = ctx.state<int>("refresh", 0);
    auto sheet = ctx.state<std::optional<DashboardSheet>>("sheet", std::nullopt);
    auto wasMe = ctx.state<std::optional<UnlockEvent>>("wasMe", std::nullopt);
    auto scrollTarget = ctx.state<std::optional<std::string>>("scrollTarget", std::nullopt);

    const DashboardFacts facts = sources.facts ? sources.facts() : DashboardFacts{};
    auto src = sources;
    auto showPane = show;
    auto unlockShown = showUnlock;
    auto store = sources.store;
    auto firstEvent = [src] {
        const DashboardFacts now = src.facts ? src.facts() : DashboardFacts{};
        return now.events.empty() ? std::nullopt : std::optional<UnlockEvent>(now.events.front());
    };
    auto historyOpen = [store] { return store && store->historyUnlocked.get(); };
    auto call = [](const std::function<void()>& f) {
        return [f] {
            if (f) f();
        };
    };
    auto openSheet = [sheet](DashboardSheet which) { return [sheet, which] { sheet.set(which); }; };
    DashboardLayout::Actions actions{
        .turnOn = [store] { if (store) store->turnOn(ArmSource::owner()); },
        .turnOff = [store] { if (store) store->turnOffRequested = true; },
        .showUnlocks = [firstEvent, unlockShown] {
            auto first = firstEvent();
            if (unlockShown) unlockShown(first ? std::optional<platform::UUID>(first->id) : std::nullopt);
        },
        .thatWasMe = [firstEvent, historyOpen, unlockShown, wasMe] {
            auto first = firstEvent();
            if (!first) return;
            if (!historyOpen()) {
                if (unlockShown) unlockShown(first->id);
                return;
            }
            wasMe.set(first);
        },
        .readiness = [handlers = sources.readiness](const std::string& id) { runReadiness(id, handlers); },
        .openWatched = [showPane] { if (showPane) showPane(MainPane::watched); },
        .openAlerts = openSheet(DashboardSheet::alerts),
        .openVault = openSheet(DashboardSheet::vault),
        .openCapture = openSheet(DashboardSheet::capture),
        .openSilenced = openSheet(DashboardSheet::silenced),
        .openDevices = [showPane] { if (showPane) showPane(MainPane::devices); },
        .clearNotices = [historyOpen, clear = call(sources.clearNotices)] {
            if (historyOpen()) clear();
        },
    };

    const PermissionState permission = notifications.get();
    View scroll = ScrollView(View(MinuteTimeline{[src, permission, actions](platform::Date now) {
                                 const DashboardFacts at = src.facts ? src.facts() : DashboardFacts{};
                                 return View(DashboardLayout{dashboardState(at, permission, src.photo, now), actions});
                             }}).id("layout-" + std::to_string(refresh.get())),
                             scrollTarget);

    // A request to show the update row lands on the checklist, one turn after it is set back.
    auto scrollIfAsked = [src, scrollTarget] {
        if (!src.showRowRequested || !src.showRowRequested()) return;
        if (src.resetShowRowRequested) src.resetShowRowRequested();
        platform::runtime().loop().post([scrollTarget] { scrollTarget.set(std::string("readiness")); });
    };
    const bool rowAsked = sources.showRowRequested && sources.showRowRequested();

    auto readPermission = [reader = sources.notificationPermission, notifications]() -> platform::Async<void> {
        if (!reader) co_return;
        auto reading = reader();
        PermissionState got = co_await reading;
        if (platform::isCancelled()) co_return;
        notifications.set(got);
    };

    Binding<bool> sheetShown([sheet] { return sheet.get().has_value(); },
                             [sheet](bool shown) {
                                 if (!shown) sheet.set(std::nullopt);
                             });
    auto sheetContent = [sheet, maker = sources.sheet] {
        auto which = sheet.get();
        return View(PaneSheet{[which, maker] { return which && maker ? maker(*which) : EmptyView(); }});
    };

    const bool backstop = facts.features.contains(DripFeature::backstop);
    const bool unlocked = facts.historyUnlocked;

    return scroll.onAppear(scrollIfAsked)
        .onChange<bool>(rowAsked, [scrollIfAsked](const bool&, const bool& now) {
            if (now) scrollIfAsked();
        })
        .task(std::to_string(refresh.get()), readPermission)
        .task(std::string("activation"), noticeTask(sources.notices, platform::application_notice::didBecomeActive,
                                                    [refresh](const platform::Notice&) { refresh.set(refresh.get() + 1); }))
        .sheet(sheetShown, sheetContent)
        .onChange<bool>(backstop, [sheet](const bool&, const bool& now) {
            if (!now && sheet.get() == DashboardSheet::silenced) sheet.set(std::nullopt);
        })
        .onChange<bool>(unlocked, [wasMe](const bool&, const bool& now) {
            if (!now) wasMe.set(std::nullopt);
        })
        .modifier(WasMeDialog{store, wasMe, sources.closeGuardedWindow});
}

}  // namespace vestagon
