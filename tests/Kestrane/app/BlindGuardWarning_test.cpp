// The warning that the guard is on but cannot see unlocks: once, at error level, only while blind.
#include "Kestrane/app/BlindGuardWarning.h"

#include <gtest/gtest.h>

#include "platform/foundation/Logger.h"
#include "tests/support/VirtualTime.h"

namespace {

class BlindGuardWarningTest : public testsupport::VirtualTimeTest {};

TEST_F(BlindGuardWarningTest, SaidOnceTheFirstTimeTheGuardIsOnWhileBlind) {
    platform::ScopedLogCapture logs;
    platform::Published<bool> armed{nullptr, false};
    std::optional<std::string> blind;
    auto warning = vestagon::warnWhenBlind(armed.publisher(), [&] { return blind; });

    armed = true;  // on, and unlocks can be seen
    armed = false;
    blind = "no system bus";
    EXPECT_TRUE(logs.records().empty());
    armed = true;
    armed = false;
    armed = true;
    ASSERT_EQ(logs.records().size(), 1u);
    EXPECT_EQ(logs.records()[0].level, platform::LogLevel::error);
    EXPECT_EQ(logs.records()[0].message, "the guard is on but can't see unlocks: no system bus");
}

TEST_F(BlindGuardWarningTest, ShownForAsLongAsTheGuardIsOnWhileBlind) {
    platform::Published<bool> armed{nullptr, false};
    std::optional<std::string> blind = "logind cannot be reached";
    std::vector<std::optional<std::string>> shown;
    auto showing = vestagon::showWhenBlind(
        armed.publisher(), [&] { return blind; }, [&](std::optional<std::string> why) { shown.push_back(why); });
    armed = true;
    armed = false;
    blind.reset();
    armed = true;
    EXPECT_EQ(shown, (std::vector<std::optional<std::string>>{std::nullopt, "logind cannot be reached", std::nullopt,
                                                              std::nullopt}));
}

}  // namespace
