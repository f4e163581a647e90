// What each action of the home list does: the sheet it opens, the service it calls, the edits it puts behind
// the owner proof while the guard is on, and how the home view serves a place What's New asks for.
#include "Kestrane/upkeep/LoginItem.h"
#include "Kestrane/views/settings/HomeView.h"
#include "platform/runtime/Runtime.h"

namespace vestagon {

using namespace platform::ui;

namespace {

constexpr const char* startAtLoginKey = "startAtLogin";

std::function<void()> opening(Binding<bool> flag) {
    return [flag = std::move(flag)] { flag.set(true); };
}

}  // namespace

HomeLayout::Actions HomeView::actions(const Sheets& sheets) const {
    const Parts s = parts;
    const SettingsPages p = pages;
    HomeLayout::Actions a;
    a.openHistory = [p] {
        if (p.openUnlocks) p.openUnlocks();
    };
    a.openAlerts = opening(sheets.alerts);
    a.openVault = opening(sheets.vault);
    a.openCapture = opening(sheets.capture);
    a.openWatched = [ownerFor = sheets.ownerFor, watched = sheets.watched] {
        runAsOwner(watchedReason, watchedSubtitle, ownerFor, [watched] { watched.set(true); });
    };
    a.openSilenced = opening(sheets.silenced);
    a.openAlarm = opening(sheets.alarm);
    a.openSchedule = opening(sheets.schedule);
    a.openUnlockLog = opening(sheets.unlockLog);
    a.setCheckIn = [checkIn = s.checkIn, ownerFor = sheets.ownerFor](int minutes) {
        if (!checkIn) return;
        if (minutes != 0) {
            checkIn->setMinutes(minutes);
            return;
        }
        runAsOwner(checkInReason, checkInSubtitle, ownerFor, [checkIn] { checkIn->setMinutes(0); });
    };
    a.openAccount = opening(sheets.account);
    a.turnOn = [store = s.store] { store->turnOn(ArmSource::owner()); };
    a.turnOff = opening(sheets.turnOff);
    a.setStartAtLogin = [defaults = s.defaults, watch = s.alertWatch, ownerFor = sheets.ownerFor](bool on) {
        if (on) {
            (void)defaults->setBool(startAtLoginKey, true);
            return;
        }
        runAsOwner(loginReason, loginSubtitle, ownerFor, [defaults, watch] {
            (void)defaults->setBool(startAtLoginKey, false);
            // The check-in watch keeps its own keys in the standard defaults too.
            if (watch && watch->isOn()) (void)defaults->setBool(StartAtLoginOnArm::loginItemWhileOnKey, false);
        });
    };
    a.setAdvancedView = [defaults = s.defaults, p](bool advanced) {
        auto raw = defaults->stringForKey(viewModeKey);
        const ViewMode current = (raw ? viewModeFrom(*raw) : std::nullopt).value_or(ViewMode::advanced);
        if ((current == ViewMode::advanced) == advanced) return;
        if (advanced) {
            if (p.useAdvancedView) p.useAdvancedView();
            return;
        }
        // The advanced window answers the notice by switching to the simple view.
        (void)defaults->setString(viewModeKey, std::string(text(ViewMode::simple)));
        platform::runtime().notices().post(viewModeChangedNotice);
    };
    a.checkForUpdates = [driver = s.updateDriver] {
        if (!driver) return;
        if (driver->installWaits())
            driver->checkForUpdates();
        else
            driver->userCheck();
    };
    a.installUpdate = [driver = s.updateDriver] {
        if (driver) driver->checkForUpdates();
    };
    a.reportProblem = [p, report = sheets.report] {
        if (!p.report) return;
        p.report([report](std::function<View(std::function<void()>)> root) {
            report.set(std::make_shared<std::function<View(std::function<void()>)>>(std::move(root)));
        });
    };
    return a;
}

void HomeView::goTo(WhatsNew::Place place, const Sheets& sheets) const {
    switch (place) {
        case WhatsNew::Place::watchList:
            if (state(false, true).showsWatched) actions(sheets).openWatched();
            return;
        case WhatsNew::Place::silenced:
            if (parts.features && parts.features->current.get().contains(DripFeature::backstop))
                sheets.silenced.set(true);
            return;
        case WhatsNew::Place::updates:
            if (parts.updates) parts.updates->showRowRequested = true;
            return;
        case WhatsNew::Place::startAtLogin: sheets.scrollTo.set(std::string(HomeLayout::startAtLoginIdentity)); return;
        case WhatsNew::Place::alarm: sheets.alarm.set(true); return;
        case WhatsNew::Place::schedule: sheets.schedule.set(true); return;
        case WhatsNew::Place::unlockLog: sheets.unlockLog.set(true); return;
    }
}

}  // namespace vestagon
