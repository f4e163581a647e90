#pragma once
// The status widget's provider: the sample for the placeholder and previews, the live status for a
// snapshot, and a timeline that turns over at the next two local midnights.
//
// The status, the video flag and the appearance are read afresh for each request from the app group's suite,
// read-only: the widget never makes a folder, keeps a file aside or writes anything, whatever the file holds.
// The placeholder reads nothing. Nothing is remembered from one request to the next.
#include <functional>
#include <memory>
#include <optional>

#include "KestraneWidgets/DayCalendar.h"
#include "KestraneWidgets/StatusEntry.h"
#include "platform/foundation/Defaults.h"
#include "platform/ui/Color.h"
#include "platform/widgets/TimelineProvider.h"

namespace vestagon {

class StatusProvider final : public platform::widgets::TimelineProvider<StatusEntry> {
public:
    /// Reads the app group's suite once; none when it cannot be read.
    using SuiteReader = std::function<std::optional<platform::Defaults::Dictionary>()>;
    using Context = platform::widgets::TimelineContext;

    /// The app group's suite of this user, read-only.
    static SuiteReader appGroupSuite();

    /// `calendar` none: the user's current calendar, taken at each timeline.
    explicit StatusProvider(SuiteReader suite = appGroupSuite(), std::shared_ptr<const DayCalendar> calendar = nullptr);

    StatusEntry placeholder(const Context& context) const override;
    void getSnapshot(const Context& context, std::function<void(StatusEntry)> completion) const override;
    void getTimeline(const Context& context,
                     std::function<void(platform::widgets::Timeline<StatusEntry>)> completion) const override;

    /// The program's appearance choice as stored now: its scheme, or none for the desktop's (the choice
    /// "system", or nothing readable).
    std::optional<platform::ui::ColorScheme> colorScheme() const;

    /// The timeline's dates from `now`: now, the next midnight, the one after; cut short where the calendar
    /// gives no date.
    static std::vector<platform::Date> timelineDates(platform::Date now, const DayCalendar& calendar);

private:
    /// The status and video flag as stored now, dated `now`.
    StatusEntry liveEntry(platform::Date now) const;

    SuiteReader suite_;
    std::shared_ptr<const DayCalendar> calendar_;
};

}  // namespace vestagon
