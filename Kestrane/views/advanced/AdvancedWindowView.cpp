#include "Kestrane/views/advanced/AdvancedWindowView.h"

#include "Kestrane/account/ComputerDisplayName.h"
#include "Kestrane/design/Backgrounds.h"
#include "Kestrane/design/SmallButton.h"
#include "Kestrane/views/advanced/NoticeTask.h"
#include "Kestrane/views/advanced/SidebarLayout.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/Task.h"
#include "shared/Palette.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

std::optional<int> enabledWatchCount(const std::vector<WatchTarget>& targets, const FeatureSet& features) {
    int n = 0;
    for (const auto& t : targets) {
        const bool tripwire = t.kind == WatchTarget::Kind::tripwire;
        if (features.contains(tripwire ? DripFeature::tripwires : DripFeature::watched)) ++n;
    }
    if (n == 0) return std::nullopt;
    return n;
}

std::string versionLine(const std::optional<std::string>& shortVersion) {
    const std::string version = shortVersion ? trimmingWhitespace(*shortVersion) : std::string();
    return version.empty() ? "Vestagon" : "Vestagon " + version;
}

View AdvancedSettingsPane::body() const {
    auto use = useSimpleView;
    View row = HStack(VAlign::center, 12,
                      {SystemImage("rectangle.portrait")
                           .font(Font::system(14, FontWeight::medium))
                           .foregroundColor(Theme::inkSoft)
                           .frame({.width = 16}),
                       Text("The simple view is the smaller Settings window, without the sidebar.")
                           .font(Theme::subheadFont)
                           .foregroundColor(Theme::inkSoft)
                           .fixedSize(false, true),
                       Spacer(8),
                       SmallButton{"Use the simple view", false,
                                   [use] {
                                       if (use) use();
                                   }}})
                   .padding(12)
                   .background(groupBackground())
                   .clipShape(Shape{Shape::Kind::roundedRectangle, 10})
                   .frame({.width = 460});
    // The home page below the note scrolls on its own and takes the rest of the pane's height.
    return VStack(HAlign::center, 14, {row, home.clipShape(Shape{Shape::Kind::roundedRectangle, 10})})
        .padding(Edge::vertical, 16)
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top})
        .background(ShapeStyle(Theme::ground));
}

namespace {

constexpr StateKey<MainPane> kSelection{"selection"};
constexpr StateKey<std::optional<platform::UUID>> kUnlocksFocus{"unlocksFocus"};
constexpr StateKey<bool> kLeft{"left"};

}  // namespace

View AdvancedWindowView::body(ViewContext& ctx) const {
    for (auto* object : sources.observed)
        if (object) ctx.observe(*object);
    auto selection = ctx.state(kSelection, first);
    auto unlocksFocus = ctx.state(kUnlocksFocus, std::nullopt);
    auto left = ctx.state(kLeft, false);

    auto leave = [left, done = onUseSimpleView] {
        if (left.get()) return;
        left.set(true);
        if (done) done();
    };
    auto show = [selection](MainPane pane) { selection.set(pane); };
    auto showUnlock = [selection, unlocksFocus](std::optional<platform::UUID> id) {
        unlocksFocus.set(id);
        selection.set(MainPane::unlocks);
    };

    SidebarLayout::State sidebar{
        .email = sources.email ? sources.email() : std::nullopt,
        .selected = selection.get(),
        .unconfirmed = sources.unconfirmed ? sources.unconfirmed() : 0,
        .watchedCount = enabledWatchCount(sources.watchTargets ? sources.watchTargets() : std::vector<WatchTarget>{},
                                          sources.features ? sources.features() : FeatureSet{}),
        .devicesCount = std::nullopt,
        .version = versionLine(sources.shortVersion ? sources.shortVersion() : std::nullopt)};

    View pane = EmptyView();
    switch (selection.get()) {
        case MainPane::dashboard:
            if (panes.dashboard) pane = panes.dashboard(show, showUnlock);
            break;
        case MainPane::unlocks:
            if (panes.unlocks) pane = panes.unlocks(unlocksFocus, [selection] { selection.set(MainPane::dashboard); });
            break;
        case MainPane::watched:
            if (panes.watched) pane = panes.watched();
            break;
        case MainPane::devices:
            if (panes.devices) pane = panes.devices();
            break;
        case MainPane::account:
            if (panes.account) pane = panes.account();
            break;
        case MainPane::settings: pane = AdvancedSettingsPane{leave, panes.home ? panes.home() : EmptyView()}; break;
    }

    View detail = pane.id(std::string(text(selection.get())))
                      .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top})
                      .background(ShapeStyle(Theme::ground))
                      .accessibilityLabel(paneTitle(selection.get()))
                      .navigationTitle(paneTitle(selection.get()));

    auto storedMode = sources.storedViewMode;
    auto modeChanged = [left, storedMode, done = onUseSimpleView](const platform::Notice&) {
        platform::runtime().loop().post([left, storedMode, done] {
            if (!storedMode || storedMode() != std::optional<std::string>("simple") || left.get()) return;
            left.set(true);
            if (done) done();
        });
    };
    auto paneRequested = [selection](const platform::Notice& notice) {
        if (auto asked = requestedMainPane(notice)) selection.set(*asked);
    };
    const std::optional<std::string> place = sources.requestedPlace ? sources.requestedPlace() : std::nullopt;

    return HStack(VAlign::top, 0, {View(SidebarLayout{sidebar, {show, leave}, false}), Divider(), detail})
        .frame({.minWidth = 820, .maxWidth = infinity, .minHeight = 600, .maxHeight = infinity})
        .task(noticeTask(sources.notices, viewModeChangedNotice, modeChanged))
        .task(std::string("panes"), noticeTask(sources.notices, mainPaneRequestedNotice, paneRequested))
        .onAppear([selection, place] {
            if (place) selection.set(MainPane::settings);
        })
        .onChange<std::optional<std::string>>(place, [selection](const auto&, const auto& now) {
            if (now) selection.set(MainPane::settings);
        });
}

}  // namespace vestagon
