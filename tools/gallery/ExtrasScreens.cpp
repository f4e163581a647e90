#include "tools/gallery/ExtrasScreens.h"

#include "Kestrane/views/extras/AlarmSettingsLayout.h"
#include "Kestrane/views/extras/CheckInRow.h"
#include "Kestrane/views/extras/PaneNote.h"
#include "Kestrane/views/extras/ScheduleSettingsLayout.h"
#include "Kestrane/views/extras/TripwireLayout.h"
#include "Kestrane/views/extras/UnlockLogLayout.h"
#include "Kestrane/views/extras/WatchListLayout.h"
#include "Kestrane/views/extras/WatchListWording.h"
#include "Kestrane/views/extras/WatchedPane.h"
#include "shared/Theme.h"

namespace gallery {

using namespace platform::ui;
using namespace vestagon;
using Kind = WatchTarget::Kind;

namespace {

/// A sheet-sized page: the screen scrolled in a 460-point frame on the window ground.
View sheetPage(View screen, double height) {
    return ScrollView(std::move(screen), true, true).frame(460, height).background(Fill(Theme::ground));
}

View alarm(bool onBattery) {
    AlarmSettingsLayout::State s{.unplugged = true,
                                 .lid = false,
                                 .unconfirmed = true,
                                 .stayAwake = false,
                                 .hasBattery = true,
                                 .onBattery = onBattery,
                                 .hasLid = true,
                                 .raisesVolume = true,
                                 .proof = "the fingerprint reader, or your Vestagon PIN"};
    return sheetPage(AlarmSettingsLayout{s, {}}, 760);
}

View schedule(int rows, bool problem) {
    ScheduleSettingsLayout::State s;
    const ScheduleRow all[] = {{platform::UUID::random(), "Weekdays at 9:00 AM", true},
                               {platform::UUID::random(), "Weekends at 10:30 AM", false},
                               {platform::UUID::random(), "Mon, Wed and Fri at 6:15 PM", true}};
    for (int i = 0; i < rows; ++i) s.rows.push_back(all[i]);
    s.newDays = problem ? std::set<int>{} : std::set<int>{2, 3, 4, 5, 6};
    if (problem) s.problem = "Choose at least one day.";
    // 09:00 on 2001-01-01 in the local zone is all the picker shows.
    Binding<platform::Date> nine([] { return platform::Date::fromSince2001(9 * 3600.0); }, [](platform::Date) {});
    return sheetPage(ScheduleSettingsLayout{s, {}, DatePicker("", nine).labelsHidden()}, 720);
}

View unlockLog(bool empty) {
    UnlockLogLayout::State s;
    if (!empty)
        s.rows = {{platform::UUID::random(), "today at 8:12 AM", "Confirmed by you, after 1 wrong try", false},
                  {platform::UUID::random(), "yesterday at 11:40 PM", "Wrong PIN, not confirmed", true},
                  {platform::UUID::random(), "Tue 8 Dec, 2:05 PM", "Not confirmed", true}};
    return sheetPage(View(UnlockLogLayout{s, {}}).padding(28), 560);
}

WatchListLayout::Row row(const char* name, Kind kind, std::string detail, bool paused = false,
                         std::optional<std::string> problem = std::nullopt) {
    return {platform::UUID::random(), kind, name, std::move(detail), std::move(problem), paused};
}

View watchList(bool watched, bool tripwires, bool missing) {
    WatchListLayout::State s;
    s.watchesFilesAndApps = watched;
    s.tripwires = tripwires;
    if (watched) {
        s.rows.push_back(
            row("Tax return 2026.pdf", Kind::file, rowDetail(Kind::file, "Documents"), false,
                missing ? std::optional<std::string>("Can't be found. Remove it and add it again.") : std::nullopt));
        s.rows.push_back(row("Photos", Kind::folder, rowDetail(Kind::folder, "Pictures")));
        s.rows.push_back(row("Text Editor", Kind::app, rowDetail(Kind::app, std::nullopt)));
    } else {
        s.hiddenSaved = 2;
    }
    s.rows.push_back(tripwires ? row("Bank details", Kind::tripwire, rowDetail(Kind::tripwire, "Documents"))
                               : row("Bank details", Kind::tripwire, pausedTripwireDetail("Documents"), true));
    return sheetPage(WatchListLayout{s, {}}, 900);
}

}  // namespace

std::vector<Section> extrasScreens() {
    return {
        {"alarm-settings-battery-note", "ALARM SETTINGS, ON BATTERY", [] { return alarm(true); }},
        {"alarm-settings", "ALARM SETTINGS", [] { return alarm(false); }},
        {"schedule-empty", "SCHEDULE, NO TIMES", [] { return schedule(0, false); }},
        {"schedule-rows", "SCHEDULE, THREE TIMES", [] { return schedule(3, false); }},
        {"schedule-problem", "SCHEDULE, NO DAY CHOSEN", [] { return schedule(1, true); }},
        {"unlock-log-rows", "UNLOCK LOG", [] { return unlockLog(false); }},
        {"unlock-log-empty", "UNLOCK LOG, EMPTY", [] { return unlockLog(true); }},
        {"check-in-row", "CHECK-IN ROW",
         [] {
             return View(CheckInRow{10, {}}).padding(28).frame({.width = 460}).background(Fill(Theme::ground));
         }},
        {"watch-list-both", "WATCH LIST, BOTH SWITCHES", [] { return watchList(true, true, false); }},
        {"watch-list-tripwires", "WATCH LIST, TRIPWIRES ONLY",
         [] {
             WatchListLayout::State s{{row("Bank details", Kind::tripwire, rowDetail(Kind::tripwire, "Documents"))},
                                      std::nullopt,
                                      false,
                                      true,
                                      0};
             return sheetPage(WatchListLayout{s, {}}, 700);
         }},
        {"watch-list-neither-paused", "WATCH LIST, NEITHER SWITCH", [] { return watchList(false, false, false); }},
        {"watch-list-missing", "WATCH LIST, A MISSING FILE", [] { return watchList(true, true, true); }},
        {"tripwire-problem", "TRIPWIRE SHEET, A PROBLEM",
         [] {
             TripwireLayout::State s{"Bank/details", "A name can't include a slash or a colon."};
             return View(TripwireLayout{s, {}}).frame({.width = 420}).background(Fill(Theme::ground));
         }},
        {"watched-pane-unavailable", "WATCHED PANE, UNAVAILABLE",
         [] {
             return View(PaneNote{WatchedPane::unavailable})
                 .frame(640, 400, Alignment::top)
                 .background(Fill(Theme::ground));
         }},
    };
}

}  // namespace gallery
