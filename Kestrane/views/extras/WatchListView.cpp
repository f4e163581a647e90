#include "Kestrane/views/extras/WatchListView.h"

#include <variant>

#include "Kestrane/account/FeatureFlags.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/design/Appearance.h"
#include "Kestrane/extras/TripwireDecoy.h"
#include "Kestrane/extras/WatchList.h"
#include "Kestrane/views/extras/TripwireLayout.h"
#include "Kestrane/views/extras/WatchListWording.h"
#include "Kestrane/views/owner/OwnerGate.h"
#include "platform/runtime/Runtime.h"
#include "platform/system/DesktopEntry.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

using Text_ = std::optional<std::string>;

bool switchOn(WatchTarget::Kind kind, const FeatureSet& features) {
    return features.contains(kind == WatchTarget::Kind::tripwire ? DripFeature::tripwires : DripFeature::watched);
}

/// Runs `work` on the next turn of the main loop: a modal panel never runs inside a render or a hook.
void later(std::function<void()> work) { platform::runtime().loop().post(std::move(work)); }

/// Tries every chosen item with `add` and answers the first refusal.
Text_ addEach(const std::vector<std::string>& paths, const std::function<Text_(const std::string&)>& add) {
    Text_ first;
    for (const auto& path : paths) {
        Text_ refused = add(path);
        if (refused && !first) first = std::move(refused);
    }
    return first;
}

/// The page's view state, as bindings.
struct PageState {
    Binding<std::optional<OwnerAction>> ownerFor;
    Binding<Text_> problem;
    Binding<std::set<std::string>> missing;
    Binding<bool> makingTripwire;
    Binding<std::string> tripwireName;
    Binding<Text_> tripwireProblem;
};

}  // namespace

WatchListView::WatchListView() : panel(platform::ui::filePanel()), appInstalled(platform::desktopEntryInstalled) {}

std::vector<WatchListLayout::Row> WatchListView::rows(const std::vector<WatchTarget>& targets,
                                                      const FeatureSet& features,
                                                      const std::set<std::string>& missing) {
    std::vector<WatchListLayout::Row> out;
    for (const auto& t : targets) {
        const bool on = switchOn(t.kind, features);
        if (!on && t.kind != WatchTarget::Kind::tripwire) continue;
        WatchListLayout::Row row{t.id,          t.kind,
                                 t.displayName, on ? rowDetail(t.kind, t.placeName) : pausedTripwireDetail(t.placeName),
                                 std::nullopt,  !on};
        if (missing.count(t.id.uuidString())) row.problem = cantBeFound;
        out.push_back(std::move(row));
    }
    return out;
}

std::string WatchListView::missingKey(const std::vector<WatchTarget>& targets) {
    std::string key;
    for (const auto& t : targets) {
        for (const std::string& part :
             {t.id.uuidString(), std::string(text(t.kind)), t.bundleID.value_or(""), t.decoyFileName.value_or("")}) {
            key += std::to_string(part.size()) + ":" + part;
        }
        key += ";";
    }
    return key;
}

std::set<std::string> WatchListView::findMissing(const std::vector<WatchTarget>& targets) const {
    std::set<std::string> out;
    for (const auto& t : targets) {
        bool found = false;
        if (t.kind == WatchTarget::Kind::app)
            found = t.bundleID && !t.bundleID->empty() && appInstalled && appInstalled(*t.bundleID);
        else
            found = t.bookmark && list->bookmarks && list->bookmarks->resolve(*t.bookmark).has_value();
        if (!found) out.insert(t.id.uuidString());
    }
    return out;
}

