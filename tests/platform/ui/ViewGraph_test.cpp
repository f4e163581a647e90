#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/runtime/Published.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/LiveImage.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewGraph.h"
#include "tests/support/VirtualTime.h"

using namespace platform;
using namespace platform::ui;

namespace {

class ViewGraphTest : public testsupport::VirtualTimeTest {};

/// A counter whose count lives in view state.
struct Counter {
    static constexpr StateKey<int> kCount{"count"};
    std::string name;
    View body(ViewContext& ctx) const {
        auto count = ctx.state(kCount, 0);
        return Button(name + " " + std::to_string(count.get()), [count] { count.set(count.get() + 1); });
    }
};

TEST_F(ViewGraphTest, ViewStateFollowsIdentityNotPosition) {
    std::vector<std::string> items{"a", "b"};
    bool showFirst = true;
    ViewGraph graph([&] {
        return VStack({when(showFirst, Text("top")), ForEach(
                                                         items, [](const std::string& s) { return s; },
                                                         [](const std::string& s) { return Counter{s}; })});
    });
    Inspector ui(graph);
    ASSERT_TRUE(ui.press("b 0"));
    ASSERT_TRUE(ui.press("b 1"));
    EXPECT_TRUE(ui.hasText("b 2"));

    // Reordered items and a removed sibling before them: b keeps its count, because it keeps its id.
    items = {"b", "a"};
    showFirst = false;
    graph.setNeedsRender();
    EXPECT_TRUE(ui.hasText("b 2"));
    EXPECT_TRUE(ui.hasText("a 0"));

    // A view that goes loses its state; when it comes back it starts afresh.
    items = {"a"};
    graph.setNeedsRender();
    EXPECT_FALSE(ui.hasText("b 2"));
    items = {"a", "b"};
    graph.setNeedsRender();
    EXPECT_TRUE(ui.hasText("b 0"));
}

/// Two pieces of state under one name but of two types.
struct TwoOfOneName {
    View body(ViewContext& ctx) const {
        auto number = ctx.state(StateKey<int>{"value"}, 7);
        auto words = ctx.state(StateKey<std::string>{"value"}, std::string("seven"));
        return Text(std::to_string(number.get()) + " " + words.get());
    }
};

TEST_F(ViewGraphTest, OneStateNameReadAsTwoTypesKeepsTwoValues) {
    ViewGraph graph([] { return TwoOfOneName{}; });
    Inspector ui(graph);
    EXPECT_TRUE(ui.hasText("7 seven"));
}

struct Model : ObservableObject {
    Published<int> value{this, 0};
};

TEST_F(ViewGraphTest, ObservedObjectsReRenderOnTheNextTurn) {
    Model model;
    ViewGraph graph([&] { return Text("value " + std::to_string(model.value.get())); });
    graph.observe(model);
    Inspector ui(graph);
    EXPECT_TRUE(ui.hasText("value 0"));
    auto before = graph.renderCount();
    model.value = 1;
    model.value = 2;
    EXPECT_EQ(graph.renderCount(), before);  // not within the change itself
    rt.runUntilIdle();
    EXPECT_EQ(graph.renderCount(), before + 1);  // two changes, one render
    EXPECT_TRUE(ui.hasText("value 2"));
}

TEST_F(ViewGraphTest, HooksRunWhenViewsComeAndGoAndTasksAreCancelledWithTheirView) {
    std::vector<std::string> log;
    bool shown = true;
    int key = 1;
    bool taskCancelled = false;
    ViewGraph graph([&] {
        return VStack({when(shown, [&] {
            return Text("x")
                .onAppear([&] { log.push_back("appear"); })
                .onDisappear([&] { log.push_back("disappear"); })
                .onChange<int>(key,
                               [&](const int& a, const int& b) {
                                   log.push_back("change " + std::to_string(a) + ">" + std::to_string(b));
                               })
                .task([&]() -> Async<void> {
                    log.push_back("task");
                    if (co_await sleepFor(100) == SleepResult::cancelled) taskCancelled = true;
                });
        })});
    });
    graph.render();
    rt.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"appear", "task"}));

    key = 2;
    graph.render();
    EXPECT_EQ(log.back(), "change 1>2");

    shown = false;
    graph.render();
    rt.runUntilIdle();
    EXPECT_EQ(log.back(), "disappear");
    EXPECT_TRUE(taskCancelled);
}

TEST_F(ViewGraphTest, TearDownEndsTheViewsOfAClosedWindow) {
    int open = 0;
    {
        ViewGraph graph([&] { return Text("x").onAppear([&] { ++open; }).onDisappear([&] { --open; }); });
        graph.render();
        EXPECT_EQ(open, 1);
    }
    EXPECT_EQ(open, 0);
}

struct GradientKey {
    using Value = bool;
    static constexpr bool defaultValue = false;
};
struct Reader {
    View body(ViewContext& ctx) const { return Text(ctx.environment().get<GradientKey>() ? "on gradient" : "plain"); }
};

