#include "Kestrane/extras/PowerWatcher.h"

#include "platform/runtime/Weak.h"
#include "platform/system/PowerSources.h"
#include "platform/system/SessionNotices.h"

namespace vestagon {

PowerWatcher::PowerWatcher(platform::NoticeCenter* workspace)
    : workspace_(workspace ? workspace : &platform::workspaceNoticeCenter()) {}

bool PowerWatcher::hasBattery() { return platform::powerSources().hasBattery(); }

bool PowerWatcher::isOnAdapter() { return platform::powerSources().isOnAdapter(); }

std::optional<bool> PowerWatcher::lidClosedState() { return platform::powerSources().lidClosedState(); }

PowerReading PowerWatcher::currentReading() {
    PowerReading reading;
    if (hasBattery()) reading.onAdapter = isOnAdapter();
    reading.lidClosed = lidClosedState();
    return reading;
}

void PowerWatcher::start() {
    auto& sources = platform::powerSources();
    last_ = currentReading();
    baselineSettled_ = sources.isSettled();
    auto self = shared_from_this();
    sources.changes()
        .sink(platform::weakly(self, [](PowerWatcher& w, platform::Unit) { w.refresh(); }))
        .store(subscriptions_);
    observers_.push_back(
        workspace_->addObserver(platform::workspace_notice::willSleep,
                                platform::weakly(self, [](PowerWatcher& w, const platform::Notice&) { w.refresh(); })));
    // At wake the cache may still hold the reading from before sleep: ask for a fresh one as well.
    observers_.push_back(workspace_->addObserver(platform::workspace_notice::didWake,
                                                 platform::weakly(self, [](PowerWatcher& w, const platform::Notice&) {
                                                     platform::powerSources().refresh();
                                                     w.refresh();
                                                 })));
}

void PowerWatcher::refresh() {
    PowerReading reading = currentReading();
    if (!baselineSettled_) {
        // The live source had not read the system yet when the watcher started: its first real reading
        // is the start reading, not a change.
        if (!platform::powerSources().isSettled()) return;
        baselineSettled_ = true;
        last_ = reading;
        return;
    }
    if (reading == last_) return;
    PowerReading old = last_;
    last_ = reading;  // before the handler, so a handler that refreshes again sees no change
    if (changed) changed(old, reading);
}

void PowerWatcher::setPollsLid(bool on) {
    if (!on) {
        poll_.invalidate();
        return;
    }
    if (poll_.isValid()) return;
    poll_ = platform::RepeatingTimer(pollInterval, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        platform::powerSources().refresh();
        self->refresh();
    });
}

}  // namespace vestagon
