#pragma once
// The brand's switch: the toggle's label, then a 40 × 24 capsule track (accent when on, the card edge when
// off) with a white knob at its trailing end when on. A disabled switch draws its track at half opacity
// and ignores clicks; its label is left as it is.
#include "platform/ui/View.h"

namespace vestagon {

struct BrandSwitchStyle final : platform::ui::ToggleStyle {
    platform::ui::View makeBody(const platform::ui::ToggleStyleConfiguration& configuration,
                                const platform::ui::Environment& environment) const override;
};

}  // namespace vestagon