TEST_F(ViewGraphTest, EnvironmentFlowsDownAndControlsReadIt) {
    ViewGraph graph([] {
        return VStack({Reader{}, View(Reader{}).environment<GradientKey>(true),
                       VStack({Text("inner"), Button("Go", [] {})})
                           .font(Font::system(20))
                           .foregroundColor(Color::white)
                           .disabled(true)});
    });
    Inspector ui(graph);
    EXPECT_TRUE(ui.hasText("plain"));
    EXPECT_TRUE(ui.hasText("on gradient"));
    EXPECT_EQ(ui.fontOf("inner")->size, 20);
    EXPECT_EQ(ui.colorOf("inner"), Color::white);
    EXPECT_TRUE(ui.isDisabled("Go"));
    EXPECT_FALSE(ui.press("Go"));
    EXPECT_EQ(ui.text("plain")->components, (std::vector<std::string>{"Reader"}));
}

TEST_F(ViewGraphTest, ControlsAnswerToTheirTitles) {
    bool on = false;
    std::string name;
    std::string choice = "light";
    int pressed = 0;
    ViewGraph graph([&] {
        return VStack(
            {Toggle("Sound", Binding<bool>::to(on)), TextField("Name", Binding<std::string>::to(name)),
             Picker("Look", Binding<std::string>::to(choice), {{"system", "Match system"}, {"light", "Light"}})
                 .pickerStyle(PickerStyle::segmented),
             Button("Save", [&] { ++pressed; }).keyboardShortcut(KeyboardShortcut::defaultAction()),
             Button("Never", [] {}).disabled(name.empty())});
    });
    Inspector ui(graph);
    EXPECT_TRUE(ui.flip("Sound"));
    EXPECT_TRUE(on);
    EXPECT_EQ(ui.isOn("Sound"), true);
    EXPECT_EQ(ui.disabledControls(), (std::vector<std::string>{"Never"}));
    EXPECT_TRUE(ui.type("Name", "Ann"));
    graph.setNeedsRender();
    EXPECT_FALSE(ui.isDisabled("Never"));
    EXPECT_TRUE(ui.choose("Look", "Match system"));
    EXPECT_EQ(choice, "system");
    EXPECT_TRUE(ui.press("Light"));  // a segment is a button of its own
    EXPECT_EQ(choice, "light");
    EXPECT_TRUE(ui.pressShortcut("return"));
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(ui.press("Missing"));
}

TEST_F(ViewGraphTest, SheetsAndAlertsOpenAndCloseThroughTheirBindings) {
    bool sheet = false, alert = false;
    std::string answer;
    ViewGraph graph([&] {
        return Button("Open", [&] { sheet = true; })
            .sheet(Binding<bool>::to(sheet),
                   [&] {
                       struct Content {
                           View body(ViewContext& ctx) const {
                               auto dismiss = ctx.environment().dismiss;
                               return Button("Done", [dismiss] { dismiss(); });
                           }
                       };
                       return Content{};
                   })
            .alert("Delete it?", Binding<bool>::to(alert),
                   {{"Cancel", ButtonRole::cancel, [&] { answer = "cancel"; }},
                    {"Delete", ButtonRole::destructive, [&] { answer = "delete"; }}},
                   "It can't be undone.");
    });
    Inspector ui(graph);
    EXPECT_FALSE(ui.hasSheet());
    ui.press("Open");
    ASSERT_TRUE(ui.hasSheet());
    EXPECT_TRUE(ui.sheet().press("Done"));
    EXPECT_FALSE(ui.hasSheet());

    alert = true;
    graph.setNeedsRender();
    ASSERT_NE(ui.alert(), nullptr);
    EXPECT_EQ(ui.alert()->title, "Delete it?");
    EXPECT_TRUE(ui.alertContent().hasText("It can't be undone."));
    EXPECT_TRUE(ui.alertContent().pressShortcut("escape"));
    EXPECT_EQ(answer, "cancel");
    EXPECT_FALSE(alert);
    alert = true;
    graph.setNeedsRender();
    EXPECT_TRUE(ui.pressAlertButton("Delete"));
    EXPECT_EQ(answer, "delete");
    EXPECT_EQ(ui.alert(), nullptr);
}

TEST_F(ViewGraphTest, AConfirmationDialogWithoutACancelOffersThePlatformsOwn) {
    bool asking = true, declared = false;
    int deleted = 0, kept = 0;
    ViewGraph graph([&] {
        return Text("page")
            .confirmationDialog("Delete it?", Binding<bool>::to(asking),
                                {{"Delete", ButtonRole::destructive, [&] { ++deleted; }}})
            .confirmationDialog("Keep it?", Binding<bool>::to(declared),
                                {{"Keep", ButtonRole::cancel, [&] { ++kept; }},
                                 {"Delete", ButtonRole::destructive, [&] { ++deleted; }}});
    });
    Inspector ui(graph);
    ASSERT_NE(ui.alert(), nullptr);
    EXPECT_TRUE(ui.alertContent().hasText("Cancel"));
    EXPECT_TRUE(ui.pressAlertButton("Cancel"));
    EXPECT_FALSE(asking);
    EXPECT_EQ(deleted, 0);
    asking = true;
    graph.setNeedsRender();
    EXPECT_TRUE(ui.alertContent().pressShortcut("escape"));
    EXPECT_FALSE(asking);
    EXPECT_EQ(deleted, 0);

    // A dialog that declares its own cancel gets no second one.
    declared = true;
    graph.setNeedsRender();
    ASSERT_NE(ui.alert(), nullptr);
    EXPECT_FALSE(ui.alertContent().hasText("Cancel"));
    EXPECT_TRUE(ui.alertContent().pressShortcut("escape"));
    EXPECT_EQ(kept, 1);
}

