#include "platform/system/ClockNotices.h"

#include <QCoreApplication>

#include "platform/system/ClockWatch.h"

namespace platform {

NoticeCenter& clockNoticeCenter() {
    static NoticeCenter* centre = [] {
        auto* made = new NoticeCenter();  // observers may be removed at any time until the process ends
        if (QCoreApplication::instance()) {
            auto* watch = new ClockWatch(
                {}, [made] { made->post(clock_notice::systemClockDidChange); },
                [made] { made->post(clock_notice::timeZoneDidChange); });
            watch->start();
        }
        return made;
    }();
    return *centre;
}

}  // namespace platform
