#include "tools/gallery/SettingsScreens.h"

#include "Kestrane/design/ViewSwitch.h"
#include "Kestrane/views/settings/HomeLayout.h"
#include "Kestrane/views/settings/StateNoticeBanner.h"
#include "shared/Theme.h"

namespace gallery {

using namespace platform::ui;
using vestagon::HomeLayout;

namespace {

View onGround(View content, double width) {
    return content.frame({.width = width}).background(Fill(vestagon::Theme::ground));
}

}  // namespace

std::vector<Section> settingsScreens() {
    std::vector<Section> out;
    out.push_back(
        {"settings-home-off", "Home, off, few rows, a state notice", [] {
             HomeLayout::State s{
                 .alerts = "Off", .vault = "Off", .account = "Not signed in", .advancedView = false, .help = true};
             View notice = View(vestagon::StateNoticeBanner{
                                    "Vestagon couldn't read what it had saved when it opened, so it started "
                                    "off. A copy is kept on this computer.",
                                    [] {}})
                               .padding(Edge::top, 14);
             return onGround(HomeLayout{s, {}, notice}, 460);
         }});
    out.push_back({"settings-home-on", "Home, on, unlocks and an update to install", [] {
                       HomeLayout::State s{
                           .armed = true,
                           .unlockCount = 2,
                           .alerts = "On",
                           .vault = "On",
                           .capture = "Video and location",
                           .recordsVideo = true,
                           .showsWatched = true,
                           .watched = "3 items",
                           .silenced = "On, with photo",
                           .alarm = "On",
                           .schedule = "2 times",
                           .unlockLog = true,
                           .checkInMinutes = 15,
                           .account = "owner@example.com",
                           .startAtLogin = true,
                           .updates = vestagon::UpdateWording::Row{"Vestagon 1.3", "Ready to install", true},
                           .phoneTurnOnSoon = true,
                           .advancedView = true,
                           .help = true};
                       return onGround(HomeLayout{s, {}, {}}, 460);
                   }});
    out.push_back({"settings-view-switch", "The view switch, simple selected", [] {
                       return onGround(View(vestagon::ViewSwitch{false, nullptr}).padding(28), 320);
                   }});
    return out;
}

}  // namespace gallery
