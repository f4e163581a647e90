#include "Kestrane/app/views/SettingsWindows.h"

#include <QGuiApplication>
#include <QScreen>

#include "Kestrane/app/views/AppWindows.h"
#include "Kestrane/core/BuildSwitches.h"
#include "Kestrane/extras/AlarmEngine.h"
#include "Kestrane/extras/LockSignals.h"
#include "Kestrane/extras/UnlockLog.h"
#include "Kestrane/upkeep/LoginItem.h"
#include "Kestrane/views/account/AccountView.h"
#include "Kestrane/views/account/AlertsView.h"
#include "Kestrane/views/account/TermsGateView.h"
#include "Kestrane/views/advanced/live/AdvancedWindowLive.h"
#include "Kestrane/views/capture/CaptureSettingsView.h"
#include "Kestrane/views/extras/AlarmSettingsView.h"
#include "Kestrane/views/extras/ScheduleSettingsView.h"
#include "Kestrane/views/extras/UnlockLogView.h"
#include "Kestrane/views/extras/WatchListView.h"
#include "Kestrane/views/onboarding/AddSecretAnswerView.h"
#include "Kestrane/views/onboarding/OnboardingView.h"
#include "Kestrane/views/settings/QuitCheckView.h"
#include "Kestrane/views/settings/SettingsView.h"
#include "Kestrane/views/settings/TurnOnConfirmView.h"
#include "Kestrane/views/vault/SharedWithNotice.h"
#include "Kestrane/views/vault/WebVaultView.h"
#include "platform/media/V4L2CaptureSession.h"
#include "platform/system/InstalledCopy.h"
#include "platform/system/LocationServices.h"

