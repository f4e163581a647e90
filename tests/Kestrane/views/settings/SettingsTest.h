#pragma once
// The fixture of the Settings window's tests: a store over fakes (the owner-proof fixture's, with a scripted
// keychain unlock), the parts the home view is built with over one defaults file, recording pages, a lock-signal
// subject and a recording login item.
#include <memory>
#include <vector>

#include "Kestrane/account/LiveTerms.h"
#include "Kestrane/views/settings/HomeView.h"
#include "Kestrane/views/settings/SettingsView.h"
#include "tests/Kestrane/views/owner/OwnerProofTest.h"
#include "tests/support/RecordingSettingsPages.h"

namespace settingstest {

class SettingsTest : public ownertest::OwnerProofTest {
protected:
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir / "standard.json");
    std::shared_ptr<vestagon::LiveTerms> terms = vestagon::LiveTerms::make(
        {*platform::URL::parse("https://s.test/"), defaults,
         [](platform::URLRequest) -> platform::Async<vestagon::ServiceAnswer> {
             co_return std::make_pair(404, platform::Data{});
         },
         *platform::URL::parse("https://vestagon.app/terms"), *platform::URL::parse("https://vestagon.app/privacy")});
    std::shared_ptr<vestagon::FeatureFlags> flags = vestagon::FeatureFlags::make(
        {.serviceURL = *platform::URL::parse("https://s.test/"), .defaults = defaults});
    std::shared_ptr<vestagon::UpdateState> updates = std::make_shared<vestagon::UpdateState>(
        defaults, [](const std::string&, const std::string&) {});
    vestagon::CaptureSettings capture{defaults};
    std::shared_ptr<vestagon::AlarmSettings> alarm = std::make_shared<vestagon::AlarmSettings>(defaults);
    std::shared_ptr<vestagon::IdleCheckIn> checkIn = std::make_shared<vestagon::IdleCheckIn>(defaults);
    vestagon::WhatsNewCenter whatsNew{defaults};
    std::shared_ptr<vestagon::AlertWatch> backstop;
    platform::Subject<vestagon::LockSignal> signals;
    testsupport::RecordingSettingsPages recorded;

    std::vector<bool> loginCalls;
    bool loginWrites = true;
    bool loginEnabled = false;
    std::optional<platform::ProgramPlace> place;
    int unlocks = 0;

    /// A launched store as the owner-proof fixture makes it, its keychain unlock counted in `unlocks`.
    void startStore(bool biometrics, bool answer, bool armed = false) {
        start(biometrics, answer, armed, [this](Store::Parts& c) {
            c.secretItems.unlock = [this]() -> platform::Async<void> {
                ++unlocks;
                co_await platform::sleepFor(1.0);
            };
        });
    }

    /// An inert check-in watch over the fixture's defaults (its switches only).
    std::shared_ptr<vestagon::AlertWatch> makeBackstop() {
        vestagon::AlertWatch::Parts c;
        c.defaults = defaults;
        c.folder = dir / "outbox";
        c.inert = true;
        c.workspace = &workspaceNotices;
        c.appCenter = &appNotices;
        backstop = vestagon::AlertWatch::make(c);
        return backstop;
    }

    vestagon::HomeView::Parts parts() {
        vestagon::HomeView::Parts s;
        s.store = store;
        s.updates = updates;
        s.capture = &capture;
        s.alertWatch = backstop;
        s.alarm = alarm;
        s.checkIn = checkIn;
        s.features = flags;
        s.whatsNew = &whatsNew;
        s.defaults = defaults;
        s.lockSignals = signals.publisher();
        s.setLoginItem = [this](bool on) {
            loginCalls.push_back(on);
            if (loginWrites) loginEnabled = on;
            return loginWrites;
        };
        s.loginItemEnabled = [this] { return loginEnabled; };
        s.place = place;
        return s;
    }

    vestagon::SettingsView root(std::optional<vestagon::MainPane> pane = std::nullopt) {
        vestagon::SettingsView view = pane ? vestagon::SettingsView::advanced(recorded.pages(), *pane, [] {})
                                           : vestagon::SettingsView::simple(recorded.pages());
        view.store = store;
        view.liveTerms = terms;
        view.defaults = defaults;
        view.homeParts = [this] { return parts(); };
        return view;
    }

    vestagon::HomeView home() { return vestagon::HomeView{recorded.pages(), parts()}; }

    void setFeatures(std::set<vestagon::DripFeature> on) {
        vestagon::FeatureSet set = vestagon::FeatureSet::none();
        set.on = std::move(on);
        flags->current = set;
    }
};

}  // namespace settingstest
