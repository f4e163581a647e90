#include "Kestrane/settings/HomeView.h"

#include "Kestrane/upkeep/LoginItem.h"
#include "Kestrane/extras/AlarmEngine.h"
#include "Kestrane/extras/LockSignals.h"
#include "Kestrane/owner/views/OwnerGate.h"
#include "Kestrane/settings/CantReadBanner.h"
#include "Kestrane/settings/DoneSheet.h"
#include "Kestrane/settings/SilencedAlertView.h"
#include "Kestrane/settings/StateNoticeBanner.h"
#include "Kestrane/settings/StoredKeys.h"
#include "Kestrane/settings/TurnOffSheet.h"
#include "platform/runtime/Runtime.h"
#include "platform/system/LoginItems.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

constexpr const char* startAtLoginKey = "startAtLogin";

bool featureOn(const std::shared_ptr<FeatureFlags>& features, DripFeature feature) {
    return features && features->current.get().contains(feature);
}

bool hasTripwire(const std::shared_ptr<WatchList>& list) {
    if (!list) return false;
    for (const auto& target : list->targets.get())
        if (target.kind == WatchTarget::Kind::tripwire) return true;
    return false;
}

/// The watched row shows: the service allows watched items or tripwires, or a tripwire is in the list.
bool showsWatched(const HomeView::Services& s) {
    return featureOn(s.features, DripFeature::watched) || featureOn(s.features, DripFeature::tripwires) ||
           hasTripwire(s.watchList);
}

ViewMode storedViewMode(const platform::Defaults& defaults) {
    auto raw = defaults.stringForKey(viewModeKey);
    return (raw ? viewModeFrom(*raw) : std::nullopt).value_or(ViewMode::advanced);
}

/// Runs `step` one turn of the main queue later.
void nextTurn(std::function<void()> step) { platform::runtime().loop().post(std::move(step)); }

/// A setting page in the Done frame; an empty page while its maker is missing.
std::function<View()> pageSheet(const SettingsPages::Page& page) {
    return [page] { return View(DoneSheet{page ? page() : EmptyView()}); };
}

}  // namespace

HomeView::Services HomeView::Services::live() {
    Services s;
    s.store = KestraneStore::sharedPointer();
    s.alerts = AlertSender::shared();
    s.account = Account::sharedPointer();
    s.vault = WebVault::sharedPointer();
    s.updates = UpdateState::sharedPointer();
    s.capture = &CaptureSettings::shared();
    s.watchList = WatchList::sharedPointer();
    s.alertWatch = AlertWatch::shared();
    s.alarm = AlarmSettings::sharedPointer();
    s.schedule = TurnOnSchedule::sharedPointer();
    s.checkIn = IdleCheckIn::sharedPointer();
    s.features = FeatureFlags::sharedPointer();
    s.whatsNew = &WhatsNewCenter::shared();
    s.defaults = platform::Defaults::standardShared();
    s.lockSignals = vestagon::lockSignals();
    s.setLoginItem = [](bool on) { return vestagon::setLoginItem(on); };
    s.loginItemEnabled = [] { return platform::makeLoginItems()->status() == platform::LoginItemStatus::enabled; };
    s.updateDriver = UpdateDriver::shared();
    s.direct = AlarmEngine::isDirectDistribution();
    return s;
}

std::string HomeView::vaultWords(const VaultFacts& f) {
    if (!f.signedIn) return "Off";
    if (f.setUp) return f.saving ? "On" : "Off";
    if (f.sharedWithOrganisation) return "Shared";
    return f.setupStarted ? "Not finished" : "Not set up";
}

std::string HomeView::silencedWords(bool signedIn, bool sends, bool photo) {
    if (!signedIn || !sends) return "Off";
    return photo ? "On, with photo" : "On";
}

std::string HomeView::scheduleWords(int active) {
    if (active <= 0) return "Off";
    if (active == 1) return "1 time";
    return std::to_string(active) + " times";
}