namespace vestagon {

namespace {

using platform::ui::View;

/// Calls `act` on the window manager while there is one.
SettingsPages::Action onWindows(std::shared_ptr<std::weak_ptr<WindowManager>> windows, void (*act)(WindowManager&)) {
    return [windows = std::move(windows), act] {
        if (auto w = windows->lock()) act(*w);
    };
}

/// The main screen's visible height; none without a screen.
std::optional<double> visibleScreenHeight() {
    auto* screen = QGuiApplication::primaryScreen();
    return screen ? std::optional<double>(screen->availableGeometry().height()) : std::nullopt;
}

/// The home view's parts: the program's objects, the lock signals and the live login item.
HomeView::Parts homeParts() {
    return {.store = KestraneStore::instance.pointer(),
            .alerts = AlertSender::instance.pointer(),
            .account = Account::instance.pointer(),
            .vault = WebVault::instance.pointer(),
            .updates = UpdateState::instance.pointer(),
            .capture = &CaptureSettings::shared(),
            .watchList = WatchList::instance.pointer(),
            .alertWatch = AlertWatch::instance.pointer(),
            .alarm = AlarmSettings::instance.pointer(),
            .schedule = TurnOnSchedule::instance.pointer(),
            .checkIn = IdleCheckIn::instance.pointer(),
            .features = FeatureFlags::instance.pointer(),
            .whatsNew = &WhatsNewCenter::shared(),
            .defaults = platform::Defaults::standardShared(),
            .lockSignals = lockSignals(),
            .setLoginItem = [](bool on) { return setLoginItem(on); },
            .loginItemEnabled = [] { return loginItemEnabled(); },
            .place = platform::runningProgramPlace(),
            .updateDriver = UpdateDriver::instance.pointer(),
            .phoneTurnOnSoon = phoneTurnOnSoon()};
}

/// A root over the program's store, terms and defaults, its home view built with homeParts().
SettingsView withProgramParts(SettingsView root) {
    root.store = KestraneStore::instance.pointer();
    root.liveTerms = LiveTerms::instance.pointer();
    root.defaults = platform::Defaults::standardShared();
    root.homeParts = homeParts;
    return root;
}

}  // namespace

SettingsPages settingsPages(const std::shared_ptr<std::weak_ptr<WindowManager>>& windows,
                            std::function<AdvancedServices()> services) {
    SettingsPages pages;
    pages.termsGate = [](SettingsPages::Action done) {
        return View(TermsGateView{.done = std::move(done), .liveTerms = LiveTerms::instance.pointer()});
    };
    pages.advancedRoot = [services = std::move(services)](MainPane pane, SettingsPages::Action useSimpleView,
                                                          SettingsPages::Page home) {
        return advancedWindowRoot(services(), pane, std::move(useSimpleView), std::move(home));
    };
    pages.account = [] {
        return View(AccountView{.account = Account::instance.pointer(),
                                .liveTerms = LiveTerms::instance.pointer(),
                                .defaults = platform::Defaults::standardShared(),
                                .appearance = &AppearanceSetting::shared()});
    };
    pages.capture = [] {
        return View(CaptureSettingsView(CaptureSettings::shared(), KestraneStore::instance.pointer(),
                                        platform::liveCaptureDevices(), platform::liveLocationServices()));
    };
    pages.watchList = [] {
        WatchListView page;
        page.list = WatchList::instance.pointer();
        page.features = FeatureFlags::instance.pointer();
        page.store = KestraneStore::instance.pointer();
        return View(page);
    };
    pages.alarm = [] {
        return View(AlarmSettingsView(AlarmSettings::instance.pointer(), KestraneStore::instance.pointer(),
                                      AlarmEngine::isDirectDistribution()));
    };
    pages.schedule = [] {
        return View(ScheduleSettingsView(
            TurnOnSchedule::instance.pointer(), KestraneStore::instance.pointer(), [] { return platform::Date::now(); },
            platform::runningProgramPlace() != platform::ProgramPlace::elsewhere));
    };
    pages.unlockLog = [] {
        return View(UnlockLogView(KestraneStore::instance.pointer(), UnlockLog::instance.pointer(),
                                  [] { return platform::Date::now(); }));
    };
    pages.alerts = [] {
        return View(AlertsView{.alerts = AlertSender::instance.pointer(),
                               .account = Account::instance.pointer(),
                               .capture = &CaptureSettings::shared(),
                               .defaults = platform::Defaults::standardShared(),
                               .appearance = &AppearanceSetting::shared()});
    };
    pages.vault = [] {
        return View(WebVaultView{.vault = WebVault::instance.pointer(),
                                 .account = Account::instance.pointer(),
                                 .store = KestraneStore::instance.pointer(),
                                 .capture = &CaptureSettings::shared()});
    };
    pages.sharedWithNotice = [] { return sharedWithNoticeIfSharing(WebVault::instance.pointer()); };
    pages.report = reportSheet;
    pages.onboarding = [windows](bool resume, SettingsPages::Action finished) {
        return View(OnboardingView{.resumes = resume,
                                   .done = std::move(finished),
                                   .store = KestraneStore::instance.pointer(),
                                   .account = Account::instance.pointer(),
                                   .alerts = AlertSender::instance.pointer(),
                                   .devices = platform::liveCaptureDevices(),
                                   .openMain = onWindows(windows, [](WindowManager& w) { w.openMain(); }),
                                   .mainScreenVisibleHeight = visibleScreenHeight()});
    };
    pages.addAnswer = [](SettingsPages::Action added) {
        return View(AddSecretAnswerView{
            .replacing = false, .added = std::move(added), .store = KestraneStore::instance.pointer()});
    };
    pages.replaceAnswer = [](SettingsPages::Action added) {
        return View(AddSecretAnswerView{
            .replacing = true, .added = std::move(added), .store = KestraneStore::instance.pointer()});
    };
    pages.openUnlocks = onWindows(windows, [](WindowManager& w) { w.openPane(MainPane::unlocks); });
    pages.useAdvancedView = onWindows(windows, [](WindowManager& w) { w.useAdvancedView(); });
    return pages;
}

void addSettingsWindows(WindowManager::Makers& makers, WindowManager::Questions& questions,
                        const std::shared_ptr<std::weak_ptr<WindowManager>>& windows,
                        std::function<AdvancedServices()> services) {
    SettingsPages pages = settingsPages(windows, std::move(services));
    makers.settings = [pages] { return View(withProgramParts(SettingsView::simple(pages))); };
    makers.advanced = [pages](MainPane pane, WindowManager::Action useSimpleView) {
        return View(withProgramParts(SettingsView::advanced(pages, pane, std::move(useSimpleView))));
    };
    makers.quitCheck = [](bool forUpdate, WindowManager::Action proceed, WindowManager::Action cancel) {
        return View(QuitCheckView{KestraneStore::instance.pointer(), UpdateState::instance.pointer(), forUpdate,
                                  std::move(proceed), std::move(cancel)});
    };
    makers.turnOnConfirm = [](WindowManager::Action turnOn, WindowManager::Action cancel) {
        return View(TurnOnConfirmView{std::move(turnOn), std::move(cancel), &CaptureSettings::shared()});
    };
    questions.homeReady = [] {
        auto& store = KestraneStore::shared();
        auto& defaults = platform::Defaults::standard();
        const bool onboarded = defaults.boolForKey(SettingsView::onboardedKey);
        const bool terms = needsTerms(defaults.stringForKey(SettingsView::agreedVersionKey),
                                      LiveTerms::shared().version.get(), store);
        return onboarded && store.pinIsSet.get() && settingsScreen(terms, onboarded, store) == SettingsScreen::home;
    };
}

}  // namespace vestagon
