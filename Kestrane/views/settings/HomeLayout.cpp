#include "Kestrane/views/settings/HomeLayout.h"

#include "Kestrane/design/BodyText.h"
#include "Kestrane/design/BrandSwitchStyle.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/design/PrimaryButton.h"
#include "Kestrane/design/StatusCard.h"
#include "Kestrane/design/Wordmark.h"
#include "Kestrane/views/extras/CheckInRow.h"
#include "Kestrane/views/settings/HomeRows.h"
#include "shared/Theme.h"
#include "shared/WidgetStatus.h"

namespace vestagon {

using namespace platform::ui;

namespace {

/// A closure that calls `f` when it is set.
template <class F>
auto calling(const F& f) {
    return [f](auto... args) {
        if (f) f(args...);
    };
}

}  // namespace

std::string HomeLayout::statusBody(bool armed, bool recordsVideo, const std::optional<std::string>& blind) {
    if (!armed) return "Turn it on, then lock your computer. If anyone unlocks it while you're away, you'll see who.";
    if (blind) return blindWarning(*blind);
    return std::string("Lock your computer and step away. Anyone who unlocks it is ") +
           (recordsVideo ? "photographed and filmed" : "photographed") + " with this computer's camera.";
}

std::string HomeLayout::blindWarning(const std::string& reason) {
    return "Vestagon can't see unlocks: " + reason + ". Until it can, nobody who unlocks is photographed.";
}

std::string HomeLayout::note(bool recordsVideo) {
    return std::string("Linux doesn't let any app see a wrong password typed at the lock screen. Vestagon ") +
           (recordsVideo ? "photographs and films" : "photographs") + " whoever unlocks your computer while it's on.";
}

View HomeLayout::body() const {
    const State& s = state;
    const Actions& a = actions;

    std::vector<View> rows;
    if (s.unlockCount >= 1)
        rows.push_back(HomeRow{unconfirmedUnlocksWords(s.unlockCount), std::nullopt, true, calling(a.openHistory)});
    rows.push_back(HomeRow{"Email alerts", s.alerts, false, calling(a.openAlerts)});
    if (s.silenced) rows.push_back(HomeRow{"If Vestagon is silenced", s.silenced, false, calling(a.openSilenced)});
    rows.push_back(HomeRow{"Web vault", s.vault, false, calling(a.openVault)});
    if (s.capture) rows.push_back(HomeRow{"Video and location", s.capture, false, calling(a.openCapture)});
    if (s.showsWatched) rows.push_back(HomeRow{"Watched files and apps", s.watched, false, calling(a.openWatched)});
    if (s.alarm) rows.push_back(HomeRow{"Alarm", s.alarm, false, calling(a.openAlarm)});
    if (s.schedule) rows.push_back(HomeRow{"Schedule", s.schedule, false, calling(a.openSchedule)});
    if (s.unlockLog) rows.push_back(HomeRow{"Unlock log", std::nullopt, false, calling(a.openUnlockLog)});
    if (s.checkInMinutes) rows.push_back(CheckInRow{*s.checkInMinutes, calling(a.setCheckIn)});
    rows.push_back(HomeRow{"Account", s.account, false, calling(a.openAccount)});
    if (s.updates)
        rows.push_back(View(UpdateRow{*s.updates, calling(a.installUpdate), calling(a.checkForUpdates)})
                           .frame({.maxWidth = infinity})
                           .id(updatesIdentity));
    if (s.phoneTurnOnSoon) rows.push_back(ComingSoonRow{phoneTitle});

    std::vector<View> blocks;
    blocks.push_back(Wordmark{});
    if (s.advancedView)
        blocks.push_back(
            View(ViewModeRow{*s.advancedView, calling(a.setAdvancedView)}).id(viewIdentity).padding(Edge::top, 16));
    blocks.push_back(Spacer(20));
    blocks.push_back(
        StatusCard{s.armed ? "ON" : "OFF", VStack(HAlign::leading, 0,
                                                  {Headline{s.armed ? "Vestagon is on." : "Vestagon is off."},
                                                   BodyText{statusBody(s.armed, s.recordsVideo, s.blind)}})});
    blocks.push_back(notice);
    blocks.push_back(VStack(HAlign::center, 8, std::move(rows)).padding(Edge::top, 16));
    blocks.push_back(View(s.armed ? PrimaryButton{turnOffTitle, false, calling(a.turnOff)}
                                  : PrimaryButton{turnOnTitle, false, calling(a.turnOn)})
                         .padding(Edge::top, 16));

    const bool on = s.startAtLogin;
    Binding<bool> startAtLogin([on] { return on; }, calling(a.setStartAtLogin));
    const char* words = !s.mayStartAtLogin     ? notInstalledCaption
                        : s.loginNeedsApproval ? "Allow Vestagon's autostart entry in your desktop's startup settings."
                                               : "Vestagon adds an autostart entry for your desktop.";
    View caption = Text(words).font(Theme::captionFont).foregroundColor(Theme::inkSoft).fixedSize(false, true);
    View label = VStack(HAlign::leading, 2,
                        {Text(startAtLoginTitle).font(Theme::bodySemiBoldFont).foregroundColor(Theme::ink), caption});
    blocks.push_back(
        Toggle(label, startAtLogin).toggleStyle(BrandSwitchStyle{}).id(startAtLoginIdentity).padding(Edge::top, 16));
    blocks.push_back(Text(note(s.recordsVideo))
                         .font(Theme::captionFont)
                         .foregroundColor(Theme::inkSoft)
                         .fixedSize(false, true)
                         .padding(Edge::top, 16));
    if (s.help) {
        blocks.push_back(Text("HELP")
                             .font(Theme::captionBoldFont)
                             .tracking(1.6)
                             .foregroundColor(Theme::inkSoft)
                             .padding(Edge::top, 24));
        blocks.push_back(
            View(HomeRow{reportTitle, std::nullopt, false, calling(a.reportProblem)}).padding(Edge::top, 8));
    }
    return VStack(HAlign::leading, 0, std::move(blocks)).padding(28);
}

}  // namespace vestagon
