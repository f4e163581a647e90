#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Installable.h"

namespace {

struct Greeter {
    virtual ~Greeter() = default;
    virtual std::string greet() const = 0;
};

struct Fixed final : Greeter {
    explicit Fixed(std::string word) : word(std::move(word)) {}
    std::string greet() const override { return word; }
    std::string word;
};

using GreeterMaker = std::function<std::string()>;
struct OtherKey {};

}  // namespace

namespace platform {
template <>
Greeter& Installable<Greeter>::live() {
    static Fixed live("live");
    return live;
}
}  // namespace platform

namespace {

using platform::Installable;

TEST(Installable, NestedOverridesRestoreTheOneBeforeAndThenTheLiveInstance) {
    EXPECT_EQ(Installable<Greeter>::installed(), nullptr);
    EXPECT_EQ(Installable<Greeter>::current().greet(), "live");
    Fixed outer("outer"), inner("inner");
    {
        Installable<Greeter>::Scoped first(outer);
        EXPECT_EQ(Installable<Greeter>::current().greet(), "outer");
        {
            Installable<Greeter>::Scoped second(inner);
            EXPECT_EQ(Installable<Greeter>::current().greet(), "inner");
        }
        EXPECT_EQ(Installable<Greeter>::current().greet(), "outer");
    }
    EXPECT_EQ(Installable<Greeter>::installed(), nullptr);
    EXPECT_EQ(Installable<Greeter>::current().greet(), "live");
}

TEST(Installable, AValueIsKeptByTheScopeAndKeysKeepOneTypeApart) {
    std::function<GreeterMaker()> temporary = [] { return GreeterMaker([] { return std::string("made"); }); };
    std::optional<Installable<GreeterMaker>::Scoped> scope;
    scope.emplace(temporary());  // the caller's copy is gone; the scope holds its own
    ASSERT_NE(Installable<GreeterMaker>::installed(), nullptr);
    EXPECT_EQ((*Installable<GreeterMaker>::installed())(), "made");
    EXPECT_EQ((Installable<GreeterMaker, OtherKey>::installed()), nullptr);
    {
        Installable<GreeterMaker, OtherKey>::Scoped other([] { return std::string("other"); });
        EXPECT_EQ((*Installable<GreeterMaker, OtherKey>::installed())(), "other");
        EXPECT_EQ((*Installable<GreeterMaker>::installed())(), "made");
    }
    scope.reset();
    EXPECT_EQ(Installable<GreeterMaker>::installed(), nullptr);
}

}  // namespace