HomeLayout::State HomeView::state(bool startAtLogin, bool advancedView) const {
    const Services& s = services;
    const bool signedIn = s.account && s.account->isSignedIn();
    HomeLayout::State st;
    st.armed = s.store->armed.get();
    st.blind = s.store->blindReason.get();
    st.unlockCount = static_cast<long long>(s.store->events.get().size());
    st.alerts = s.alerts && s.alerts->canSendAlerts() ? "On" : "Off";
    VaultFacts vault{.signedIn = signedIn};
    if (s.vault) {
        auto keys = s.vault->currentKeys();
        vault.setUp = s.vault->isSetUp();
        vault.saving = s.vault->isSaving();
        vault.sharedWithOrganisation = keys && !keys->orgs.empty();
        vault.setupStarted = s.vault->setupStarted.get();
    }
    st.vault = vaultWords(vault);
    if (s.capture) {
        st.capture = s.capture->summary();
        st.recordsVideo = s.capture->recordVideo();
    }
    st.showsWatched = showsWatched(s);
    if (s.watchList && s.features) st.watched = s.watchList->summary(s.features->current.get());
    if (featureOn(s.features, DripFeature::backstop))
        st.silenced = silencedWords(signedIn, s.alertWatch && s.alertWatch->sendsWhenSilenced.get(),
                                    s.alertWatch && s.alertWatch->includesFirstPhoto.get());
    st.alarm = s.alarm && s.alarm->anyOn() ? "On" : "Off";
    st.schedule = scheduleWords(s.schedule ? s.schedule->activeCount() : 0);
    st.unlockLog = true;
    st.checkInMinutes = s.checkIn ? s.checkIn->minutes.get() : 0;
    st.account = (s.account ? s.account->email() : std::nullopt).value_or("Not signed in");
    st.startAtLogin = startAtLogin;
    // The autostart entry never waits for an approval.
    st.loginNeedsApproval = false;
    if (s.updates) st.updates = UpdateWording::row(s.updates->available.get(), s.updates->installsAtLock.get());
    st.iPhoneTurnOnSoon = s.direct;
    st.advancedView = advancedView;
    st.help = true;
    return st;
}

