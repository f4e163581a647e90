#include "platform/system/ClockNotices.h"

#include <QCoreApplication>
#include <memory>

#include "platform/system/ClockWatch.h"

namespace platform {

namespace {

struct Feed {
    NoticeCenter centre;
    std::unique_ptr<ClockWatch> watch;
};

}  // namespace

NoticeCenter& clockNoticeCenter() {
    static Feed* feed = [] {
        auto* made = new Feed();  // observers may be removed at any time until the process ends
        if (QCoreApplication::instance()) {
            NoticeCenter* centre = &made->centre;
            made->watch = std::make_unique<ClockWatch>(
                ClockWatch::Options(), [centre] { centre->post(clock_notice::systemClockDidChange); },
                [centre] { centre->post(clock_notice::timeZoneDidChange); });
            made->watch->start();
        }
        return made;
    }();
    return feed->centre;
}

}  // namespace platform
