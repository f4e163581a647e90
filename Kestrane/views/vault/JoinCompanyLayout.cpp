#include "Kestrane/views/vault/JoinCompanyLayout.h"

#include "Kestrane/design/Appearance.h"
#include "Kestrane/design/Backgrounds.h"
#include "Kestrane/design/BodyText.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/design/PrimaryButton.h"
#include "Kestrane/design/QuietButton.h"
#include "Kestrane/views/vault/ExplainerPoint.h"
#include "shared/JakartaWeight.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

/// The sheet's one kind of field: plain text as typed, on the panel background.
View field(const std::string& placeholder, const std::string& text, const std::function<void(std::string)>& edit) {
    Binding<std::string> binding([text] { return text; },
                                 [edit](std::string typed) {
                                     if (edit) edit(std::move(typed));
                                 });
    return TextField(placeholder, binding)
        .textFieldStyle(TextFieldStyle::plain)
        .font(Theme::bodyFont)
        .foregroundColor(Theme::ink)
        .padding(Edge::horizontal, 16)
        .frame({.height = 44})
        .background(panelBackground());
}

View infoCard(const std::string& heading, std::vector<View> points) {
    std::vector<View> rows{
        Text(heading).font(Theme::bodySemiBoldFont).foregroundColor(Theme::ink).fixedSize(false, true)};
    for (auto& p : points) rows.push_back(std::move(p));
    return VStack(HAlign::leading, 14, rows)
        .padding(20)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .background(cardBackground(24));
}

std::string emailOr(const std::optional<std::string>& email) { return email ? *email : std::string("your email"); }

}  // namespace

View JoinCompanyLayout::problemLine() const {
    if (!state.problem) return EmptyView();
    return Text(*state.problem)
        .font(Theme::captionFont)
        .foregroundColor(Theme::danger)
        .fixedSize(false, true)
        .padding(Edge::top, 8);
}

View JoinCompanyLayout::codeStep() const {
    return VStack(
        HAlign::leading, 0,
        {Headline{"Join with a code"},
         View(BodyText{"Enter the invite code from your organisation's security team. You'll see who it is, and what "
                       "they'll see, before anything is shared."})
             .padding(Edge::top, 14),
         field("XXXX-XXXX-XXXX", state.code, actions.editCode).onSubmit(actions.lookup).padding(Edge::top, 20),
         problemLine(),
         View(PrimaryButton{state.busy ? "Checking" : "Continue", state.busy, actions.lookup}).padding(Edge::top, 20),
         View(QuietButton{"Cancel", KeyboardShortcut::cancelAction(), actions.close}).padding(Edge::top, 4)});
}

View JoinCompanyLayout::previewStep(const std::string& name) const {
    View willSee = infoCard(
        "What " + name + "'s security team will see",
        {ExplainerPoint{"Your email address, " + emailOr(state.email) + ", and this computer's name."},
         ExplainerPoint{"Every photo and video Vestagon takes on this computer once you've joined, with the time it "
                        "was "
                        "taken, your time zone and how many wrong PINs were entered."},
         ExplainerPoint{"Roughly where your computer was, if location is on, and the name of any watched file, "
                        "folder or "
                        "app that was opened."},
         ExplainerPoint{"An email to its admins when a new photo or video arrives, without it."}});
    View wontSee = infoCard("What it won't see",
                            {ExplainerPoint{"Photos and videos from before you join, and everything "
                                            "else on this computer: your files, messages and "
                                            "apps stay "
                                            "private."}});
    std::string retention =
        "While you're joined, Vestagon uploads this computer's photos and videos, encrypted, at the moments it "
        "would send "
        "an email alert. Shared photos and videos are deleted " +
        std::to_string(state.retentionDays) + " days after upload. You can leave at any time in Settings, Web vault.";
    return VStack(
        HAlign::leading, 0,
        {Headline{"Share with " + name + "?"},
         View(BodyText{"Only join if " + name + " owns this computer or gave it to you to use for them."})
             .padding(Edge::top, 14),
         willSee.padding(Edge::top, 20), wontSee.padding(Edge::top, 14),
         Text(retention)
             .font(Theme::captionFont)
             .foregroundColor(Theme::inkSoft)
             .fixedSize(false, true)
             .padding(Edge::top, 14),
         Text("This computer's name")
             .font(customFont(JakartaWeight::semiBold, 14, TextStyle::callout))
             .foregroundColor(Theme::ink)
             .padding(Edge::top, 20),
         field("Computer name", state.computerName, actions.editComputerName).padding(Edge::top, 8), problemLine(),
         View(PrimaryButton{state.busy ? "Joining" : "Join " + name, state.busy, actions.join}).padding(Edge::top, 20),
         View(QuietButton{"Cancel", KeyboardShortcut::cancelAction(), actions.close}).padding(Edge::top, 4)});
}

View JoinCompanyLayout::outcomeStep(const std::string& name, bool active) const {
    View headline = active ? View(Headline{"Already shared"}) : View(Headline{"Check your email"});
    std::string said = active ? "This computer already shares its alerts with " + name + "'s security team."
                              : "We've sent a link to " + emailOr(state.email) + ". Nothing is shared with " + name +
                                    " until you open it and confirm. The link works for 24 hours.";
    View done = Button("Done", actions.close)
                    .buttonStyle(ButtonStyle::borderedProminent)
                    .tint(Theme::accent)
                    .controlSize(ControlSize::large)
                    .keyboardShortcut(KeyboardShortcut::cancelAction());
    return VStack(HAlign::leading, 0,
                  {headline, View(BodyText{said}).padding(Edge::top, 14),
                   HStack({Spacer(), done}).frame({.maxWidth = infinity}).padding(Edge::top, 28)});
}

View JoinCompanyLayout::body() const {
    View step;
    if (state.preview && state.alreadyShared)
        step = outcomeStep(*state.preview, *state.alreadyShared).id("outcome");
    else if (state.preview)
        step = previewStep(*state.preview).id("preview");
    else
        step = codeStep().id("code");
    return withAppearance(ScrollView(VStack(HAlign::leading, 0, {step}).padding(28), true, true)
                              .frame(460, 600)
                              .background(Fill(Theme::ground)));
}

}  // namespace vestagon
