#include "Kestrane/views/account/SignInOptionsLayout.h"

#include "Kestrane/design/Backgrounds.h"
#include "Kestrane/design/PrimaryButton.h"
#include "Kestrane/design/SecondaryButton.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

View inboxCard(const std::string& email, const std::function<void()>& useDifferent) {
    return VStack(HAlign::leading, 8,
                  {Text("Check your inbox").font(Theme::bodySemiBoldFont).foregroundColor(Theme::ink),
                   Text("Open the link we sent to " + email + ". It signs this computer in.")
                       .font(Theme::subheadFont)
                       .foregroundColor(Theme::inkSoft)
                       .fixedSize(false, true),
                   Button(Text("Use a different email")
                              .font(customFont(JakartaWeight::bold, 13, TextStyle::subheadline))
                              .foregroundColor(Theme::accent),
                          useDifferent)
                       .buttonStyle(ButtonStyle::plain)})
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .padding(20)
        .background(cardBackground(24));
}

View emailForm(const SignInOptionsLayout::State& state, const SignInOptionsLayout::Actions& actions) {
    auto set = actions.setAddress;
    Binding<std::string> address([text = state.address] { return text; },
                                 [set](std::string typed) {
                                     if (set) set(std::move(typed));
                                 });
    View field = TextField(SignInOptionsLayout::emailPlaceholder, address)
                     .textFieldStyle(TextFieldStyle::plain)
                     .font(Theme::bodyFont)
                     .foregroundColor(Theme::ink)
                     .onSubmit(actions.sendEmail)
                     .padding(Edge::horizontal, 16)
                     .frame({.height = 44})
                     .background(ZStack({RoundedRectangle(16).fill(Theme::card),
                                         RoundedRectangle(16).strokeBorder(Theme::cardEdge, 1)}));
    return VStack(
        HAlign::center, 8,
        {field, PrimaryButton{state.busy ? "Sending" : "Email me a sign-in link", state.busy, actions.sendEmail}});
}

View googleWaiting(const std::function<void()>& cancel) {
    return HStack(VAlign::center, 8,
                  {Text(SignInOptionsLayout::googleWaitingText)
                       .font(Theme::subheadFont)
                       .foregroundColor(Theme::inkSoft)
                       .fixedSize(false, true),
                   Spacer(),
                   Button(Text("Cancel")
                              .font(customFont(JakartaWeight::bold, 13, TextStyle::subheadline))
                              .foregroundColor(Theme::accent),
                          cancel)
                       .buttonStyle(ButtonStyle::plain)})
        .frame({.maxWidth = infinity, .minHeight = 44});
}

}  // namespace

View ProviderButton::body() const { return SecondaryButton{title, action, systemImage}; }

View AppleSignInButton::body(ViewContext& ctx) const {
    const bool dark = ctx.environment().colorScheme == ColorScheme::dark;
    View label = Text(SignInOptionsLayout::appleTitle)
                     .font(Font::system(17, FontWeight::medium))
                     .foregroundColor(dark ? Color::black : Color::white)
                     .frame({.maxWidth = infinity})
                     .frame({.height = 44})
                     .background(Capsule().fill(dark ? Color::white : Color::black));
    return Button(label, action).buttonStyle(ButtonStyle::plain).clipShape(Shape{Shape::Kind::capsule});
}

View SignInOptionsLayout::body() const {
    View email;
    if (state.pendingEmail)
        email = inboxCard(*state.pendingEmail, actions.useDifferentEmail);
    else if (state.showEmail)
        email = emailForm(state, actions);
    else
        email = ProviderButton{"Continue with email", "envelope.fill", actions.chooseEmail};
    View google = state.googleWaiting ? googleWaiting(actions.cancelGoogle)
                                      : View(ProviderButton{"Continue with Google", "globe", actions.google});
    return VStack(HAlign::center, 8,
                  {when(state.offersApple, View(AppleSignInButton{actions.apple}).disabled(state.googleWaiting)),
                   when(state.offersGoogle, google), email,
                   when(state.problem.has_value(),
                        [&] {
                            return Text(*state.problem)
                                .font(Theme::captionFont)
                                .foregroundColor(Theme::danger)
                                .fixedSize(false, true)
                                .frame({.maxWidth = infinity, .alignment = Alignment::leading});
                        })})
        .disabled(state.busy);
}

}  // namespace vestagon
