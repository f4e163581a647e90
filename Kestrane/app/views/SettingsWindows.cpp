#include "Kestrane/app/views/SettingsWindows.h"

#include <QGuiApplication>
#include <QScreen>

#include "Kestrane/account/views/AccountView.h"
#include "Kestrane/account/views/AlertsView.h"
#include "Kestrane/account/views/TermsGateView.h"
#include "Kestrane/advanced/live/AdvancedWindowLive.h"
#include "Kestrane/app/views/AppWindows.h"
#include "Kestrane/capture/views/CaptureSettingsView.h"
#include "Kestrane/extras/views/AlarmSettingsView.h"
#include "Kestrane/extras/views/ScheduleSettingsView.h"
#include "Kestrane/extras/views/UnlockLogView.h"
#include "Kestrane/extras/views/WatchListView.h"
#include "Kestrane/onboarding/AddSecretAnswerView.h"
#include "Kestrane/onboarding/OnboardingView.h"
#include "Kestrane/settings/QuitCheckView.h"
#include "Kestrane/settings/SettingsView.h"
#include "Kestrane/settings/TurnOnConfirmView.h"
#include "Kestrane/vault/views/SharedWithNotice.h"
#include "Kestrane/vault/views/WebVaultView.h"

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

}  // namespace

SettingsPages settingsPages(const std::shared_ptr<std::weak_ptr<WindowManager>>& windows,
                            std::function<AdvancedServices()> services) {
    SettingsPages pages;
    pages.termsGate = [](SettingsPages::Action done) { return View(TermsGateView{.done = std::move(done)}); };
    pages.advancedRoot = [services = std::move(services)](MainPane pane, SettingsPages::Action useSimpleView,
                                                          SettingsPages::Page home) {
        return advancedWindowRoot(services(), pane, std::move(useSimpleView), std::move(home));
    };
    pages.account = [] { return View(AccountView{}); };
    pages.capture = [] { return View(CaptureSettingsView()); };
    pages.watchList = [] { return View(WatchListView()); };
    pages.alarm = [] { return View(AlarmSettingsView()); };
    pages.schedule = [] { return View(ScheduleSettingsView()); };
    pages.unlockLog = [] { return View(UnlockLogView()); };
    pages.alerts = [] { return View(AlertsView{}); };
    pages.vault = [] { return View(WebVaultView{}); };
    pages.sharedWithNotice = [] { return sharedWithNoticeIfSharing(WebVault::instance.pointer()); };
    pages.report = reportSheet;
    pages.onboarding = [windows](bool resume, SettingsPages::Action finished) {
        return View(OnboardingView::live(resume, std::move(finished),
                                         onWindows(windows, [](WindowManager& w) { w.openMain(); }),
                                         visibleScreenHeight()));
    };
    pages.addAnswer = [](SettingsPages::Action added) {
        return View(AddSecretAnswerView::live(false, std::move(added)));
    };
    pages.replaceAnswer = [](SettingsPages::Action added) {
        return View(AddSecretAnswerView::live(true, std::move(added)));
    };
    pages.openUnlocks = onWindows(windows, [](WindowManager& w) { w.openPane(MainPane::unlocks); });
    pages.useAdvancedView = onWindows(windows, [](WindowManager& w) { w.useAdvancedView(); });
    return pages;
}

void addSettingsWindows(WindowManager::Makers& makers, WindowManager::Questions& questions,
                        const std::shared_ptr<std::weak_ptr<WindowManager>>& windows,
                        std::function<AdvancedServices()> services) {
    SettingsPages pages = settingsPages(windows, std::move(services));
    makers.settings = [pages] { return View(SettingsView::simple(pages)); };
    makers.advanced = [pages](MainPane pane, WindowManager::Action useSimpleView) {
        return View(SettingsView::advanced(pages, pane, std::move(useSimpleView)));
    };
    makers.quitCheck = [](bool forUpdate, WindowManager::Action proceed, WindowManager::Action cancel) {
        return View(QuitCheckView{KestraneStore::instance.pointer(), UpdateState::instance.pointer(), forUpdate,
                                  std::move(proceed), std::move(cancel)});
    };
    makers.turnOnConfirm = [](WindowManager::Action turnOn, WindowManager::Action cancel) {
        return View(TurnOnConfirmView{std::move(turnOn), std::move(cancel)});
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
