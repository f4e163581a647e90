#include "Kestrane/views/account/AccountPaneLayout.h"

#include "Kestrane/design/GroupItem.h"
#include "Kestrane/design/GroupRow.h"
#include "Kestrane/design/InsetGroup.h"
#include "Kestrane/design/SectionFoot.h"
#include "Kestrane/design/SectionHead.h"
#include "Kestrane/design/SmallButton.h"
#include "Kestrane/design/ValueText.h"
#include "shared/Palette.h"
#include "shared/TextLocale.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

/// A group of one row showing the item's symbol, title and sub line, with `trailing` at its end.
View oneRow(GroupItem item, const View& trailing) {
    return InsetGroup<GroupItem>{{std::move(item)}, 38, [trailing](const GroupItem& i) {
                                     return GroupRow{i.symbol, i.title, i.sub, false, nullptr, trailing};
                                 }};
}

}  // namespace

View AccountPaneLayout::body() const {
    const bool signedIn = state.email.has_value();
    View account = VStack(HAlign::leading, 0,
                          {SectionHead{"Signed in"},
                           oneRow({"who", "person.crop.circle", state.email.value_or("Not signed in"), state.provider},
                                  when(!signedIn, View(SmallButton{"Sign in", true, actions.signIn})))});
    View vault = oneRow({"vault", "lock", "Web vault", std::nullopt, state.vault},
                        HStack(VAlign::center, 8,
                               {ValueText{state.vault},
                                when(signedIn, View(SmallButton{"Open web vault", false, actions.openVault}))}));
    View name = VStack(HAlign::leading, 0,
                       {SectionHead{"This computer"},
                        oneRow({"name", "laptopcomputer", "This computer's name"}, nameField.frame({.width = 220})),
                        SectionFoot{"Shown in your alert emails, in your web vault and on your other devices."}});
    View accountActions;
    if (state.deleting)
        accountActions = SectionFoot{"Deleting your account. Vestagon keeps trying until your web vault data is gone."};
    else if (signedIn)
        accountActions = HStack(VAlign::center, 10,
                                {SmallButton{"Sign out", false, actions.signOut},
                                 Button(Text("Delete account").font(Theme::subheadFont).foregroundColor(Theme::danger),
                                        actions.deleteAccount)
                                     .buttonStyle(ButtonStyle::plain),
                                 Spacer()});
    return VStack(HAlign::leading, 18,
                  {account, vault, name, accountActions,
                   when(state.agreed.has_value(), [&] { return View(SectionFoot{*state.agreed}); })})
        .padding(20)
        .frame({.maxWidth = infinity, .alignment = Alignment::topLeading});
}

std::optional<std::string> agreedLine(const std::optional<std::string>& version, std::optional<platform::Date> at) {
    if (!version || !at) return std::nullopt;
    return "You agreed to the terms (version " + *version + ") on " + formatLongDateShortTime(*at) + ".";
}

std::optional<std::string> agreedLine(const platform::Defaults& defaults) {
    const double at = defaults.doubleForKey("agreement.at");
    return agreedLine(defaults.stringForKey("agreement.version"),
                      at > 0 ? std::optional(platform::Date::fromSince1970(at)) : std::nullopt);
}

}  // namespace vestagon