View HomeView::body(ViewContext& ctx) const {
    const Services& s = services;
    auto stored = ctx.state<std::shared_ptr<StoredKeys>>("stored", nullptr);
    if (!stored.get()) stored.set(std::make_shared<StoredKeys>(s.defaults, std::vector<std::string>{startAtLoginKey, viewModeKey}));
    ctx.observe(*stored.get());
    ctx.observe(*s.store);
    for (platform::ObservableObject* o :
         std::initializer_list<platform::ObservableObject*>{s.alerts.get(), s.account.get(), s.vault.get(),
                                                             s.updates.get(), s.capture, s.watchList.get(), s.alarm.get(),
                                                             s.schedule.get(), s.checkIn.get(), s.features.get(), s.whatsNew})
        if (o) ctx.observe(*o);
    // The check-in watch publishes without being observable: follow its two switches.
    auto drawn = ctx.state<int>("drawn", 0);
    auto following = ctx.state<std::shared_ptr<std::vector<platform::AnyCancellable>>>("following", nullptr);

    Sheets sheets{
        .account = ctx.state<bool>("showAccount", false),
        .alerts = ctx.state<bool>("showAlerts", false),
        .vault = ctx.state<bool>("showVault", false),
        .capture = ctx.state<bool>("showCapture", false),
        .watched = ctx.state<bool>("showWatched", false),
        .silenced = ctx.state<bool>("showSilenced", false),
        .alarm = ctx.state<bool>("showAlarm", false),
        .schedule = ctx.state<bool>("showSchedule", false),
        .unlockLog = ctx.state<bool>("showUnlockLog", false),
        .turnOff = ctx.state<bool>("showTurnOff", false),
        .report = ctx.state<std::shared_ptr<std::function<View(std::function<void()>)>>>("report", nullptr),
        .ownerFor = ctx.state<std::optional<OwnerAction>>("ownerFor", std::nullopt),
        .scrollTo = ctx.state<std::optional<std::string>>("scrollTo", std::nullopt),
    };
    auto scrollTarget = ctx.state<std::optional<std::string>>("scrollTarget", std::nullopt);

    if (!following.get()) {
        auto subs = std::make_shared<std::vector<platform::AnyCancellable>>();
        if (s.alertWatch) {
            auto again = [drawn](bool) { drawn.set(drawn.get() + 1); };
            subs->push_back(s.alertWatch->sendsWhenSilenced.publisher().dropFirst().sink(again));
            subs->push_back(s.alertWatch->includesFirstPhoto.publisher().dropFirst().sink(again));
        }
        // A lock-type signal while the guard is on closes the watched items.
        std::weak_ptr<KestraneStore> weak = s.store;
        if (s.lockSignals) subs->push_back(s.lockSignals->sink([weak, watched = sheets.watched](LockSignal signal) {
            auto store = weak.lock();
            if (store && store->armed.get() && signal != LockSignal::wake) watched.set(false);
        }));
        following.set(subs);
    }

    const bool startAtLoginWanted = s.defaults->boolForKey(startAtLoginKey);
    const ViewMode mode = storedViewMode(*s.defaults);
    const std::shared_ptr<KestraneStore> store = s.store;

    std::vector<View> notices;
    if (s.vault && s.vault->sharedWithWords() && pages.sharedWithNotice)
        if (auto notice = pages.sharedWithNotice()) notices.push_back(notice->padding(Edge::top, 14));
    if (store->secretsUnreadable()) notices.push_back(View(CantReadBanner{store}).padding(Edge::top, 14));
    if (auto text = store->stateNotice.get())
        notices.push_back(View(StateNoticeBanner{*text, [store] { store->stateNotice = std::nullopt; }}).padding(Edge::top, 14));

    HomeLayout layout{state(startAtLoginWanted, mode == ViewMode::advanced), actions(sheets),
                      VStack(HAlign::leading, 0, std::move(notices))};
    View page = ScrollView(View(std::move(layout)), scrollTarget, true, true)
                    .frame(460, 680)
                    .background(Fill(Theme::ground));

    // ---- Sheets -----------------------------------------------------------------------------------------
    page = page.sheet(sheets.account, pageSheet(pages.account))
               .sheet(sheets.alerts, pageSheet(pages.alerts))
               .sheet(sheets.vault, pageSheet(pages.vault))
               .sheet(sheets.capture, pageSheet(pages.capture))
               .sheet(sheets.watched, pageSheet(pages.watchList))
               .sheet(sheets.silenced, [watch = s.alertWatch, account = s.account, store] {
                   return View(DoneSheet{SilencedAlertView{watch, account, store}});
               })
               .sheet(sheets.alarm, pageSheet(pages.alarm))
               .sheet(sheets.schedule, pageSheet(pages.schedule))
               .sheet(sheets.unlockLog, pageSheet(pages.unlockLog))
               .sheet(sheets.turnOff, [store, turnOff = sheets.turnOff] {
                   return View(TurnOffSheet{store, [turnOff] { turnOff.set(false); }});
               });
    auto report = sheets.report;
    Binding<bool> reportShown([report] { return report.get() != nullptr; },
                              [report](bool shown) {
                                  if (!shown) report.set(nullptr);
                              });
    page = page.sheet(reportShown, [report] {
        auto root = report.get();
        return root ? (*root)([report] { report.set(nullptr); }) : EmptyView();
    });

    // ---- Reactions --------------------------------------------------------------------------------------
    auto serveTurnOff = [store, mode, turnOff = sheets.turnOff] {
        if (mode != ViewMode::simple || !store->turnOffRequested.get()) return;
        store->turnOffRequested = false;
        if (store->armed.get()) turnOff.set(true);
    };
    WhatsNewCenter* center = s.whatsNew;
    HomeView self = *this;
    auto servePlace = [center, self, sheets] {
        if (!center) return;
        auto place = center->placeRequested.get();
        if (!place) return;
        center->placeRequested = std::nullopt;
        self.goTo(*place, sheets);
    };
    std::shared_ptr<UpdateState> updates = s.updates;
    auto serveUpdateRow = [updates, scrollTarget] {
        if (!updates || !updates->showRowRequested.get()) return;
        updates->showRowRequested = false;
        nextTurn([scrollTarget] { scrollTarget.set(std::string(HomeLayout::updatesIdentity)); });
    };
    auto featureKey = [&s] {
        return std::string(featureOn(s.features, DripFeature::watched) ? "w" : "") +
               (featureOn(s.features, DripFeature::tripwires) ? "t" : "") +
               (featureOn(s.features, DripFeature::backstop) ? "b" : "");
    };
    Services services_ = s;
    auto setLoginItem = s.setLoginItem;
    auto loginItemEnabled = s.loginItemEnabled;
    auto defaults = s.defaults;

    page = page.onChange<bool>(store->armed.get(),
                         [watched = sheets.watched](const bool&, const bool& on) {
                             if (on) watched.set(false);
                         })
               .onChange<std::string>(featureKey(),
                         [services_, watched = sheets.watched, silenced = sheets.silenced](const std::string&,
                                                                                           const std::string&) {
                             if (!showsWatched(services_)) watched.set(false);
                             if (!featureOn(services_.features, DripFeature::backstop)) silenced.set(false);
                         })
               .onChange<std::optional<WhatsNew::Place>>(center ? center->placeRequested.get() : std::nullopt,
                         [servePlace](const std::optional<WhatsNew::Place>&, const std::optional<WhatsNew::Place>&) {
                             servePlace();
                         })
               .onChange<bool>(store->turnOffRequested.get(), [serveTurnOff](const bool&, const bool&) { serveTurnOff(); })
               .onChange<bool>(updates && updates->showRowRequested.get(),
                         [serveUpdateRow](const bool&, const bool&) { serveUpdateRow(); })
               .onChange<std::optional<std::string>>(sheets.scrollTo.get(),
                         [scrollTo = sheets.scrollTo, scrollTarget](const std::optional<std::string>&,
                                                                   const std::optional<std::string>& now) {
                             if (!now) return;
                             scrollTo.set(std::nullopt);
                             nextTurn([scrollTarget, target = *now] { scrollTarget.set(target); });
                         })
               .onChange<bool>(startAtLoginWanted,
                         [setLoginItem, loginItemEnabled, defaults](const bool&, const bool& on) {
                             if (!setLoginItem || setLoginItem(on)) return;
                             // The entry could not be changed: the switch shows what the entry really is.
                             if (loginItemEnabled) (void)defaults->setBool(startAtLoginKey, loginItemEnabled());
                         })
               .onAppear([servePlace, serveTurnOff, serveUpdateRow, loginItemEnabled, defaults] {
                   if (loginItemEnabled) {
                       const bool enabled = loginItemEnabled();
                       if (defaults->boolForKey(startAtLoginKey) != enabled) (void)defaults->setBool(startAtLoginKey, enabled);
                   }
                   servePlace();
                   serveTurnOff();
                   serveUpdateRow();
               })
               .task([account = s.account, vault = s.vault]() -> platform::Async<void> {
                   if (!account || !account->isSignedIn() || !vault) co_return;
                   auto refreshing = vault->refreshKeys(false);
                   co_await refreshing;
               });
    return page.modifier(OwnerGate{sheets.ownerFor});
}

}  // namespace vestagon
