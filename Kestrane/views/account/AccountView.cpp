#include "Kestrane/views/account/AccountView.h"

#include "Kestrane/account/ComputerDisplayName.h"
#include "Kestrane/account/ServiceEndpoint.h"
#include "Kestrane/views/account/AccountLayout.h"
#include "Kestrane/views/account/AccountPaneLayout.h"
#include "Kestrane/views/account/SignInOptions.h"
#include "Kestrane/views/owner/OwnerGate.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;
using platform::Async;

namespace {

constexpr int longestName = 40;

constexpr StateKey<std::optional<OwnerAction>> kOwnerFor{"ownerFor"};
constexpr StateKey<bool> kConfirmDelete{"confirmDelete"};
constexpr StateKey<std::string> kDeviceName{"deviceName"};

}  // namespace

View AccountView::body(ViewContext& ctx) const {
    AppearanceSetting* setting = appearance;
    ctx.observe(*account);
    ctx.observe(*setting);
    Binding<std::optional<OwnerAction>> ownerFor = ctx.state(kOwnerFor, std::nullopt);
    Binding<bool> confirmDelete = ctx.state(kConfirmDelete, false);
    Binding<std::string> deviceName = ctx.state(kDeviceName, "");

    auto a = account;
    auto store = defaults;
    AccountLayout::Actions actions{
        // A longer entry is cut at once, counting what a person sees as one character.
        [deviceName](const std::string& typed) { deviceName.set(firstCharacters(typed, longestName)); },
        [deviceName, store] {
            setComputerDisplayName(deviceName.get(), *store);
            deviceName.set(computerDisplayName(*store));
        },
        [deviceName, store] { deviceName.set(computerDisplayName(*store)); },
        [deviceName, store] { setComputerDisplayName(deviceName.get(), *store); },
        [setting](Appearance choice) { setting->set(choice); },
        [a, ownerFor] {
            runAsOwner("Sign out of Vestagon", "To sign out while Vestagon is on.", ownerFor, [a] { a->signOut(); });
        },
        [confirmDelete] { confirmDelete.set(true); },
    };

    const auto& session = a->session.get();
    AccountLayout::State state{
        session ? std::optional(session->email) : std::nullopt,
        a->providerLabel(),
        a->deletionPending.get(),
        deviceName.get(),
        computerName(),
        setting->appearance(),
        agreedLine(*defaults),
        liveTerms->terms.get(),
        liveTerms->privacy.get(),
        supportURL().absoluteString(),
    };
    View page = ScrollView(View(AccountLayout{state, actions, SignInOptions{a, apple}}), true, true)
                    .frame(460, 640)
                    .background(Fill(Theme::ground));

    // Deletion always needs the owner, whether the guard is on or not; the deletion outlives the sheet.
    auto deleteNow = [a, ownerFor] {
        platform::spawn([a, ownerFor]() -> Async<void> {
            auto request = askOwnerThenRun("Delete your Vestagon account", "To delete your account.", ownerFor,
                                           [a] { platform::spawn([a] { return a->deleteAccount(); }); });
            co_await request;
        });
    };
    return page.modifier(AppearanceModifier{setting})
        .confirmationDialog(confirmTitle, confirmDelete, {{"Delete account", ButtonRole::destructive, deleteNow}},
                            std::string(confirmMessage), true)
        .modifier(OwnerGate{ownerFor});
}

}  // namespace vestagon
