#include "Kestrane/views/vault/WebVaultView.h"

#include <optional>
#include <string>

#include "Kestrane/views/account/SignInOptions.h"
#include "Kestrane/views/owner/OwnerAction.h"
#include "Kestrane/views/owner/OwnerGate.h"
#include "Kestrane/views/owner/ProofMethods.h"
#include "Kestrane/views/vault/JoinCompanyView.h"
#include "Kestrane/views/vault/WebVaultLayout.h"
#include "platform/system/WebAuthentication.h"

namespace vestagon {

using namespace platform::ui;
using platform::Async;
using Leaving = WebVaultLayout::Leaving;
using Sentence = std::optional<std::string>;

namespace {

/// The page's view state and the actions that work on it; copies share the state.
struct Page {
    std::shared_ptr<WebVault> vault;
    std::shared_ptr<KestraneStore> store;
    Binding<bool> busy;
    Binding<Sentence> problem;
    Binding<std::optional<OwnerAction>> pinFor;
    Binding<bool> joining;
    Binding<std::optional<Leaving>> leaving;
    Binding<Sentence> busyOrg;
    Binding<Sentence> companyProblem;

    void startSetUp() const {
        problem.set(std::nullopt);
        Page page = *this;
        OwnerAction action{platform::UUID::random(), "Set up your web vault", "To set up your web vault.",
                           [page] { page.openSetupLink(); }};
        platform::spawn([action, pending = pinFor]() -> Async<void> {
            auto asking = action.perform(pending);
            co_await asking;
        });
    }

    void openSetupLink() const {
        Page page = *this;
        platform::spawn([page]() -> Async<void> {
            page.busy.set(true);
            auto request = page.vault->requestSetupLink();
            Sentence said = co_await request;
            page.problem.set(said);
            page.busy.set(false);
        });
    }

    void setSaving(bool on) const {
        auto client = vault;
        if (on) {
            client->setWantsUploads(true);
            return;
        }
        runAsOwner("Stop saving to the vault", "To stop saving to the vault while Vestagon is on.", pinFor,
                   [client] { client->setWantsUploads(false); });
    }

    void openVaultPage() const { platform::openInBrowser(vault->vaultPageURL()); }

    void confirmLeave(const Leaving& l) const {
        Page page = *this;
        if (l.pending || !store->armed.get()) {
            startLeave(l);
            return;
        }
        platform::spawn([page, l]() -> Async<void> {
            auto asking = askOwnerThenRun("Stop sharing with " + l.name,
                                          "To stop sharing with " + l.name + " while Vestagon is on.", page.pinFor,
                                          [page, l] { page.startLeave(l); });
            co_await asking;
        });
    }

    void startLeave(const Leaving& l) const {
        Page page = *this;
        platform::spawn([page, id = l.id]() -> Async<void> {
            page.busyOrg.set(id);
            auto request = page.vault->leave(id);
            Sentence said = co_await request;
            page.companyProblem.set(said);
            page.busyOrg.set(std::nullopt);
        });
    }

    void joinWithCode() const {
        companyProblem.set(std::nullopt);
        OwnerAction action{platform::UUID::random(), "Join a company with a code",
                           "To share this computer's alerts with a company.", [open = joining] { open.set(true); }};
        platform::spawn([action, pending = pinFor]() -> Async<void> {
            auto asking = action.perform(pending);
            co_await asking;
        });
    }
};

}  // namespace

std::string vaultAddress(const platform::URL& serviceURL) {
    std::string host = serviceURL.host();
    if (auto port = serviceURL.port()) host += ":" + std::to_string(*port);
    return host + "/vault";
}

namespace {

constexpr StateKey<bool> kBusy{"busy"};
constexpr StateKey<Sentence> kProblem{"problem"};
constexpr StateKey<std::optional<OwnerAction>> kPinFor{"pinFor"};
constexpr StateKey<bool> kJoining{"joining"};
constexpr StateKey<std::optional<Leaving>> kLeaving{"leaving"};
constexpr StateKey<Sentence> kBusyOrg{"busyOrg"};
constexpr StateKey<Sentence> kCompanyProblem{"companyProblem"};

}  // namespace

View WebVaultView::body(ViewContext& ctx) const {
    CaptureSettings& settings = *capture;
    ctx.observe(*vault);
    ctx.observe(*account);
    ctx.observe(*store);
    ctx.observe(settings);
    Page page{vault,
              store,
              ctx.state(kBusy, false),
              ctx.state(kProblem, std::nullopt),
              ctx.state(kPinFor, std::nullopt),
              ctx.state(kJoining, false),
              ctx.state(kLeaving, std::nullopt),
              ctx.state(kBusyOrg, std::nullopt),
              ctx.state(kCompanyProblem, std::nullopt)};

    auto keys = vault->currentKeys();
    WebVaultLayout::State state;
    state.signedIn = account->isSignedIn();
    state.deleting = account->deletionPending.get();
    state.isSetUp = vault->isSetUp();
    state.sharedWithWords = vault->sharedWithWords();
    state.retentionDays = keys ? keys->retentionDays : 30;
    state.vaultAddress = vaultAddress(vault->serviceURL());
    state.problem = page.problem.get();
    state.setupStarted = vault->setupStarted.get();
    state.busy = page.busy.get();
    state.proofMethods = proofMethodsText(*store);
    state.recordVideo = settings.recordVideo();
    state.wantsUploads = vault->wantsUploads.get();
    state.saving = vault->isSaving();
    state.switchLocked = keys && !keys->orgs.empty();
    state.company = {keys, account->email(), page.busyOrg.get(), page.companyProblem.get(), state.proofMethods};
    state.leaving = page.leaving.get();

    WebVaultLayout::Actions actions{
        [page] { page.startSetUp(); },
        [page](bool on) { page.setSaving(on); },
        [page] { page.openVaultPage(); },
        [leaving = page.leaving](Leaving l) { leaving.set(std::move(l)); },
        [page] { page.joinWithCode(); },
        [page](const Leaving& l) { page.confirmLeave(l); },
        [leaving = page.leaving] { leaving.set(std::nullopt); },
    };

    auto client = vault;
    auto person = account;
    auto companyProblem = page.companyProblem;
    return View(WebVaultLayout{state, actions, SignInOptions{account}})
        .modifier(OwnerGate{page.pinFor})
        .sheet(page.joining,
               [client, person] {
                   return View(JoinCompanyView{client, person});
               })
        .task([client, person, companyProblem]() -> Async<void> {
            if (!person->isSignedIn()) co_return;
            auto refresh = client->refreshKeys(true);
            Sentence said = co_await refresh;
            if (platform::isCancelled()) co_return;
            companyProblem.set(said);
        });
}

}  // namespace vestagon
