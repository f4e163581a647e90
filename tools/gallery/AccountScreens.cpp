#include "tools/gallery/AccountScreens.h"

#include "Kestrane/views/account/AccountLayout.h"
#include "Kestrane/views/account/AccountPaneLayout.h"
#include "Kestrane/views/account/AlertsLayout.h"
#include "Kestrane/views/account/SignInOptionsLayout.h"
#include "Kestrane/views/account/TermsGateLayout.h"
#include "shared/Palette.h"
#include "shared/Theme.h"

namespace gallery {

using namespace platform::ui;
using namespace vestagon;

namespace {

const char* sampleAgreement = "You agreed to the terms (version 2026-10-07.2) on October 7, 2026 at 9:41 AM.";

/// Several states of one screen side by side in a column, each under its caption.
View states(std::vector<std::pair<std::string, View>> shown) {
    std::vector<View> column;
    for (auto& [caption, view] : shown)
        column.push_back(VStack(HAlign::leading, 6,
                                {Text(caption).font(Palette::caption2BoldFont).foregroundColor(Theme::inkSoft),
                                 view.background(Fill(Theme::ground))}));
    return VStack(HAlign::leading, 16, column);
}

View choices(SignInOptionsLayout::State state) {
    return View(SignInOptionsLayout{state, {}}).padding(20).frame({.width = 460});
}

SignInOptionsLayout::State offered() { return {.offersApple = true, .offersGoogle = true}; }

View accountSheet(AccountLayout::State state) {
    state.deviceName = "Ann's Laptop";
    state.computerName = "Ann's Laptop";
    state.agreed = sampleAgreement;
    return View(AccountLayout{state, {}, SignInOptionsLayout{offered(), {}}}).frame({.width = 460});
}

View alertsSheet(AlertsLayout::State state) {
    return View(AlertsLayout{state, {}, SignInOptionsLayout{offered(), {}}}).frame({.width = 460});
}

}  // namespace

std::vector<Section> accountScreens() {
    return {
        {"terms-gate", "TERMS GATE",
         [] {
             return states({{"first agreement", TermsGateLayout{{false, false, "", ""}, {}}},
                            {"updated terms, ticked", TermsGateLayout{{true, true, "", ""}, {}}}});
         }},
        {"sign-in-options", "SIGN-IN OPTIONS",
         [] {
             SignInOptionsLayout::State form = offered();
             form.showEmail = true;
             form.address = "owner@example";
             SignInOptionsLayout::State problem = form;
             problem.problem = "That doesn't look like an email address.";
             SignInOptionsLayout::State inbox = offered();
             inbox.pendingEmail = "owner@example.com";
             SignInOptionsLayout::State sending = form;
             sending.busy = true;
             return states({{"plain", choices(offered())},
                            {"e-mail form", choices(form)},
                            {"sending", choices(sending)},
                            {"problem", choices(problem)},
                            {"check your inbox", choices(inbox)}});
         }},
        {"account-sheet", "ACCOUNT SHEET",
         [] {
             AccountLayout::State in;
             in.email = "owner@example.com";
             in.providerLabel = "Google";
             AccountLayout::State deleting = in;
             deleting.deletionPending = true;
             return states({{"signed out", accountSheet({})},
                            {"signed in", accountSheet(in)},
                            {"deleting", accountSheet(deleting)}});
         }},
        {"alerts-sheet", "EMAIL ALERTS SHEET",
         [] {
             return states({{"signed out", alertsSheet({})},
                            {"on", alertsSheet({"owner@example.com", true, true})},
                            {"off, no video", alertsSheet({"owner@example.com", false, false})}});
         }},
        {"account-pane", "ACCOUNT PANE",
         [] {
             auto pane = [](AccountPaneState state) {
                 View name = TextField("Ann's Laptop", Binding<std::string>::constant("Studio Mac"))
                                 .textFieldStyle(TextFieldStyle::roundedBorder);
                 return View(AccountPaneLayout{std::move(state), {}, name})
                     .frame({.width = 460})
                     .background(Fill(Palette::ground));
             };
             AccountPaneState in{"owner@example.com", "Signed in with Apple", "On", sampleAgreement, false};
             return states({{"signed in", pane(in)},
                            {"signed out, deleting", pane({std::nullopt, std::nullopt, "Off", std::nullopt, true})}});
         }},
    };
}

}  // namespace gallery
