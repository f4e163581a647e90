#include "Kestrane/views/account/AccountLayout.h"

#include "Kestrane/design/Backgrounds.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/design/QuietButton.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

/// One row of the links card: the title, then an arrow at the far end; the whole row opens `url` through
/// the environment's link opener.
struct LinkRow {
    std::string title;
    std::string url;

    View body(ViewContext& ctx) const {
        auto open = ctx.environment().openURL;
        View label = HStack(VAlign::center, 8,
                            {Text(title).font(Theme::bodySemiBoldFont).foregroundColor(Theme::ink), Spacer(),
                             SystemImage("arrow.up.right")
                                 .font(Font::system(12, FontWeight::semibold))
                                 .foregroundColor(Theme::inkSoft)})
                         .padding(Edge::horizontal, 20)
                         .frame({.maxWidth = infinity})
                         .frame({.height = 48});
        return Button(label,
                      [open, target = url] {
                          if (open) open(target);
                      })
            .buttonStyle(ButtonStyle::plain)
            .help(url);
    }
};

View separator() { return Rectangle().fill(Theme::cardEdge).frame({.height = 1}).padding(Edge::leading, 20); }

View cardOf(const View& content) {
    return content.padding(20)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .background(cardBackground(24))
        .padding(Edge::top, 20);
}

View section(const char* title, View content) {
    return VStack(HAlign::leading, 8,
                  {Text(title).font(Theme::bodySemiBoldFont).foregroundColor(Theme::ink), std::move(content)})
        .padding(Edge::top, 28);
}

/// The signed-in card, or the sign-in choices while signed out.
View accountCard(const AccountLayout& layout) {
    const auto& s = layout.state;
    if (!s.email) return layout.signIn.padding(Edge::top, 20);
    return cardOf(
        VStack(HAlign::leading, 4,
               {Text(*s.email).font(Theme::bodySemiBoldFont).foregroundColor(Theme::ink),
                Text("Signed in with " + s.providerLabel).font(Theme::subheadFont).foregroundColor(Theme::inkSoft)}));
}

/// This computer's name: the field (the computer's name as its placeholder) and what the name is for.
View nameSection(const AccountLayout& layout) {
    const auto& a = layout.actions;
    auto edit = a.editName;
    Binding<std::string> name([text = layout.state.deviceName] { return text; },
                              [edit](std::string typed) {
                                  if (edit) edit(std::move(typed));
                              });
    return VStack(HAlign::leading, 8,
                  {Text("This computer's name").font(Theme::bodySemiBoldFont).foregroundColor(Theme::ink),
                   TextField(layout.state.computerName, name)
                       .textFieldStyle(TextFieldStyle::roundedBorder)
                       .onSubmit(a.submitName)
                       // Typing meant for elsewhere would rename the computer.
                       .noDefaultFocus(),
                   Text("Shown in your alert emails, in your web vault and on your other devices.")
                       .font(Theme::captionFont)
                       .foregroundColor(Theme::inkSoft)
                       .fixedSize(false, true)})
        .onAppear(a.nameShown)
        .onDisappear(a.nameGone)
        .padding(Edge::top, 28);
}

View appearanceSection(const AccountLayout& layout) {
    auto choose = layout.actions.setAppearance;
    Binding<std::string> appearance([raw = std::string(rawValue(layout.state.appearance))] { return raw; },
                                    [choose](std::string raw) {
                                        if (choose) choose(appearanceFrom(raw));
                                    });
    return section("Appearance",
                   Picker("Appearance", appearance, {{"system", "Match system"}, {"light", "Light"}, {"dark", "Dark"}})
                       .pickerStyle(PickerStyle::segmented)
                       .labelsHidden()
                       .tint(Theme::accent));
}

View linksCard(const AccountLayout::State& s) {
    return VStack(HAlign::center, 0,
                  {LinkRow{"Terms of Service", s.termsURL}, separator(), LinkRow{"Privacy Policy", s.privacyURL},
                   separator(), LinkRow{"Help and contact", s.supportURL}})
        .background(cardBackground(24))
        .padding(Edge::top, 14);
}

/// The card of a deletion under way; else, while signed in, sign-out and deletion; else nothing.
View accountActions(const AccountLayout& layout) {
    const auto& s = layout.state;
    const auto& a = layout.actions;
    if (s.deletionPending)
        return cardOf(
            HStack(VAlign::top, 14,
                   {ProgressView().controlSize(ControlSize::small).padding(Edge::top, 2),
                    VStack(HAlign::leading, 4,
                           {Text("Deleting your account").font(Theme::bodySemiBoldFont).foregroundColor(Theme::ink),
                            Text(AccountLayout::deletingNote)
                                .font(Theme::subheadFont)
                                .foregroundColor(Theme::inkSoft)
                                .fixedSize(false, true)})}));
    if (!s.email) return View();
    return VStack(HAlign::center, 0,
                  {View(QuietButton{"Sign out", std::nullopt, a.signOut}).padding(Edge::top, 20),
                   Button(Text("Delete account")
                              .font(customFont(JakartaWeight::semiBold, 14, TextStyle::callout))
                              .foregroundColor(Theme::danger)
                              .frame({.maxWidth = infinity})
                              .frame({.height = 40}),
                          a.deleteAccount)
                       .buttonStyle(ButtonStyle::plain)});
}

}  // namespace

View AccountLayout::body() const {
    return VStack(HAlign::leading, 0,
                  {Headline{"Account"}, accountCard(*this), nameSection(*this), appearanceSection(*this),
                   when(state.agreed.has_value(),
                        [&] {
                            return Text(*state.agreed)
                                .font(Theme::captionFont)
                                .foregroundColor(Theme::inkSoft)
                                .fixedSize(false, true)
                                .padding(Edge::top, 28);
                        }),
                   linksCard(state), accountActions(*this)})
        .padding(28);
}

}  // namespace vestagon
