#include "Kestrane/views/vault/VaultOfferView.h"

#include <optional>
#include <string>

#include "Kestrane/views/vault/VaultOfferLayout.h"

namespace vestagon {

using namespace platform::ui;
using platform::Async;
using Sentence = std::optional<std::string>;

bool VaultOfferView::shouldOffer(const platform::Defaults& defaults, const Account& account, const WebVault& vault) {
    return !defaults.boolForKey(offeredKey) && account.isSignedIn() && !vault.isSetUp();
}

namespace {

constexpr StateKey<bool> kBusy{"busy"};
constexpr StateKey<Sentence> kProblem{"problem"};

}  // namespace

View VaultOfferView::body(ViewContext& ctx) const {
    Binding<bool> busy = ctx.state(kBusy, false);
    Binding<Sentence> problem = ctx.state(kProblem, std::nullopt);
    auto client = vault;
    auto done = close;
    VaultOfferLayout::Actions actions{
        [client, busy, problem, done] {
            busy.set(true);
            platform::spawn([client, busy, problem, done]() -> Async<void> {
                auto request = client->requestSetupLink();
                Sentence said = co_await request;
                problem.set(said);
                busy.set(false);
                if (!said && done) done();
            });
        },
        [done] {
            if (done) done();
        },
    };
    auto store = defaults;
    return View(VaultOfferLayout{{busy.get(), problem.get()}, actions}).onAppear([store] {
        if (store) (void)store->setBool(offeredKey, true);
    });
}

}  // namespace vestagon
