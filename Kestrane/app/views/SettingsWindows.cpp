#include "Kestrane/app/views/SettingsWindows.h"

#include <QGuiApplication>
#include <QScreen>

#include "Kestrane/account/views/AccountView.h"
#include "Kestrane/account/views/TermsGateView.h"
#include "Kestrane/advanced/live/AdvancedWindowLive.h"
#include "Kestrane/app/views/AppWindows.h"
#include "Kestrane/capture/views/CaptureSettingsView.h"
#include "Kestrane/extras/views/AlarmSettingsView.h"
#include "Kestrane/extras/views/ScheduleSettingsView.h"
#include "Kestrane/extras/views/UnlockLogView.h"
#include "Kestrane/extras/views/WatchListView.h"
#include "Kestrane/vault/views/SharedWithNotice.h"
#include "Kestrane/vault/views/WebVaultView.h"
#include "Kestrane/onboarding/AddSecretAnswerView.h"
#include "Kestrane/onboarding/OnboardingView.h"

namespace vestagon {

namespace {

using platform::ui::View;

/// Calls `act` on the window manager while there is one.
SettingsPages::Action onWindows(std::shared_ptr<std::weak_ptr<WindowManager>> windows,
                                void (*act)(WindowManager&)) {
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

SettingsPages settingsPages(std::shared_ptr<std::weak_ptr<WindowManager>> windows) {
    SettingsPages pages;
    pages.termsGate = [](SettingsPages::Action done) { return View(TermsGateView{.done = std::move(done)}); };
    pages.account = [] { return View(AccountView{}); };
    pages.capture = [] { return View(CaptureSettingsView()); };
    pages.watchList = [] { return View(WatchListView()); };
    pages.alarm = [] { return View(AlarmSettingsView()); };
    pages.schedule = [] { return View(ScheduleSettingsView()); };
    pages.unlockLog = [] { return View(UnlockLogView()); };
    pages.vault = [] { return View(WebVaultView{}); };
    pages.sharedWithNotice = [] { return sharedWithNoticeIfSharing(WebVault::sharedPointer()); };
    pages.advancedRoot = advancedWindowRoot;
    pages.report = reportSheet;
    pages.onboarding = [windows](bool resume, SettingsPages::Action finished) {
        return View(OnboardingView::live(resume, std::move(finished),
                                         onWindows(windows, [](WindowManager& w) { w.openMain(); }), visibleScreenHeight()));
    };
    pages.addAnswer = [](SettingsPages::Action added) { return View(AddSecretAnswerView::live(false, std::move(added))); };
    pages.replaceAnswer = [](SettingsPages::Action added) { return View(AddSecretAnswerView::live(true, std::move(added))); };
    pages.openUnlocks = onWindows(windows, [](WindowManager& w) { w.openPane(MainPane::unlocks); });
    pages.useAdvancedView = onWindows(windows, [](WindowManager& w) { w.useAdvancedView(); });
    return pages;
}

}  // namespace vestagon
