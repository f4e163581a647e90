#pragma once
// Alerts and confirmation dialogs in the program's look rather than the desktop's: the title in the brand's
// title font on the ground, the message as body text, and the actions as the screens' capsules (the default
// one on the accent, a destructive one on the danger colour, the others on the plain capsule). The keys and
// the first focus are the platform's (AlertConfiguration): Escape cancels, and the focus starts on the way out.
// withAppearance applies it, so every branded window's dialogs are drawn so.
#include "platform/ui/View.h"

namespace vestagon {

class BrandAlertStyle final : public platform::ui::AlertStyle {
public:
    platform::ui::View makeBody(const platform::ui::AlertConfiguration& configuration,
                                const platform::ui::Environment& environment) const override;

    /// The width of the dialog, and the width its title and message wrap at.
    static constexpr double width = 360;
    /// How far the dialog widens so that each action's title fits its capsule on one line.
    static constexpr double widest = 480;
};

}  // namespace vestagon
