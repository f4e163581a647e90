#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/NoticeCenter.h"
#include "platform/runtime/Published.h"
#include "platform/runtime/Weak.h"
#include "tests/support/VirtualTime.h"

using namespace platform;

namespace {

class PipelineTest : public testsupport::VirtualTimeTest {};

// Each case builds a pipeline over a published int, feeds values at virtual times and reads what arrived.
struct PipelineCase {
    const char* name;
    std::function<Publisher<int>(Publisher<int>)> pipeline;
    std::vector<std::pair<double, int>> feed;  // (seconds after the previous value, value)
    std::vector<int> expected;
};

TEST_F(PipelineTest, Operators) {
    const std::vector<PipelineCase> cases = {
        {"plain publisher sends the current value first", [](auto p) { return p; }, {{0, 1}, {0, 1}}, {0, 1, 1}},
        {"remove duplicates",
         [](auto p) { return p.removeDuplicates(); },
         {{0, 0}, {0, 1}, {0, 1}, {0, 2}, {0, 1}},
         {0, 1, 2, 1}},
        {"drop first", [](auto p) { return p.dropFirst(); }, {{0, 5}, {0, 6}}, {5, 6}},
        {"map", [](auto p) { return p.map([](int v) { return v * 10; }); }, {{0, 2}}, {0, 20}},
        {"debounce: a burst inside the window gives one value at its end",
         [](auto p) { return p.dropFirst().debounce(0.25); },
         {{0, 1}, {0.1, 2}, {0.1, 3}, {1.0, 4}},
         {3, 4}},
        {"debounce: values further apart than the window all pass",
         [](auto p) { return p.dropFirst().debounce(0.25); },
         {{0, 1}, {0.3, 2}},
         {1, 2}},
        {"debounce: each value starts the window again",
         [](auto p) { return p.dropFirst().debounce(0.25); },
         {{0, 1}, {0.2, 2}, {0.2, 3}, {0.2, 4}, {1.0, 5}},
         {4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Published<int> source(0);
        std::vector<int> got;
        auto sub = c.pipeline(source.publisher()).sink([&](int v) { got.push_back(v); });
        for (auto [after, v] : c.feed) {
            rt.advance(after);
            source = v;
        }
        rt.advance(5);
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(PipelineTest, DebounceSendsAtTheWindowsEndOnTheUptimeClock) {
    Published<int> source(0);
    std::vector<int> got;
    auto sub = source.publisher().dropFirst().debounce(0.25).sink([&](int v) { got.push_back(v); });
    source = 1;
    rt.advance(0.1);
    source = 2;
    rt.advance(0.24);
    EXPECT_TRUE(got.empty());
    rt.sleep(60);  // time asleep does not count toward the window
    EXPECT_TRUE(got.empty());
    rt.advance(0.01);
    EXPECT_EQ(got, std::vector<int>{2});
}

TEST_F(PipelineTest, CombineLatestWaitsForBothThenSendsEachChange) {
    Published<bool> watched(false);
    Subject<std::string> names;
    std::vector<std::tuple<bool, std::string>> got;
    auto sub = combineLatest(watched.publisher(), names.publisher()).sink([&](const auto& v) { got.push_back(v); });
    watched = true;
    EXPECT_TRUE(got.empty());
    names.send("a");
    watched = false;
    EXPECT_EQ(got, (std::vector<std::tuple<bool, std::string>>{{true, "a"}, {false, "a"}}));
}

TEST_F(PipelineTest, ReceiveOnMainDefersOneTurnAndCancellationStopsDelivery) {
    Subject<int> s;
    std::vector<int> got;
    auto sub = s.publisher().receiveOnMain().sink([&](int v) { got.push_back(v); });
    s.send(1);
    EXPECT_TRUE(got.empty());
    rt.runUntilIdle();
    EXPECT_EQ(got, std::vector<int>{1});
    s.send(2);
    sub.cancel();
    rt.runUntilIdle();
    EXPECT_EQ(got, std::vector<int>{1});
}

TEST_F(PipelineTest, CancellableSetEndsSubscriptionsWhenCleared) {
    Published<int> p(0);
    int calls = 0;
    CancellableSet set;
    p.publisher().sink([&](int) { ++calls; }).store(set);
    p = 1;
    set.clear();
    p = 2;
    EXPECT_EQ(calls, 2);
}

TEST_F(PipelineTest, ObjectWillChangeFiresBeforeEachChange) {
    struct Model : ObservableObject {
        Published<int> count{this, 0};
    } model;
    std::vector<int> seenBefore;
    auto sub = model.objectWillChange.publisher().sink([&](Unit) { seenBefore.push_back(model.count); });
    model.count = 1;
    model.count = 2;
    EXPECT_EQ(seenBefore, (std::vector<int>{0, 1}));
}

TEST_F(PipelineTest, ModifyChangesTheValueInPlaceAfterObjectWillChange) {
    struct Model : ObservableObject {
        Published<std::vector<int>> list{this, {1, 2}};
    } model;
    std::vector<std::vector<int>> seenBefore, sent;
    auto will = model.objectWillChange.publisher().sink([&](Unit) { seenBefore.push_back(model.list); });
    auto sub = model.list.publisher().dropFirst().sink([&](const std::vector<int>& v) { sent.push_back(v); });
    const int* storage = model.list->data();
    model.list.modify([](std::vector<int>& v) { v[0] = 7; });
    EXPECT_EQ(seenBefore, (std::vector<std::vector<int>>{{1, 2}}));
    EXPECT_EQ(sent, (std::vector<std::vector<int>>{{7, 2}}));
    EXPECT_EQ(model.list->data(), storage) << "not copied";
}

TEST_F(PipelineTest, ASharedValueStaysAsItIsWhileChangesGoToACopy) {
    Published<std::vector<int>> list(std::vector<int>{1, 2});
    auto lent = list.share();
    list.modify([](std::vector<int>& v) { v.push_back(3); });
    auto lentAgain = list.share();
    list = std::vector<int>{9};
    EXPECT_EQ(*lent, (std::vector<int>{1, 2}));
    EXPECT_EQ(*lentAgain, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.get(), (std::vector<int>{9}));

    // Once nothing is lent, changes are made in place again.
    lent.reset();
    lentAgain.reset();
    const std::vector<int>* stored = &list.get();
    list.modify([](std::vector<int>& v) { v.push_back(10); });
    list = std::vector<int>{11};
    EXPECT_EQ(&list.get(), stored);
    EXPECT_EQ(list.get(), (std::vector<int>{11}));
}

TEST_F(PipelineTest, ASubscriberThatChangesTheValueLeavesTheLaterOnesTheNewest) {
    // Lent or not, a change made by the first subscriber reaches the second one last.
    for (bool lend : {false, true}) {
        Published<std::vector<int>> list(std::vector<int>{0});
        std::shared_ptr<const std::vector<int>> lent;
        std::vector<int> lastSeen;
        auto first = list.publisher().dropFirst().sink([&](const std::vector<int>& v) {
            if (v.size() == 2) {
                if (lend) lent = list.share();
                list.modify([](std::vector<int>& w) { w.push_back(2); });
            }
        });
        auto second = list.publisher().dropFirst().sink([&](const std::vector<int>& v) { lastSeen = v; });
        list.modify([](std::vector<int>& w) { w.push_back(1); });
        EXPECT_EQ(lastSeen, (std::vector<int>{0, 1, 2})) << "lent: " << lend;
        if (lend) {
            EXPECT_EQ(*lent, (std::vector<int>{0, 1})) << "what was lent stays";
        }
    }
}

TEST(NoticeCenterTest, ObserversGetNoticesByNameUntilTheirTokenGoes) {
    NoticeCenter center;
    std::vector<std::string> got;
    auto token = center.addObserver("wake", [&](const Notice& n) {
        const int* count = n.get<int>("count");
        got.push_back(n.name + (count ? std::to_string(*count) : ""));
    });
    center.post("wake", {{"count", 2}});
    center.post("sleep");
    token.reset();
    center.post("wake");
    EXPECT_EQ(got, std::vector<std::string>{"wake2"});
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(WeakTest, CallbackIntoAGoneObjectDoesNothing) {
    struct Counter {
        int n = 0;
    };
    auto counter = std::make_shared<Counter>();
    auto bump = weakly(counter, [](Counter& c, int by) { c.n += by; });
    bump(2);
    EXPECT_EQ(counter->n, 2);
    counter.reset();
    bump(3);  // must not crash
    auto read = weaklyOr(std::make_shared<Counter>(), -1, [](Counter& c) { return c.n; });
    EXPECT_EQ(read(), -1);
}

}  // namespace