/// A row whose photo comes later, counting how often its body runs.
struct PhotoRow {
    std::string name;
    std::map<std::string, Bitmap>* decoded;
    ObservableObject* arrivals;
    int* bodies;
    bool resizable;
    View body() const {
        ++*bodies;
        auto* from = decoded;
        View photo = LiveImage([from, n = name] { return (*from)[n]; }, *arrivals, resizable);
        return VStack(HAlign::leading, 4, {resizable ? photo.frame(40, 30) : photo, Text(name)});
    }
};

/// The picture nodes of a tree, in order.
std::vector<const Node*> pictures(const Node& root) {
    std::vector<const Node*> out;
    root.visit([&](const Node& n) {
        if (n.kind == NodeKind::image) out.push_back(&n);
        return true;
    });
    return out;
}

TEST_F(ViewGraphTest, ArrivingPicturesAreLaidOutInPlaceWithoutRenderingTheirViewsAgain) {
    std::map<std::string, Bitmap> decoded;
    ObservableObject arrivals;
    int bodies = 0;
    auto rows = [&] {
        return VStack(HAlign::leading, 0,
                      {PhotoRow{"fixed", &decoded, &arrivals, &bodies, true},
                       PhotoRow{"natural", &decoded, &arrivals, &bodies, false}});
    };
    ViewGraph graph(rows);
    int rendered = 0;
    auto sub = graph.rendered().publisher().sink([&](const Unit&) { ++rendered; });
    ASSERT_EQ(pictures(graph.root()).size(), 2u);
    EXPECT_FALSE(pictures(graph.root())[0]->as<ImageData>().bitmap);  // on their way: nothing drawn
    EXPECT_EQ(bodies, 2);
    rendered = 0;

    decoded["fixed"] = Bitmap::filled(16, 9, 0xFF0000);
    decoded["natural"] = Bitmap::filled(20, 12, 0x00FF00);
    arrivals.objectWillChange.send(Unit{});
    arrivals.objectWillChange.send(Unit{});
    EXPECT_EQ(rendered, 0);  // not within the announcement itself
    rt.runUntilIdle();
    EXPECT_EQ(bodies, 2);    // no view was rendered again
    EXPECT_EQ(rendered, 1);  // two announcements, one update the host redraws from
    const auto now = pictures(graph.root());
    EXPECT_EQ(now[0]->as<ImageData>().bitmap, decoded["fixed"]);
    EXPECT_EQ(now[1]->as<ImageData>().bitmap, decoded["natural"]);

    // The layout is the one a whole render gives: a picture of its own size moves what follows it.
    ViewGraph fresh(rows);
    std::vector<Rect> got, want;
    graph.root().visit([&](const Node& n) {
        got.push_back(n.frame);
        return true;
    });
    fresh.root().visit([&](const Node& n) {
        want.push_back(n.frame);
        return true;
    });
    EXPECT_EQ(got, want);
    EXPECT_EQ(now[1]->frame.size(), (Size{20, 12}));

    // An announcement that brings nothing new changes nothing.
    arrivals.objectWillChange.send(Unit{});
    rt.runUntilIdle();
    EXPECT_EQ(rendered, 1);
}

TEST_F(ViewGraphTest, ARenderDueReadsTheArrivedPicturesAndStopsFollowingSourcesItNoLongerShows) {
    std::map<std::string, Bitmap> decoded;
    ObservableObject arrivals;
    Model model;
    int bodies = 0;
    ViewGraph graph([&] {
        return model.value.get() == 0 ? View(PhotoRow{"row", &decoded, &arrivals, &bodies, true}) : Text("gone");
    });
    graph.observe(model);
    ASSERT_EQ(pictures(graph.root()).size(), 1u);

    // A change of the model and an arrival in one turn: one render, with the picture.
    decoded["row"] = Bitmap::filled(4, 4, 0x0000FF);
    arrivals.objectWillChange.send(Unit{});
    graph.setNeedsRender();
    rt.runUntilIdle();
    EXPECT_EQ(bodies, 2);
    EXPECT_EQ(pictures(graph.root())[0]->as<ImageData>().bitmap, decoded["row"]);

    // Once the picture is gone from the tree its arrivals ask for nothing.
    model.value = 1;
    rt.runUntilIdle();
    const auto before = graph.renderCount();
    arrivals.objectWillChange.send(Unit{});
    rt.runUntilIdle();
    EXPECT_EQ(graph.renderCount(), before);
    EXPECT_FALSE(graph.needsRender());
}

}  // namespace
