#include "Kestrane/views/vault/WebVaultLayout.h"

#include "Kestrane/design/Appearance.h"
#include "Kestrane/design/Backgrounds.h"
#include "Kestrane/design/BodyText.h"
#include "Kestrane/design/BrandSwitchStyle.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/design/PrimaryButton.h"
#include "Kestrane/design/SecondaryButton.h"
#include "Kestrane/views/vault/ExplainerPoint.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

View wrapped(const std::string& text, const Font& font, const Color& color) {
    return Text(text).font(font).foregroundColor(color).fixedSize(false, true);
}

const char* footnote =
    "Photos and videos go to the vault at the same moments as email alerts, such as when someone unlocks your computer "
    "and doesn't prove it's you. If you confirm an unlock was yours, its photos and any video aren't uploaded, or are "
    "deleted from the vault if they already were. If you lose both your vault password and your recovery key, nobody "
    "can open them, not even us.";

}  // namespace

std::string WebVaultLayout::saveSwitchNote(const std::optional<std::string>& sharedWithWords, bool wantsUploads) {
    if (sharedWithWords)
        return "On while this computer shares with " + *sharedWithWords +
               ". To turn it off, leave "
               "below.";
    return wantsUploads ? "Encrypted on this computer, then uploaded." : "Off. Nothing goes to the vault.";
}

std::string WebVaultLayout::whoCanOpen(const std::optional<std::string>& sharedWithWords) {
    return sharedWithWords ? "Only you and " + *sharedWithWords + " can open it" : "Only you can open it";
}

View WebVaultLayout::setUpSection() const {
    std::string title = state.busy ? "Opening" : state.setupStarted ? "Finish setting up" : "Set up web vault";
    View header = state.setupStarted
                      ? VStack(HAlign::leading, 8,
                               {wrapped("Finish setting up your vault", Theme::bodySemiBoldFont, Theme::ink),
                                wrapped("It needs a passkey or an authenticator code before it can keep photos and "
                                        "videos. Setup links last 30 minutes, so you'll get a new one.",
                                        Theme::subheadFont, Theme::inkSoft)
                                    .padding(Edge::bottom, 8)})
                      : EmptyView();
    return VStack(HAlign::leading, 8,
                  {header, View(PrimaryButton{title, state.busy, actions.startSetUp}),
                   Text("It opens in your browser. You'll need " + state.proofMethods + ".")
                       .font(Theme::captionFont)
                       .foregroundColor(Theme::inkSoft)
                       .multilineTextAlignment(TextAlignment::center)
                       .fixedSize(false, true)
                       .frame({.maxWidth = infinity})
                       .padding(Edge::top, 4)});
}

View WebVaultLayout::savingSection() const {
    std::string title = state.recordVideo ? "Save photos and videos to the vault" : "Save photos to the vault";
    auto set = actions.setSaving;
    Binding<bool> on([saving = state.saving] { return saving; },
                     [set](bool value) {
                         if (set) set(value);
                     });
    View label = VStack(
        HAlign::leading, 4,
        {wrapped(title, Theme::bodySemiBoldFont, Theme::ink),
         wrapped(saveSwitchNote(state.sharedWithWords, state.wantsUploads), Theme::subheadFont, Theme::inkSoft)});
    View toggle = Toggle(label, on).toggleStyle(BrandSwitchStyle{}).disabled(state.switchLocked);
    return VStack(HAlign::center, 8,
                  {toggle.padding(20)
                       .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                       .background(cardBackground(24)),
                   View(SecondaryButton{"Open your vault", actions.openVaultPage}).padding(Edge::top, 8)});
}

View WebVaultLayout::stateSection() const {
    if (!state.signedIn)
        return VStack(HAlign::leading, 14,
                      {wrapped("Sign in first. The vault belongs to your Vestagon account.", Theme::bodySemiBoldFont,
                               Theme::ink),
                       signIn})
            .id("signed-out");
    if (state.deleting)
        return wrapped("Your account is being deleted, and its vault with it.", Theme::bodySemiBoldFont, Theme::ink)
            .id("deleting");
    if (state.isSetUp) return savingSection().id("saving");
    return setUpSection().id("set-up");
}

View WebVaultLayout::body() const {
    std::string pageText = "If your computer goes missing, sign in at " + state.vaultAddress + " to see who had it.";
    View points = VStack(
        HAlign::leading, 14,
        {ExplainerPoint{"Encrypted on your computer",
                        "Photos and videos are encrypted on this computer before they're uploaded, so the vault "
                        "only ever "
                        "holds scrambled data, which we can't open."},
         ExplainerPoint{
             whoCanOpen(state.sharedWithWords),
             "Your vault password and a passkey or authenticator code open it, in your browser. We can't see "
             "your photos or videos."},
         ExplainerPoint{"From any browser", pageText},
         ExplainerPoint{"Kept for " + std::to_string(state.retentionDays) + " days",
                        "Then deleted automatically. You can choose 7, 30 or 90 days in the vault."}});
    View problem = state.problem ? wrapped(*state.problem, Theme::captionFont, Theme::danger).padding(Edge::top, 8)
                                 : EmptyView();
    bool companyShown = state.signedIn && !state.deleting;
    View company = companyShown ? VStack(HAlign::leading, 0,
                                         {CompanySection{state.company, {actions.chooseLeave, actions.joinWithCode}}})
                                      .padding(Edge::top, 32)
                                : EmptyView();
    View rows = VStack(HAlign::leading, 0,
                       {Headline{"Web vault"},
                        View(BodyText{"If your computer is lost or taken, you can still see who had it, from any "
                                      "browser."})
                            .padding(Edge::top, 14),
                        points.padding(Edge::top, 20), stateSection().padding(Edge::top, 24), problem,
                        wrapped(footnote, Theme::captionFont, Theme::inkSoft).padding(Edge::top, 20), company})
                    .padding(28);

    // The confirmation: leave a joined organisation, or withdraw a request.
    std::string title, message, button;
    if (state.leaving) {
        const Leaving& l = *state.leaving;
        if (l.pending) {
            title = "Cancel the request to join " + l.name + "?";
            message = "Nothing has been shared with " + l.name + ", and the link we emailed stops working.";
            button = "Cancel request";
        } else {
            title = "Stop sharing with " + l.name + "?";
            message = "Photos and videos from this computer stop going to " + l.name +
                      "'s security team, and they can no longer see the ones already shared. We'll email you to "
                      "confirm.";
            button = "Leave " + l.name;
        }
    }
    auto close = actions.closeConfirmation;
    Binding<bool> asking([up = state.leaving.has_value()] { return up; },
                         [close](bool on) {
                             if (!on && close) close();
                         });
    auto confirm = actions.confirmLeave;
    auto chosen = state.leaving;
    std::vector<AlertButton> buttons;
    if (chosen)
        buttons.push_back({button, ButtonRole::destructive, [confirm, chosen] {
                               if (confirm) confirm(*chosen);
                           }});
    return withAppearance(ScrollView(rows, true, true).frame(460, 640).background(Fill(Theme::ground)))
        .confirmationDialog(title, asking, buttons, message, true);
}

}  // namespace vestagon