namespace {

constexpr StateKey<std::optional<OwnerAction>> kOwnerFor{"ownerFor"};
constexpr StateKey<Text_> kProblem{"problem"};
constexpr StateKey<std::set<std::string>> kMissing{"missing"};
constexpr StateKey<bool> kMakingTripwire{"makingTripwire"};
constexpr StateKey<std::string> kTripwireName{"tripwireName"};
constexpr StateKey<Text_> kTripwireProblem{"tripwireProblem"};

PageState pageState(ViewContext& ctx) {
    return PageState{
        ctx.state(kOwnerFor, std::nullopt),
        ctx.state(kProblem, std::nullopt),
        ctx.state(kMissing, {}),
        ctx.state(kMakingTripwire, false),
        ctx.state(kTripwireName, ""),
        ctx.state(kTripwireProblem, std::nullopt),
    };
}

using Panel = std::shared_ptr<platform::ui::FilePanel>;

/// Files and folders to watch, from the open panel; the first refusal is the page's problem.
std::function<void()> choosingFiles(PageState page, std::shared_ptr<WatchList> watched, Panel files) {
    return [page = std::move(page), watched = std::move(watched), files = std::move(files)] {
        page.problem.set(std::nullopt);
        later([page, watched, files] {
            OpenPanelOptions options{.canChooseFiles = true,
                                     .canChooseDirectories = true,
                                     .allowsMultipleSelection = true,
                                     .prompt = "Watch",
                                     .message = WatchListLayout::filesIntro};
            auto chosen = files->runModal(options);
            if (!chosen) return;
            page.problem.set(addEach(*chosen, [&](const std::string& p) { return watched->addFileOrFolder(p); }));
        });
    };
}

/// Applications to watch, chosen among the installed desktop entries.
std::function<void()> choosingApps(PageState page, std::shared_ptr<WatchList> watched, Panel files) {
    return [page = std::move(page), watched = std::move(watched), files = std::move(files)] {
        page.problem.set(std::nullopt);
        later([page, watched, files] {
            OpenPanelOptions options{.canChooseFiles = true,
                                     .canChooseDirectories = false,
                                     .allowsMultipleSelection = true,
                                     .prompt = "Watch",
                                     .message = "",
                                     .directory = "/usr/share/applications",
                                     .nameFilters = {"*.desktop"}};
            auto chosen = files->runModal(options);
            if (!chosen) return;
            page.problem.set(addEach(*chosen, [&](const std::string& p) { return watched->addAppAt(p); }));
        });
    };
}

/// The list's actions, each behind the owner proof while the guard is on.
WatchListLayout::Actions listActions(const PageState& page, const std::shared_ptr<WatchList>& watched,
                                     const Panel& files) {
    auto owner = [page](std::function<void()> change) {
        runAsOwner(WatchListView::changeReason, WatchListView::changeSubtitle, page.ownerFor, std::move(change));
    };
    auto openSheet = [page] {
        page.problem.set(std::nullopt);
        page.tripwireName.set("");
        page.tripwireProblem.set(std::nullopt);
        page.makingTripwire.set(true);
    };
    return WatchListLayout::Actions{
        [owner, chooseFiles = choosingFiles(page, watched, files)] { owner(chooseFiles); },
        [owner, chooseApps = choosingApps(page, watched, files)] { owner(chooseApps); },
        [owner, openSheet] { owner(openSheet); },
        [owner, page, watched](const WatchListLayout::Row& row) {
            const platform::UUID id = row.id;
            owner([page, watched, id] {
                page.problem.set(std::nullopt);
                watched->removeTarget(id);
            });
        },
    };
}

/// The tripwire sheet: its name checked first, then the folder to put it in, from the open panel.
TripwireLayout tripwireSheet(const PageState& page, const std::shared_ptr<WatchList>& watched, const Panel& files) {
    auto choosePlace = [page, watched, files] {
        const std::string name = page.tripwireName.get();
        auto checked = tripwireFileName(name);
        if (auto* refused = std::get_if<TripwireNameProblem>(&checked)) {
            page.tripwireProblem.set(std::string(message(*refused)));
            return;
        }
        later([page, watched, files, name] {
            OpenPanelOptions options{.canChooseFiles = false,
                                     .canChooseDirectories = true,
                                     .allowsMultipleSelection = false,
                                     .canCreateDirectories = true,
                                     .prompt = "Put it here",
                                     .message = TripwireLayout::explanation};
            auto chosen = files->runModal(options);
            if (!chosen || chosen->empty()) return;
            if (auto refused = watched->createTripwire(name, chosen->front())) {
                page.tripwireProblem.set(refused);
                return;
            }
            page.makingTripwire.set(false);
        });
    };
    auto typed = [page](std::string name) {
        page.tripwireName.set(std::move(name));
        page.tripwireProblem.set(std::nullopt);
    };
    return TripwireLayout{{page.tripwireName.get(), page.tripwireProblem.get()},
                          {typed, choosePlace, [page] { page.makingTripwire.set(false); }}};
}

}  // namespace

View WatchListView::body(ViewContext& ctx) const {
    ctx.observe(*list);
    ctx.observe(*features);
    ctx.observe(*store);
    const PageState page = pageState(ctx);
    const FeatureSet current = features->current.get();

    WatchListLayout::State state{rows(list->targets.get(), current, page.missing.get()), page.problem.get(),
                                 current.contains(DripFeature::watched), current.contains(DripFeature::tripwires),
                                 static_cast<std::int64_t>(list->hiddenCount(current))};
    TripwireLayout sheet = tripwireSheet(page, list, panel);

    // The check of missing targets, restarted whenever a target's identity changes.
    const WatchListView self = *this;
    auto check = [self, page]() -> platform::Async<void> {
        if (platform::isCancelled()) co_return;
        page.missing.set(self.findMissing(self.list->targets.get()));
        co_return;
    };

    View content = ScrollView(View(WatchListLayout{std::move(state), listActions(page, list, panel)}), true, true)
                       .frame(460, 600)
                       .background(Fill(Theme::ground))
                       .task(missingKey(list->targets.get()), check)
                       .sheet(page.makingTripwire, [sheet] {
                           return withAppearance(View(sheet).frame({.width = 420}).background(Fill(Theme::ground)));
                       });
    return withAppearance(content).modifier(OwnerGate{page.ownerFor});
}

}  // namespace vestagon
