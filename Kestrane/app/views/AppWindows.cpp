#include "Kestrane/app/views/AppWindows.h"

#include "Kestrane/app/ProblemReport.h"
#include "Kestrane/app/Updates.h"
#include "Kestrane/app/views/AnswerView.h"
#include "Kestrane/app/views/ReportProblemView.h"
#include "Kestrane/app/views/UpdateRequiredView.h"
#include "Kestrane/app/views/WhatsNewLayout.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/upkeep/WhatsNewCenter.h"

namespace vestagon {

void reportSheet(std::function<void(std::function<platform::ui::View(std::function<void()>)>)> show) {
    ProblemReport::begin([show = std::move(show)](std::optional<ProblemReport::Mode> mode) {
        if (!mode || !show) return;  // the message opened
        auto crash = LastCrash::recent(platform::Date::now(), platform::Defaults::standard());
        ReportProblemView::Parts parts{
            .openMail = [](bool includeCrash,
                           ProblemReport::Opened opened) { ProblemReport::openMail(includeCrash, std::move(opened)); },
            .copy = &ProblemReport::copyToClipboard,
            .about =
                [store = KestraneStore::instance.pointer()] { return ProblemReport::currentAbout(store->armed.get()); },
        };
        show([mode = *mode, crash, parts = std::move(parts)](std::function<void()> close) {
            return platform::ui::View(
                ReportProblemView{.mode = mode, .crash = crash, .close = std::move(close), .parts = parts});
        });
    });
}

void addAppWindows(WindowManager::Makers& makers) {
    makers.updateRequired = [] { return platform::ui::View(UpdateRequiredView{.update = updateRequiredAction()}); };
    makers.report = reportSheet;
    makers.answer = [](const std::string& line, WindowManager::Action close) {
        return platform::ui::View(AnswerView{.line = line, .close = std::move(close)});
    };
    makers.whatsNew = [](bool forced) -> std::optional<WindowManager::WhatsNewSheet> {
        auto& center = WhatsNewCenter::shared();
        auto running = WhatsNew::runningVersion();
        auto features = WhatsNewCenter::featuresOn();
        const bool selfUpdating = WhatsNewCenter::selfUpdating;
        auto sheet = forced ? WhatsNew::versionSheet(running, features, selfUpdating)
                            : WhatsNew::dueSheet(running, center.seen(), features, selfUpdating);
        if (!sheet) return std::nullopt;
        WindowManager::WhatsNewSheet offer;
        offer.isVersion = sheet->kind == WhatsNew::Sheet::Kind::version;
        offer.version = sheet->version;
        offer.root = [sheet = *sheet, center = &center](std::function<void(WindowManager::Action)> go,
                                                        WindowManager::Action close) {
            auto goTo = [go = std::move(go), center](WhatsNew::Place place) {
                if (go) go([center, place] { center->placeRequested = place; });
            };
            return platform::ui::View(
                WhatsNewView{.sheet = sheet,
                             .go = goTo,
                             .close = std::move(close),
                             .markShown = [center](const WhatsNew::Sheet& shown) { center->markShown(shown); }});
        };
        return offer;
    };
}

}  // namespace vestagon
