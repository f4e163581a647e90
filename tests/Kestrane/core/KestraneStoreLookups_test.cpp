// The lookups of kept unlocks by id and of the first opening, and the listing that tells a change of one unlock
// from a change of the list, through each way the list changes: an unlock added at the front, one removed from the
// middle, the list reordered, an id or a date changed, all deleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Kestrane/core/UnlockIndex.h"
#include "tests/support/CraftedCollisions.h"
#include "tests/support/StoreTestBed.h"

namespace vestagon {
namespace {

using platform::UUID;

UnlockEvent unlockAt(double date) { return UnlockEvent(UUID::random(), platform::Date::fromSince2001(date)); }

class StoreLookupsTest : public testsupport::StoreTestBed {
protected:
    using List = std::vector<UnlockEvent>;

    /// Every listed id is found at its first place in the list, and each of `gone` nowhere.
    void expectFound(const std::vector<UUID>& gone, const std::string& step) {
        const List& list = store->events.get();
        for (const auto& e : list) {
            const auto first = static_cast<std::size_t>(
                std::find_if(list.begin(), list.end(), [&](const UnlockEvent& x) { return x.id == e.id; }) -
                list.begin());
            EXPECT_EQ(store->indexOf(e.id), first) << step;
            EXPECT_EQ(store->event(e.id), &list[first]) << step;
        }
        for (const auto& id : gone) EXPECT_EQ(store->event(id), nullptr) << step;
    }
};

TEST_F(StoreLookupsTest, EveryChangeOfTheListIsSeenByTheNextLookupAndMovesTheListing) {
    launchStore();
    List five;
    for (int i = 0; i < 5; ++i) five.push_back(unlockAt(500 - i * 10));
    const UnlockEvent added = unlockAt(600);
    const UUID renamed = UUID::random();
    struct Step {
        const char* name;
        std::function<void(List&)> change;
        std::vector<UUID> gone;
    };
    const Step steps[] = {
        {"the list restored", [&](List& l) { l = five; }, {added.id, renamed}},
        {"an unlock added at the front", [&](List& l) { l.insert(l.begin(), added); }, {renamed}},
        {"one removed from the middle", [&](List& l) { l.erase(l.begin() + 2); }, {five[1].id}},
        {"the list reversed", [](List& l) { std::reverse(l.begin(), l.end()); }, {five[1].id}},
        {"an id changed in place", [&](List& l) { l[1].id = renamed; }, {five[1].id, five[3].id}},
        {"an id listed twice: the first place", [&](List& l) { l.push_back(l[0]); }, {five[3].id}},
        {"all deleted", [](List& l) { l.clear(); }, {added.id, five[0].id, renamed}},
    };
    for (const auto& step : steps) {
        const auto before = store->listing();
        testsupport::writable(store->events).modify(step.change);
        EXPECT_NE(store->listing(), before) << step.name;
        expectFound(step.gone, step.name);
    }
}

TEST_F(StoreLookupsTest, AChangeOfOneUnlockKeepsTheListingUnlessItsIdOrDateChanges) {
    launchStore();
    testsupport::writable(store->events) = List{unlockAt(300), unlockAt(200), unlockAt(100)};
    const UUID middle = store->events.get()[1].id;
    auto listing = store->listing();
    EXPECT_TRUE(store->updateEvent(middle, [](UnlockEvent& e) { e.alert = UnlockEvent::AlertState::rejected; }));
    EXPECT_EQ(store->listing(), listing);
    EXPECT_EQ(store->event(middle)->alert, UnlockEvent::AlertState::rejected);
    EXPECT_FALSE(store->updateEvent(UUID::random(), [](UnlockEvent& e) { e.resolved = true; }));

    EXPECT_TRUE(store->updateEvent(middle, [](UnlockEvent& e) { e.date = platform::Date::fromSince2001(400); }));
    EXPECT_NE(store->listing(), listing);
    listing = store->listing();
    const UUID renamed = UUID::random();
    EXPECT_TRUE(store->updateEvent(middle, [&](UnlockEvent& e) { e.id = renamed; }));
    EXPECT_NE(store->listing(), listing);
    EXPECT_EQ(store->indexOf(renamed), 1u);
    EXPECT_EQ(store->event(middle), nullptr);
    // A change of one unlock through the writable side: the store cannot tell what it kept.
    listing = store->listing();
    testsupport::writable(store->events).modify([](List& l) { l[0].resolved = true; });
    EXPECT_NE(store->listing(), listing);
}

TEST_F(StoreLookupsTest, TheFirstOpeningFollowsEachChangeOfAnUnlocksOpenings) {
    launchStore();
    List four{unlockAt(400), unlockAt(300), unlockAt(200), unlockAt(100)};
    four[2].trigger = UnlockEvent::Trigger{"watched-file", "Taxes.pdf"};
    four[3].alsoOpened = {UnlockEvent::Trigger{"watched-file", "Notes.txt"}};
    testsupport::writable(store->events) = four;
    const auto change = [&](std::size_t at, std::function<void(UnlockEvent&)> f) {
        return [&, at, f] { (void)store->updateEvent(four[at].id, f); };
    };
    const UnlockEvent::Trigger opened{"watched-folder", "Private"};
    struct Step {
        const char* name;
        std::function<void()> change;
        std::optional<std::size_t> first;
    };
    const Step steps[] = {
        {"as restored", [] {}, 2},
        {"an older one lists an opening", change(3, [&](UnlockEvent& e) { e.alsoOpened.push_back(opened); }), 2},
        {"a newer one lists one", change(1, [&](UnlockEvent& e) { e.alsoOpened = {opened}; }), 1},
        {"the newest set off by one", change(0, [&](UnlockEvent& e) { e.trigger = opened; }), 0},
        {"the newest's opening gone", change(0, [](UnlockEvent& e) { e.trigger.reset(); }), 1},
        {"the first's list emptied", change(1, [](UnlockEvent& e) { e.alsoOpened.clear(); }), 2},
        {"a change of another field", change(2, [](UnlockEvent& e) { e.resolved = true; }), 2},
        {"every opening gone",
         [&] {
             change(2, [](UnlockEvent& e) { e.trigger.reset(); })();
             change(3, [](UnlockEvent& e) { e.alsoOpened.clear(); })();
         },
         std::nullopt},
        {"one added at the front",
         [&] {
             testsupport::writable(store->events).modify([&](List& l) {
                 l.insert(l.begin(), unlockAt(500));
                 l.front().trigger = opened;
             });
         },
         0},
    };
    for (const auto& step : steps) {
        step.change();
        const UnlockEvent* first = store->firstOpening();
        std::optional<std::size_t> at;
        if (first) at = static_cast<std::size_t>(first - store->events.get().data());
        EXPECT_EQ(at, step.first) << step.name;
    }
}

TEST(UnlockIndexTest, IdsThatDifferInOneByteAreFoundAmongThousands) {
    // Ids as a counter makes them: the table's probes collide and wrap, and each is still found at its place.
    std::vector<UnlockEvent> list;
    for (int i = 0; i < 3000; ++i) {
        UUID::Bytes bytes{};
        bytes[15] = static_cast<std::uint8_t>(i);
        bytes[14] = static_cast<std::uint8_t>(i >> 8);
        list.emplace_back(UUID(bytes), platform::Date::fromSince2001(i));
    }
    UnlockIndex index;
    index.build(list);
    for (std::size_t i = 0; i < list.size(); ++i) ASSERT_EQ(index.find(list, list[i].id), i);
    UUID::Bytes absent{};
    absent[0] = 1;
    EXPECT_EQ(index.find(list, UUID(absent)), std::nullopt);
    index.build({});
    EXPECT_EQ(index.find(list, list[0].id), std::nullopt);
}

// Ids anyone can craft to start at one slot under an unkeyed hash, as state.json may hold them: under such a
// hash each one probes past all the ones before it, at every build and every lookup.
TEST(UnlockIndexTest, IdsCraftedToShareOneHashAreIndexedAndFoundInTheTimeOfOrdinaryOnes) {
    const std::size_t n = 10'000;
    auto listOf = [](const std::vector<UUID>& ids) {
        std::vector<UnlockEvent> list;
        for (std::size_t i = 0; i < ids.size(); ++i) list.emplace_back(ids[i], platform::Date::fromSince2001(i));
        return list;
    };
    auto secondsOf = [](const std::vector<UnlockEvent>& list) {
        return testsupport::leastThreadSeconds(3, [&] {
            UnlockIndex index;
            index.build(list);
            for (std::size_t i = 0; i < list.size(); ++i) ASSERT_EQ(index.find(list, list[i].id), i);
        });
    };
    // Linear, the two take about the same; the bound is loose enough for a busy machine and the sanitizers.
    const double ordinary = secondsOf(listOf(testsupport::ordinaryIds(n)));
    EXPECT_LT(secondsOf(listOf(testsupport::idsSharingOneHash(n))), 4 * ordinary) << ordinary << " s for ordinary ids";
}

}  // namespace
}  // namespace vestagon
