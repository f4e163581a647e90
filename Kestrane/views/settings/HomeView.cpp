#include "Kestrane/views/settings/HomeView.h"

#include "Kestrane/views/owner/OwnerGate.h"
#include "Kestrane/views/settings/CantReadBanner.h"
#include "Kestrane/views/settings/DoneSheet.h"
#include "Kestrane/views/settings/SilencedAlertView.h"
#include "Kestrane/views/settings/StateNoticeBanner.h"
#include "Kestrane/views/settings/StoredKeys.h"
#include "Kestrane/views/settings/TurnOffSheet.h"
#include "platform/runtime/Runtime.h"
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
bool showsWatched(const HomeView::Parts& s) {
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
    const Parts& s = parts;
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
    st.mayStartAtLogin = !s.place || *s.place != platform::ProgramPlace::elsewhere;
    // The autostart entry never waits for an approval.
    st.loginNeedsApproval = false;
    if (s.updates)
        st.updates = UpdateWording::row(s.updates->available.get(), s.updates->installsAtLock.get(), s.place);
    st.phoneTurnOnSoon = s.phoneTurnOnSoon;
    st.advancedView = advancedView;
    st.help = true;
    return st;
}

namespace {

using ReportRoot = std::shared_ptr<std::function<View(std::function<void()>)>>;
using Cancellables = std::shared_ptr<std::vector<platform::AnyCancellable>>;

constexpr StateKey<std::shared_ptr<StoredKeys>> kStored{"stored"};
constexpr StateKey<int> kDrawn{"drawn"};
constexpr StateKey<Cancellables> kFollowing{"following"};
constexpr StateKey<bool> kShowAccount{"showAccount"};
constexpr StateKey<bool> kShowAlerts{"showAlerts"};
constexpr StateKey<bool> kShowVault{"showVault"};
constexpr StateKey<bool> kShowCapture{"showCapture"};
constexpr StateKey<bool> kShowWatched{"showWatched"};
constexpr StateKey<bool> kShowSilenced{"showSilenced"};
constexpr StateKey<bool> kShowAlarm{"showAlarm"};
constexpr StateKey<bool> kShowSchedule{"showSchedule"};
constexpr StateKey<bool> kShowUnlockLog{"showUnlockLog"};
constexpr StateKey<bool> kShowTurnOff{"showTurnOff"};
constexpr StateKey<ReportRoot> kReport{"report"};
constexpr StateKey<std::optional<OwnerAction>> kOwnerFor{"ownerFor"};
constexpr StateKey<std::optional<std::string>> kScrollTo{"scrollTo"};
constexpr StateKey<std::optional<std::string>> kScrollTarget{"scrollTarget"};

using Sheets = HomeView::Sheets;
using RowToShow = Binding<std::optional<std::string>>;

/// The stored keys the page reads, the store and every service the rows are made from.
void observeSources(ViewContext& ctx, const HomeView::Parts& s) {
    auto stored = ctx.state(kStored, nullptr);
    if (!stored.get())
        stored.set(std::make_shared<StoredKeys>(s.defaults, std::vector<std::string>{startAtLoginKey, viewModeKey}));
    ctx.observe(*stored.get());
    ctx.observe(*s.store);
    for (platform::ObservableObject* o : std::initializer_list<platform::ObservableObject*>{
             s.alerts.get(), s.account.get(), s.vault.get(), s.updates.get(), s.capture, s.watchList.get(),
             s.alarm.get(), s.schedule.get(), s.checkIn.get(), s.features.get(), s.whatsNew})
        if (o) ctx.observe(*o);
}

Sheets sheetStates(ViewContext& ctx) {
    return Sheets{
        .account = ctx.state(kShowAccount, false),
        .alerts = ctx.state(kShowAlerts, false),
        .vault = ctx.state(kShowVault, false),
        .capture = ctx.state(kShowCapture, false),
        .watched = ctx.state(kShowWatched, false),
        .silenced = ctx.state(kShowSilenced, false),
        .alarm = ctx.state(kShowAlarm, false),
        .schedule = ctx.state(kShowSchedule, false),
        .unlockLog = ctx.state(kShowUnlockLog, false),
        .turnOff = ctx.state(kShowTurnOff, false),
        .report = ctx.state(kReport, nullptr),
        .ownerFor = ctx.state(kOwnerFor, std::nullopt),
        .scrollTo = ctx.state(kScrollTo, std::nullopt),
    };
}

/// What publishes without being observable, followed once for as long as the page keeps its state: the
/// check-in watch's two switches redraw the page, and a lock-type signal while the guard is on closes the
/// watched items.
void followSignals(ViewContext& ctx, const HomeView::Parts& s, Binding<bool> watched) {
    auto drawn = ctx.state(kDrawn, 0);
    auto following = ctx.state(kFollowing, nullptr);
    if (following.get()) return;
    auto subs = std::make_shared<std::vector<platform::AnyCancellable>>();
    if (s.alertWatch) {
        auto again = [drawn](bool) { drawn.set(drawn.get() + 1); };
        subs->push_back(s.alertWatch->sendsWhenSilenced.publisher().dropFirst().sink(again));
        subs->push_back(s.alertWatch->includesFirstPhoto.publisher().dropFirst().sink(again));
    }
    std::weak_ptr<KestraneStore> weak = s.store;
    if (s.lockSignals)
        subs->push_back(s.lockSignals->sink([weak, watched = std::move(watched)](LockSignal signal) {
            auto store = weak.lock();
            if (store && store->armed.get() && signal != LockSignal::wake) watched.set(false);
        }));
    following.set(subs);
}

/// The banners above the list: the vault shared with an organisation, unreadable secrets, a state notice.
View banners(const HomeView::Parts& s, const SettingsPages& pages) {
    const std::shared_ptr<KestraneStore> store = s.store;
    std::vector<View> notices;
    if (s.vault && s.vault->sharedWithWords() && pages.sharedWithNotice)
        if (auto notice = pages.sharedWithNotice()) notices.push_back(notice->padding(Edge::top, 14));
    if (store->secretsUnreadable()) notices.push_back(View(CantReadBanner{store}).padding(Edge::top, 14));
    if (auto text = store->stateNotice.get()) {
        auto dismiss = [store] { store->dismissStateNotice(); };
        notices.push_back(View(StateNoticeBanner{*text, dismiss}).padding(Edge::top, 14));
    }
    return VStack(HAlign::leading, 0, std::move(notices));
}

/// One sheet per setting page, the turn-off sheet and the problem report's.
View withSheets(View page, const Sheets& sheets, const HomeView::Parts& s, const SettingsPages& pages) {
    const std::shared_ptr<KestraneStore> store = s.store;
    page = page.sheet(sheets.account, pageSheet(pages.account))
               .sheet(sheets.alerts, pageSheet(pages.alerts))
               .sheet(sheets.vault, pageSheet(pages.vault))
               .sheet(sheets.capture, pageSheet(pages.capture))
               .sheet(sheets.watched, pageSheet(pages.watchList))
               .sheet(sheets.silenced,
                      [watch = s.alertWatch, account = s.account, store] {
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
    return page.sheet(reportShown, [report] {
        auto root = report.get();
        return root ? (*root)([report] { report.set(nullptr); }) : EmptyView();
    });
}

/// A change of the guard or of the service's features closes the sheets that may no longer show.
View closingHiddenSheets(const View& page, const HomeView::Parts& s, const Sheets& sheets) {
    const std::string featureKey = std::string(featureOn(s.features, DripFeature::watched) ? "w" : "") +
                                   (featureOn(s.features, DripFeature::tripwires) ? "t" : "") +
                                   (featureOn(s.features, DripFeature::backstop) ? "b" : "");
    return page
        .onChange<bool>(s.store->armed.get(),
                        [watched = sheets.watched](const bool&, const bool& on) {
                            if (on) watched.set(false);
                        })
        .onChange<std::string>(featureKey, [s, watched = sheets.watched, silenced = sheets.silenced](
                                               const std::string&, const std::string&) {
            if (!showsWatched(s)) watched.set(false);
            if (!featureOn(s.features, DripFeature::backstop)) silenced.set(false);
        });
}

/// What other parts of the program ask of the page: a place What's New points at, the turn-off (the simple
/// view's; the root serves the advanced window's) and the update row brought into view. Each takes its
/// request.
struct Requests {
    std::function<void()> place, turnOff, updateRow;

    Requests(const HomeView& home, const Sheets& sheets, RowToShow scrollTarget, ViewMode mode)
        : place([center = home.parts.whatsNew, home, sheets] {
              if (!center) return;
              auto asked = center->placeRequested.get();
              if (!asked) return;
              center->placeRequested = std::nullopt;
              home.goTo(*asked, sheets);
          }),
          turnOff(servingTurnOff(home.parts.store, mode == ViewMode::simple, sheets.turnOff)),
          updateRow([updates = home.parts.updates, scrollTarget = std::move(scrollTarget)] {
              if (!updates || !updates->showRowRequested.get()) return;
              updates->showRowRequested = false;
              nextTurn([scrollTarget] { scrollTarget.set(std::string(HomeLayout::updatesIdentity)); });
          }) {}

    void serveAll() const {
        place();
        turnOff();
        updateRow();
    }
};

View servingRequests(const View& page, const HomeView::Parts& s, const Requests& requests) {
    WhatsNewCenter* center = s.whatsNew;
    using Place = std::optional<WhatsNew::Place>;
    return page
        .onChange<Place>(center ? center->placeRequested.get() : std::nullopt,
                         [serve = requests.place](const Place&, const Place&) { serve(); })
        .onChange<bool>(s.store->turnOffRequested.get(),
                        [serve = requests.turnOff](const bool&, const bool&) { serve(); })
        .onChange<bool>(s.updates && s.updates->showRowRequested.get(),
                        [serve = requests.updateRow](const bool&, const bool&) { serve(); });
}

/// A row an action asked for is brought into view one turn later, once the list holds it.
View scrollingTo(const View& page, const RowToShow& scrollTo, const RowToShow& scrollTarget) {
    using Row = std::optional<std::string>;
    return page.onChange<Row>(scrollTo.get(), [scrollTo, scrollTarget](const Row&, const Row& now) {
        if (!now) return;
        scrollTo.set(std::nullopt);
        nextTurn([scrollTarget, target = *now] { scrollTarget.set(target); });
    });
}

/// The switch's setting is carried to the login item.
View followingLoginItem(const View& page, const HomeView::Parts& s, bool startAtLoginWanted) {
    auto carry = [setLoginItem = s.setLoginItem, loginItemEnabled = s.loginItemEnabled, defaults = s.defaults](
                     const bool&, const bool& on) {
        if (!setLoginItem || setLoginItem(on)) return;
        // The entry could not be changed: the switch shows what the entry really is.
        if (loginItemEnabled) (void)defaults->setBool(startAtLoginKey, loginItemEnabled());
    };
    return page.onChange<bool>(startAtLoginWanted, carry);
}

/// The switch's setting is set from the login item as it really is.
void readLoginItem(const HomeView::Parts& s) {
    if (!s.loginItemEnabled) return;
    const bool enabled = s.loginItemEnabled();
    if (s.defaults->boolForKey(startAtLoginKey) != enabled) (void)s.defaults->setBool(startAtLoginKey, enabled);
}

}  // namespace

View HomeView::body(ViewContext& ctx) const {
    const Parts& s = parts;
    observeSources(ctx, s);
    const Sheets sheets = sheetStates(ctx);
    auto scrollTarget = ctx.state(kScrollTarget, std::nullopt);
    followSignals(ctx, s, sheets.watched);

    const bool startAtLoginWanted = s.defaults->boolForKey(startAtLoginKey);
    const ViewMode mode = storedViewMode(*s.defaults);
    const Requests requests(*this, sheets, scrollTarget, mode);
    View notices = banners(s, pages);
    HomeLayout layout{state(startAtLoginWanted, mode == ViewMode::advanced), actions(sheets), std::move(notices)};
    View page = ScrollView(View(std::move(layout)), scrollTarget, true, true);
    page = (fillsPane ? page.frame({.width = 460, .maxHeight = infinity}) : page.frame(460, 680))
               .background(Fill(Theme::ground));
    page = withSheets(page, sheets, s, pages);
    page = closingHiddenSheets(page, s, sheets);
    page = servingRequests(page, s, requests);
    page = scrollingTo(page, sheets.scrollTo, scrollTarget);
    page = followingLoginItem(page, s, startAtLoginWanted)
               .onAppear([s, requests] {
                   readLoginItem(s);
                   requests.serveAll();
               })
               .task([account = s.account, vault = s.vault]() -> platform::Async<void> {
                   // The vault's keys are read again each time the page shows.
                   if (!account || !account->isSignedIn() || !vault) co_return;
                   auto refreshing = vault->refreshKeys(false);
                   co_await refreshing;
               });
    return page.modifier(OwnerGate{sheets.ownerFor});
}

}  // namespace vestagon
