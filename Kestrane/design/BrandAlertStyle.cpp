#include "Kestrane/design/BrandAlertStyle.h"

#include "Kestrane/design/Backgrounds.h"
#include "Kestrane/design/BodyText.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

View actionLabel(const AlertConfiguration::Action& action) {
    const bool filled = action.isDefault || action.role == ButtonRole::destructive;
    View fill = action.role == ButtonRole::destructive ? View(Capsule().fill(Theme::danger))
                : action.isDefault                     ? View(Capsule().fill(Theme::accent))
                                                       : capsuleBackground();
    return Text(action.title)
        .font(Theme::bodyBoldFont)
        .foregroundColor(filled ? Theme::raised : Theme::ink)
        .multilineTextAlignment(TextAlignment::center)
        .fixedSize(false, true)
        .padding(Edge::horizontal, 16)
        .frame({.maxWidth = infinity, .minHeight = 44})
        .background(fill);
}

}  // namespace

View BrandAlertStyle::makeBody(const AlertConfiguration& config, const Environment&) const {
    constexpr double inset = 28;
    // The words wrap at the narrowest width, and are measured there too: a dialog is sized at its ideal size,
    // where a text offered no width counts one line. The capsules widen the dialog, up to the widest, so that
    // each title stays on one line.
    const double words = width - 2 * inset;
    std::vector<View> actions;
    for (const auto& action : config.actions)
        actions.push_back(action.button(actionLabel(action)).buttonStyle(ButtonStyle::plain));
    return VStack(HAlign::leading, 0,
                  {when(config.title.has_value(),
                        [&] {
                            return Text(config.title.value_or(""))
                                .font(Theme::titleFont)
                                .tracking(-0.4)
                                .foregroundColor(Theme::ink)
                                .fixedSize(false, true)
                                .accessibilityAddTraits(traitHeader)
                                .frame({.width = words, .alignment = Alignment::leading});
                        }),
                   when(config.message.has_value(),
                        [&] {
                            return View(BodyText{config.message.value_or("")})
                                .frame({.width = words, .alignment = Alignment::leading})
                                .padding(Edge::top, 8);
                        }),
                   VStack(HAlign::center, 8, std::move(actions))
                       .frame({.maxWidth = widest - 2 * inset})
                       .padding(Edge::top, 22)})
        .padding(inset)
        .frame({.minWidth = width, .maxWidth = widest, .alignment = Alignment::topLeading})
        .background(Fill(Theme::ground));
}

}  // namespace vestagon
