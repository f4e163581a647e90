#include "Kestrane/views/account/TermsGateLayout.h"

#include <array>

#include "Kestrane/design/Headline.h"
#include "Kestrane/design/PrimaryButton.h"
#include "Kestrane/design/SignalDot.h"
#include "Kestrane/design/Wordmark.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

constexpr std::array<const char*, 4> points{
    "Vestagon is for your own computer. Never use it on someone else's computer, or to watch a partner, family member "
    "or anyone else.",
    "It photographs whoever unlocks your computer while it's on, then shows them a window saying this computer is "
    "guarded. "
    "If video is on, it also records a 5-second video.",
    "Photos and videos are kept on this computer, and leave it only in email alerts and the encrypted web vault, if "
    "you turn those on. Email alerts pass through our service, which doesn't keep them. The vault keeps photos "
    "and videos encrypted, so we can't see them.",
    "You must be 18 or over.",
};

/// One point of the explanation: an accent dot on the first line of its text.
struct Point {
    std::string text;

    View body() const {
        return HStack(VAlign::top, 14,
                      {View(SignalDot{8, false, Theme::accent}).offset(0, 6),
                       Text(text)
                           .font(customFont(JakartaWeight::medium, 14, TextStyle::callout))
                           .foregroundColor(Theme::inkSoft)
                           .fixedSize(false, true)});
    }
};

View checkbox(bool agreed, const std::function<void()>& toggle) {
    View label = HStack(VAlign::top, 14,
                        {SystemImage(agreed ? "checkmark.square.fill" : "square")
                             .font(Font::system(20))
                             .foregroundColor(agreed ? Theme::accent : Theme::inkSoft),
                         Text(TermsGateLayout::checkboxText)
                             .font(customFont(JakartaWeight::semiBold, 14, TextStyle::callout))
                             .foregroundColor(Theme::ink)
                             .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                             .fixedSize(false, true)});
    // A check box to assistive technology, ticked or not.
    return Button(label, toggle)
        .buttonStyle(ButtonStyle::plain)
        .accessibilityAddTraits(traitToggle | (agreed ? std::uint32_t{traitSelected} : 0u));
}

}  // namespace

View TermsGateLayout::body() const {
    std::vector<View> pointViews;
    pointViews.reserve(points.size());
    for (const char* p : points) pointViews.push_back(Point{p});
    const Font linkFont = customFont(JakartaWeight::bold, 13, TextStyle::subheadline);
    View links = HStack(
        VAlign::center, 16,
        {Link("Terms of Service", state.termsURL).font(linkFont).tint(Theme::accent).foregroundColor(Theme::accent),
         Link("Privacy Policy", state.privacyURL).font(linkFont).tint(Theme::accent).foregroundColor(Theme::accent)});
    return VStack(
               HAlign::leading, 0,
               {Wordmark{}, Spacer(20), Headline{state.agreedBefore ? "We've updated our terms." : "Before you start."},
                VStack(HAlign::leading, 14, pointViews).padding(Edge::top, 20), Spacer(20),
                checkbox(state.agreed, actions.toggle), links.padding(Edge::top, 8).padding(Edge::leading, 34),
                View(PrimaryButton{"Continue", !state.agreed, actions.agree}).padding(Edge::top, 20)})
        .padding(28)
        .frame({.width = 460})
        .background(Fill(Theme::ground));
}

}  // namespace vestagon
