#include "tools/gallery/DevicesScreens.h"

#include <filesystem>

#include "Kestrane/views/advanced/AccountPane.h"
#include "Kestrane/views/advanced/AdvancedWindowView.h"
#include "Kestrane/views/advanced/DevicesPane.h"
#include "Kestrane/views/advanced/DevicesPaneLayout.h"
#include "shared/Theme.h"

using namespace platform::ui;
using namespace vestagon;

namespace {

// 2026-06-01 16:00 UTC.
const platform::Date noon = platform::Date::fromSince1970(1780329600);

OtherDeviceNotice notice(std::string device, std::string kind, platform::Date at) {
    OtherDeviceNotice n;
    n.device = std::move(device);
    n.kind = std::move(kind);
    n.at = at;
    return n;
}

/// The advanced window showing `pane` in its column, signed in as Ann.
View window(MainPane shown, std::function<View()> pane, std::optional<std::string> email) {
    AdvancedWindowView::Sources sources{.email = [email] { return email; },
                                        .unconfirmed = [] { return 1; },
                                        .shortVersion = [] { return std::optional<std::string>("1.5"); }};
    AdvancedWindowView::Panes panes;
    if (shown == MainPane::devices) panes.devices = pane;
    if (shown == MainPane::account) panes.account = pane;
    return View(AdvancedWindowView{sources, panes, shown, [] {}}).frame(900, 700);
}

/// The devices pane on fixed facts at noon, so that the relative times never change between runs.
View devices(bool historyOpen) {
    DevicesFacts facts{.computerName = "Ann's Laptop",
                       .shortVersion = "1.5",
                       .armed = true,
                       .historyUnlocked = historyOpen,
                       .lastCheckIn = noon.adding(-240),
                       .email = "ann@example.com",
                       .visibleNotices = {notice("Ann's iPhone", "turned-on", noon.adding(-600)),
                                          notice("Ann's iPad", "wrong-pin", noon.adding(-86400))},
                       .phoneTurnOnSoon = false};
    return window(
        MainPane::devices,
        [facts] {
            return ScrollView(View(DevicesPaneLayout{devicesState(facts, noon), {}}));
        },
        "ann@example.com");
}

/// Defaults of the gallery's own, never the program's: the pane shows and saves the name there.
std::shared_ptr<platform::Defaults> galleryDefaults() {
    static auto defaults = [] {
        auto d = platform::Defaults::atPath(std::filesystem::temp_directory_path() / "vestagon-gallery-defaults.json");
        d->setString("device.name", "Ann's Laptop");
        d->setString("agreement.version", "2026-10-07.2");
        d->setDouble("agreement.at", 1'791'366'060);
        return d;
    }();
    return defaults;
}

AccountPane accountPane(std::optional<std::string> email, bool deleting) {
    AccountPane::Sources s;
    s.facts = [email, deleting] {
        return AccountFacts{.email = email,
                            .providerLabel = "Google",
                            .deletionPending = deleting,
                            .vault = {.signedIn = email.has_value(), .setUp = true, .saving = true}};
    };
    s.defaults = galleryDefaults();
    return AccountPane{s};
}

View account(std::optional<std::string> email, bool deleting) {
    return window(
        MainPane::account, [email, deleting] { return View(accountPane(email, deleting)); }, email);
}

View deletionDialog() {
    return window(
        MainPane::account,
        [] {
            return withDeletionDialog(View(accountPane("ann@example.com", false)), Binding<bool>::constant(true),
                                      [] {});
        },
        "ann@example.com");
}

}  // namespace

namespace gallery {

std::vector<Section> devicesScreens() {
    return {
        {"devices-pane-locked", "Devices pane, history locked", [] { return devices(false); }},
        {"devices-pane-unlocked", "Devices pane, history open", [] { return devices(true); }},
        {"account-pane-signed-out", "Account pane, signed out", [] { return account(std::nullopt, false); }},
        {"account-pane-signed-in", "Account pane, signed in", [] { return account("ann@example.com", false); }},
        {"account-pane-deleting", "Account pane, deleting", [] { return account("ann@example.com", true); }},
        {"account-pane-delete", "Account pane, deletion dialog", deletionDialog},
    };
}

}  // namespace gallery
