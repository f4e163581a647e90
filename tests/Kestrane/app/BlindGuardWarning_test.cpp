// The warning that the guard is on but cannot see unlocks: once, at error level, only while blind; shown while
// on and blind, whichever comes first (the guard turned on, or the reason: a start that ends blind after the
// guard is on, a bus lost under it).
#include "Kestrane/app/BlindGuardWarning.h"

#include <gtest/gtest.h>

#include "platform/foundation/Logger.h"
#include "tests/support/VirtualTime.h"

namespace {

class BlindGuardWarningTest : public testsupport::VirtualTimeTest {};

using Reason = std::optional<std::string>;

TEST_F(BlindGuardWarningTest, SaidOnceTheFirstTimeTheGuardIsOnWhileBlind) {
    platform::ScopedLogCapture logs;
    platform::Published<bool> armed{nullptr, false};
    platform::Published<Reason> blind{nullptr, std::nullopt};
    auto warning = vestagon::warnWhenBlind(armed.publisher(), blind.publisher());

    armed = true;  // on, and unlocks can be seen
    armed = false;
    blind = "no system bus";
    EXPECT_TRUE(logs.records().empty());
    armed = true;
    armed = false;
    armed = true;
    blind = "the system bus did not answer";
    ASSERT_EQ(logs.records().size(), 1u);
    EXPECT_EQ(logs.records()[0].level, platform::LogLevel::error);
    EXPECT_EQ(logs.records()[0].message, "the guard is on but can't see unlocks: no system bus");
}

TEST_F(BlindGuardWarningTest, AReasonThatComesWhileTheGuardIsOnIsSaidThen) {
    platform::ScopedLogCapture logs;
    platform::Published<bool> armed{nullptr, true};
    platform::Published<Reason> blind{nullptr, std::nullopt};  // the session's start still under way
    auto warning = vestagon::warnWhenBlind(armed.publisher(), blind.publisher());
    EXPECT_TRUE(logs.records().empty());
    blind = "the system bus did not answer";
    ASSERT_EQ(logs.records().size(), 1u);
    EXPECT_EQ(logs.records()[0].message, "the guard is on but can't see unlocks: the system bus did not answer");
}

TEST_F(BlindGuardWarningTest, ShownForAsLongAsTheGuardIsOnWhileBlind) {
    platform::Published<bool> armed{nullptr, false};
    platform::Published<Reason> blind{nullptr, "logind cannot be reached"};
    std::vector<Reason> shown;
    auto showing = vestagon::showWhenBlind(armed.publisher(), blind.publisher(),
                                           [&](Reason why) { shown.push_back(why); });
    armed = true;
    armed = false;
    blind = std::nullopt;
    armed = true;
    blind = "the system bus did not answer";  // while on: shown at once
    armed = false;
    EXPECT_EQ(shown, (std::vector<Reason>{std::nullopt, "logind cannot be reached", std::nullopt, std::nullopt,
                                          std::nullopt, "the system bus did not answer", std::nullopt}));
}

}  // namespace
