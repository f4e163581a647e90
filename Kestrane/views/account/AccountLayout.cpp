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

}  // namespace

View AccountLayout::body() const {
    View account = state.email
                       ? cardOf(VStack(HAlign::leading, 4,
                                       {Text(*state.email).font(Theme::bodySemiBoldFont).foregroundColor(Theme::ink),
                                        Text("Signed in with " + state.providerLabel)
                                            .font(Theme::subheadFont)
                                            .foregroundColor(Theme::inkSoft)}))
                       : signIn.padding(Edge::top, 20);

    auto edit = actions.editName;
    Binding<std::string> name([text = state.deviceName] { return text; },
                              [edit](std::string typed) {
                                  if (edit) edit(std::move(typed));
                              });
    View nameSection = VStack(HAlign::leading, 8,
                              {Text("This computer's name").font(Theme::bodySemiBoldFont).foregroundColor(Theme::ink),
                               TextField(state.computerName, name)
                                   .textFieldStyle(TextFieldStyle::roundedBorder)
                                   .onSubmit(actions.submitName),
                               Text("Shown in your alert emails, in your web vault and on your other devices.")
                                   .font(Theme::captionFont)
                                   .foregroundColor(Theme::inkSoft)
                                   .fixedSize(false, true)})
                           .onAppear(actions.nameShown)
                           .onDisappear(actions.nameGone)
                           .padding(Edge::top, 28);

    auto choose = actions.setAppearance;
    Binding<std::string> appearance([raw = std::string(rawValue(state.appearance))] { return raw; },
                                    [choose](std::string raw) {
                                        if (choose) choose(appearanceFrom(raw));
                                    });
    View appearanceSection = section(
        "Appearance",
        Picker("Appearance", appearance, {{"system", "Match system"}, {"light", "Light"}, {"dark", "Dark"}})
            .pickerStyle(PickerStyle::segmented)
            .labelsHidden()
            .tint(Theme::accent));

    View links = VStack(HAlign::center, 0,
                        {LinkRow{"Terms of Service", state.termsURL}, separator(),
                         LinkRow{"Privacy Policy", state.privacyURL}, separator(),
                         LinkRow{"Help and contact", state.supportURL}})
                     .background(cardBackground(24))
                     .padding(Edge::top, 14);

    View accountActions;
    if (state.deletionPending)
        accountActions = cardOf(
            HStack(VAlign::top, 14,
                   {ProgressView().controlSize(ControlSize::small).padding(Edge::top, 2),
                    VStack(HAlign::leading, 4,
                           {Text("Deleting your account").font(Theme::bodySemiBoldFont).foregroundColor(Theme::ink),
                            Text(deletingNote)
                                .font(Theme::subheadFont)
                                .foregroundColor(Theme::inkSoft)
                                .fixedSize(false, true)})}));
    else if (state.email)
        accountActions = VStack(HAlign::center, 0,
                                {View(QuietButton{"Sign out", std::nullopt, actions.signOut}).padding(Edge::top, 20),
                                 Button(Text("Delete account")
                                            .font(customFont(JakartaWeight::semiBold, 14, TextStyle::callout))
                                            .foregroundColor(Theme::danger)
                                            .frame({.maxWidth = infinity})
                                            .frame({.height = 40}),
                                        actions.deleteAccount)
                                     .buttonStyle(ButtonStyle::plain)});

    return VStack(HAlign::leading, 0,
                  {Headline{"Account"}, account, nameSection, appearanceSection,
                   when(state.agreed.has_value(),
                        [&] {
                            return Text(*state.agreed)
                                .font(Theme::captionFont)
                                .foregroundColor(Theme::inkSoft)
                                .fixedSize(false, true)
                                .padding(Edge::top, 28);
                        }),
                   links, accountActions})
        .padding(28);
}

}  // namespace vestagon
