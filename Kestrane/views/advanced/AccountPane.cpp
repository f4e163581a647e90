#include "Kestrane/views/advanced/AccountPane.h"

#include "Kestrane/account/ComputerDisplayName.h"
#include "Kestrane/views/account/AccountView.h"
#include "Kestrane/views/advanced/OpenWebVault.h"
#include "Kestrane/views/advanced/PaneSheet.h"
#include "Kestrane/views/owner/OwnerGate.h"

namespace vestagon {

using namespace platform::ui;
using platform::Async;

AccountPaneState accountPaneState(const AccountFacts& f, const platform::Defaults& defaults) {
    return AccountPaneState{
        .email = f.email,
        .provider = f.email ? std::optional<std::string>("Signed in with " + f.providerLabel) : std::nullopt,
        .vault = vaultWords(f.vault),
        .agreed = agreedLine(defaults),
        .deleting = f.deletionPending,
    };
}

View withDeletionDialog(const View& content, Binding<bool> shown, std::function<void()> confirmed) {
    return content.confirmationDialog(AccountView::confirmTitle, std::move(shown),
                                      {{"Delete account", ButtonRole::destructive, std::move(confirmed)}},
                                      std::string(AccountView::confirmMessage), true);
}

namespace {

constexpr StateKey<bool> kShowSignIn{"showSignIn"};
constexpr StateKey<bool> kConfirmDelete{"confirmDelete"};
constexpr StateKey<std::optional<OwnerAction>> kOwnerFor{"ownerFor"};
constexpr StateKey<std::string> kName{"name"};

}  // namespace

View AccountPane::body(ViewContext& ctx) const {
    for (auto* object : sources.observed)
        if (object) ctx.observe(*object);
    Binding<bool> showSignIn = ctx.state(kShowSignIn, false);
    Binding<bool> confirmDelete = ctx.state(kConfirmDelete, false);
    Binding<std::optional<OwnerAction>> ownerFor = ctx.state(kOwnerFor, std::nullopt);
    Binding<std::string> name = ctx.state(kName, "");

    std::shared_ptr<platform::Defaults> defaults = sources.defaults ? sources.defaults
                                                                    : platform::Defaults::standardShared();
    const AccountFacts facts = sources.facts ? sources.facts() : AccountFacts{};

    // The field cuts a longer entry at once, counting what a person sees as one character; it stores the
    // name only on Return and when it goes away, never per keystroke.
    Binding<std::string> typed([name] { return name.get(); },
                               [name](const std::string& text) { name.set(firstCharacters(text, longestName)); });
    View nameField = TextField(computerName(), typed)
                         .textFieldStyle(TextFieldStyle::roundedBorder)
                         .onSubmit([name, defaults] {
                             setComputerDisplayName(name.get(), *defaults);
                             name.set(computerDisplayName(*defaults));
                         })
                         .onAppear([name, defaults] { name.set(computerDisplayName(*defaults)); })
                         .onDisappear([name, defaults] { setComputerDisplayName(name.get(), *defaults); })
                         // Typing meant for elsewhere would rename the computer.
                         .noDefaultFocus();

    AccountPaneLayout::Actions actions{
        .signIn = [showSignIn] { showSignIn.set(true); },
        .openVault =
            [open = ctx.environment().openURL, address = sources.serviceURL] {
                if (address) openWebVault(open, address());
            },
        .signOut =
            [ownerFor, signOut = sources.signOut] {
                runAsOwner("Sign out of Vestagon", "To sign out while Vestagon is on.", ownerFor, [signOut] {
                    if (signOut) signOut();
                });
            },
        .deleteAccount = [confirmDelete] { confirmDelete.set(true); },
    };

    // Whether the guard is on or off, the deletion waits for the owner; once started it outlives the pane.
    auto deleteNow = [ownerFor, remove = sources.deleteAccount] {
        OwnerAction action{platform::UUID::random(), "Delete your Vestagon account", "To delete your account.",
                           [remove] {
                               if (remove) platform::spawn([remove] { return remove(); });
                           }};
        platform::spawn([action, ownerFor]() -> Async<void> {
            auto asking = action.perform(ownerFor);
            co_await asking;
        });
    };
    auto sheet = [maker = sources.signInSheet] { return View(PaneSheet{maker ? maker : [] { return EmptyView(); }}); };

    // The pane starts on its first control.
    View page = ScrollView(
                    View(AccountPaneLayout{accountPaneState(facts, *defaults), actions, nameField}).defaultFocus())
                    .sheet(showSignIn, sheet);
    return withDeletionDialog(page, confirmDelete, deleteNow).modifier(OwnerGate{ownerFor});
}

}  // namespace vestagon
