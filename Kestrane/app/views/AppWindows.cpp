#include "Kestrane/app/views/AppWindows.h"

#include "Kestrane/app/ProblemReport.h"
#include "Kestrane/app/Updates.h"
#include "Kestrane/app/views/ReportProblemView.h"
#include "Kestrane/app/views/UpdateRequiredView.h"

namespace vestagon {

void addAppWindows(WindowManager::Makers& makers) {
    makers.updateRequired = [] { return platform::ui::View(UpdateRequiredView{.update = updateRequiredAction()}); };
    makers.report = []() -> std::optional<std::function<platform::ui::View(WindowManager::Action)>> {
        auto mode = ProblemReport::begin();
        if (!mode) return std::nullopt;  // the message opened at once
        auto crash = LastCrash::recent(platform::Date::now(), platform::Defaults::standard());
        return [mode = *mode, crash](WindowManager::Action close) {
            return platform::ui::View(ReportProblemView{.mode = mode,
                                                        .crash = crash,
                                                        .close = std::move(close),
                                                        .services = {.copy = &ProblemReport::copyToClipboard}});
        };
    };
}

}  // namespace vestagon
