#include "Kestrane/views/vault/CompanySection.h"

#include "Kestrane/design/Backgrounds.h"
#include "Kestrane/design/BodyText.h"
#include "Kestrane/design/PrimaryButton.h"
#include "Kestrane/design/SecondaryButton.h"
#include "Kestrane/views/vault/VaultDates.h"
#include "shared/JakartaWeight.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

View wrapped(const std::string& text, const Font& font, const Color& color) {
    return Text(text).font(font).foregroundColor(color).fixedSize(false, true);
}

View cardOf(std::vector<View> lines) {
    return VStack(HAlign::leading, 8, std::move(lines))
        .padding(20)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .background(cardBackground(24));
}

View textButton(const std::string& title, const Color& color, bool disabled, std::function<void()> action) {
    return Button(Text(title).font(customFont(JakartaWeight::bold, 14, TextStyle::callout)).foregroundColor(color),
                  std::move(action))
        .buttonStyle(ButtonStyle::plain)
        .disabled(disabled)
        .padding(Edge::top, 6);
}

}  // namespace

bool CompanySection::hasCards() const {
    return state.keys && (!state.keys->orgs.empty() || !state.keys->pending.empty());
}

View CompanySection::sharedOrgCard(const WebVaultKeys::Org& org) const {
    bool busy = state.busyOrg == org.orgId;
    auto leave = actions.leave;
    Leaving chosen{org.orgId, org.name, false};
    return cardOf(
        {HStack(VAlign::firstTextBaseline, 8,
                {SystemImage("building.2.fill")
                     .font(Font::system(13, FontWeight::semibold))
                     .foregroundColor(Theme::accent),
                 wrapped("Shared with " + org.name + "'s security team", Theme::bodySemiBoldFont, Theme::ink)}),
         wrapped(joinedSinceText(org.joinedAt) +
                     "Photos and videos Vestagon takes on this computer are encrypted for them as well as for you, "
                     "and their "
                     "admins get an email, without any photo or video, when one arrives.",
                 Theme::subheadFont, Theme::inkSoft),
         textButton(busy ? "Leaving" : "Leave " + org.name, Theme::danger, state.busyOrg.has_value(), [leave, chosen] {
             if (leave) leave(chosen);
         })});
}

View CompanySection::pendingOrgCard(const WebVaultKeys::PendingOrg& request) const {
    bool busy = state.busyOrg == request.orgId;
    auto leave = actions.leave;
    Leaving chosen{request.orgId, request.name, true};
    std::string address = state.email ? *state.email : std::string("your email");
    return cardOf(
        {wrapped("Confirm by email", Theme::bodySemiBoldFont, Theme::ink),
         wrapped("We've sent a link to " + address + ". Nothing is shared with " + request.name +
                     " until you open it and confirm." + linkExpiryText(request.expiresAt),
                 Theme::subheadFont, Theme::inkSoft),
         textButton(busy ? "Cancelling" : "Cancel request", Theme::accent, state.busyOrg.has_value(), [leave, chosen] {
             if (leave) leave(chosen);
         })});
}

View CompanySection::body() const {
    View cards = EmptyView();
    bool shown = hasCards();
    if (shown) {
        std::vector<View> list;
        for (const auto& org : state.keys->orgs) list.push_back(sharedOrgCard(org).id("org:" + org.orgId));
        for (const auto& request : state.keys->pending)
            list.push_back(pendingOrgCard(request).id("pending:" + request.orgId));
        cards = VStack(HAlign::leading, 14, list).padding(Edge::top, 20);
    }
    View problem = state.companyProblem
                       ? wrapped(*state.companyProblem, Theme::captionFont, Theme::danger).padding(Edge::top, 8)
                       : EmptyView();
    View join = shown ? View(SecondaryButton{"Join with a code", actions.joinWithCode})
                      : View(PrimaryButton{"Join with a code", false, actions.joinWithCode});
    std::string told = state.email ? *state.email : std::string("you");
    return VStack(HAlign::leading, 0,
                  {Text("Company").font(Theme::titleFont).foregroundColor(Theme::ink),
                   View(BodyText{"If your organisation owns this computer or gave it to you, its security team can see "
                                 "Vestagon's "
                                 "alerts from it. You'll need an invite code from them."})
                       .padding(Edge::top, 8),
                   cards, problem, join.padding(Edge::top, 20),
                   wrapped("Joining needs " + state.proofMethods + ". Every change to sharing is emailed to " + told +
                               ", and you can leave at any time.",
                           Theme::captionFont, Theme::inkSoft)
                       .padding(Edge::top, 14)});
}

}  // namespace vestagon
