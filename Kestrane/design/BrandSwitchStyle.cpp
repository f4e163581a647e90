#include "Kestrane/design/BrandSwitchStyle.h"

#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View BrandSwitchStyle::makeBody(const ToggleStyleConfiguration& config, const Environment& env) const {
    bool on = config.isOn;
    bool isEnabled = env.isEnabled;
    const char* word = on ? "On" : "Off";
    View track =
        ZStack(on ? Alignment::trailing : Alignment::leading,
               {Capsule().fill(on ? Theme::accent : Theme::cardEdge),
                Circle().fill(Color::white).frame(20, 20).shadow(Color::black.opacity(0.18), 1.5, 0, 1).padding(2)})
            .frame(40, 24)
            .opacity(isEnabled ? 1.0 : 0.5)
            .animation(Animation::easeInOut(0.15));
    return HStack(VAlign::center, 12,
                  {config.label, Spacer(8),
                   Button(track, config.toggle).buttonStyle(ButtonStyle::plain).accessibilityLabel(word)})
        .accessibilityElement(AccessibilityChildren::combine)
        .accessibilityAddTraits(traitToggle)
        .accessibilityValue(word);
}

}  // namespace vestagon
