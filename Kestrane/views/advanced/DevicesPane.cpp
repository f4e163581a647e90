#include "Kestrane/views/advanced/DevicesPane.h"

#include "Kestrane/views/advanced/AdvancedWindowView.h"
#include "Kestrane/views/advanced/DashboardWording.h"
#include "Kestrane/views/advanced/OpenWebVault.h"
#include "Kestrane/views/advanced/PaneSheet.h"
#include "platform/ui/MinuteTimeline.h"

namespace vestagon {

using namespace platform::ui;

DevicesPaneLayout::State devicesState(const DevicesFacts& f, platform::Date now) {
    DevicesPaneLayout::State s;
    s.computerName = f.computerName;
    s.version = versionLine(f.shortVersion);
    s.armed = f.armed;
    s.lastCheckIn = f.lastCheckIn;
    s.email = f.email;
    // Reports of the other devices only after an owner proof opened the history.
    if (f.historyUnlocked) s.notices = deviceNotices(f.visibleNotices);
    s.phoneTurnOnSoon = f.phoneTurnOnSoon;
    s.now = now;
    return s;
}

namespace {

constexpr StateKey<bool> kShowAccount{"showAccount"};

}  // namespace

View DevicesPane::body(ViewContext& ctx) const {
    for (auto* object : sources.observed)
        if (object) ctx.observe(*object);
    Binding<bool> showAccount = ctx.state(kShowAccount, false);

    auto src = sources;
    auto facts = [src] { return src.facts ? src.facts() : DevicesFacts{}; };
    DevicesPaneLayout::Actions actions{
        .openAccount = [showAccount] { showAccount.set(true); },
        .clearNotices =
            [facts, clear = sources.clearNotices] {
                // Read at the press: a history locked since the last rendering clears nothing.
                if (facts().historyUnlocked && clear) clear();
            },
        .openVault =
            [open = ctx.environment().openURL, address = sources.serviceURL] {
                if (address) openWebVault(open, address());
            },
    };
    View timeline = MinuteTimeline{[facts, actions](platform::Date now) {
        return View(DevicesPaneLayout{devicesState(facts(), now), actions});
    }};
    auto sheet = [maker = sources.accountSheet] { return View(PaneSheet{maker ? maker : [] { return EmptyView(); }}); };
    return ScrollView(timeline).sheet(showAccount, sheet);
}

}  // namespace vestagon
