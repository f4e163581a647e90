// A colour's 24-bit value: rounded to the nearest byte, and a component past either end taken to that end
// (a brightened or blended colour can leave the 0 to 1 range).
#include <gtest/gtest.h>

#include "platform/ui/Color.h"

namespace {

using platform::ui::RGBA;

TEST(ColorTest, RgbHexRoundsAndKeepsEachComponentInItsByte) {
    struct Case {
        RGBA colour;
        std::uint32_t hex;
    };
    const Case cases[] = {
        {RGBA::hex(0x2A2A2E), 0x2A2A2Eu}, {{0.5, 0.5, 0.5, 1}, 0x808080u},   {{1.2, 0, 0, 1}, 0xFF0000u},
        {{-0.3, 1, -1e9, 1}, 0x00FF00u},  {{0.999, 0.002, 1, 1}, 0xFF01FFu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.colour.rgbHex(), c.hex) << c.colour.r << ", " << c.colour.g << ", " << c.colour.b;
}

}  // namespace
