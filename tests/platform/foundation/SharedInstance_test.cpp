#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/foundation/SharedInstance.h"

namespace {

std::atomic<int> made{0};

struct Counted {
    int serial = ++made;
};

std::shared_ptr<Counted> makeCounted() {
    // Widens the window in which a second first reader could make its own.
    std::this_thread::yield();
    return std::make_shared<Counted>();
}

TEST(SharedInstance, MakesItsInstanceOnceOnFirstUseAndSetReplacesIt) {
    made = 0;
    platform::SharedInstance<Counted> slot(&makeCounted);
    EXPECT_EQ(made, 0) << "nothing is made before the first reader";
    auto first = slot.pointer();
    EXPECT_EQ(&slot.get(), first.get());
    EXPECT_EQ(slot.pointer(), first);
    EXPECT_EQ(made, 1);

    auto mine = std::make_shared<Counted>();
    EXPECT_EQ(slot.set(mine), first) << "set hands back the one it replaced";
    EXPECT_EQ(slot.pointer(), mine);
    EXPECT_EQ(&slot.get(), mine.get());

    slot.set(nullptr);
    auto remade = slot.pointer();
    EXPECT_NE(remade, mine) << "an emptied slot makes a live one again";
    EXPECT_EQ(remade->serial, 3);
}

TEST(SharedInstance, WithoutAMakerItStaysEmptyUntilSet) {
    platform::SharedInstance<Counted> slot;
    EXPECT_EQ(slot.pointer(), nullptr);
    auto mine = std::make_shared<Counted>();
    slot.set(mine);
    EXPECT_EQ(slot.pointer(), mine);
    slot.set(nullptr);
    EXPECT_EQ(slot.pointer(), nullptr);
}

TEST(SharedInstance, ConcurrentFirstReadersGetOneInstance) {
    for (int round = 0; round < 20; ++round) {
        made = 0;
        platform::SharedInstance<Counted> slot(&makeCounted);
        std::atomic<bool> go{false};
        std::vector<std::shared_ptr<Counted>> seen(8);
        std::vector<std::thread> readers;
        for (auto& out : seen)
            readers.emplace_back([&slot, &go, &out] {
                while (!go) std::this_thread::yield();
                out = slot.pointer();
            });
        go = true;
        for (auto& reader : readers) reader.join();
        EXPECT_EQ(made, 1) << "round " << round;
        for (const auto& one : seen) EXPECT_EQ(one, seen.front()) << "round " << round;
    }
}

}  // namespace
