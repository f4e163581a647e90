#include "Kestrane/views/account/SignInOptions.h"

#include <optional>
#include <string>

#include "Kestrane/views/account/SignInOptionsLayout.h"
#include "platform/foundation/Bundle.h"

namespace vestagon {

using namespace platform::ui;
using platform::Async;

namespace {

using Sentence = std::optional<std::string>;

std::optional<bool>& appleOffer() {
    static std::optional<bool> offer;
    return offer;
}

/// The shape every flow shares: busy while the account works, then its sentence (none on success or
/// cancel) replaces the last one.
Async<void> operation(std::function<Async<Sentence>()> work, Binding<bool> busy, Binding<Sentence> problem) {
    busy.set(true);
    auto flow = work();
    Sentence said = co_await flow;
    problem.set(said);
    busy.set(false);
}

Async<void> appleFlow(std::shared_ptr<Account> account, std::shared_ptr<platform::AppleIDAuthorizing> authoriser,
                      Binding<bool> busy, Binding<Sentence> problem) {
    platform::AppleIDRequest request;
    platform::AppleIDOutcome outcome = platform::AuthorizationError{platform::AuthorizationError::unknown};
    // Without a nonce no sheet is shown; the account then answers its failure sentence.
    if (account->signInWithApple(request)) {
        auto sheet = authoriser->authorize(request);
        outcome = co_await sheet;
    }
    auto finish = operation([account, outcome] { return account->finishAppleSignIn(outcome); }, busy, problem);
    co_await finish;
}

}  // namespace

bool offersAppleSignIn() {
    auto& offer = appleOffer();
    if (!offer) offer = platform::Bundle::main().string("VestagonDistribution") != std::string("direct");
    return *offer;
}

void resetAppleSignInOfferForTesting() { appleOffer().reset(); }

namespace {

constexpr StateKey<bool> kShowEmail{"showEmail"};
constexpr StateKey<std::string> kAddress{"address"};
constexpr StateKey<bool> kBusy{"busy"};
constexpr StateKey<Sentence> kProblem{"problem"};
constexpr StateKey<bool> kGoogleWaiting{"googleWaiting"};

}  // namespace

View SignInOptions::body(ViewContext& ctx) const {
    ctx.observe(*account);
    Binding<bool> showEmail = ctx.state(kShowEmail, false);
    Binding<std::string> address = ctx.state(kAddress, "");
    Binding<bool> busy = ctx.state(kBusy, false);
    Binding<Sentence> problem = ctx.state(kProblem, std::nullopt);
    Binding<bool> googleWaiting = ctx.state(kGoogleWaiting, false);

    auto a = account;
    auto authoriser = apple ? apple : std::shared_ptr<platform::AppleIDAuthorizing>(platform::makeAppleIDAuthorizer());
    SignInOptionsLayout::Actions actions{
        [a, authoriser, busy, problem] {
            platform::spawn([a, authoriser, busy, problem] { return appleFlow(a, authoriser, busy, problem); });
        },
        // Google's page may stay open in a browser the owner has closed: the flow shows a Cancel instead of
        // holding the whole block, and the e-mail way works meanwhile.
        [a, googleWaiting, problem] {
            platform::spawn([a, googleWaiting, problem] {
                return operation([a] { return a->signInWithGoogle(); }, googleWaiting, problem);
            });
        },
        [showEmail] { showEmail.set(true); },
        [address](std::string typed) { address.set(std::move(typed)); },
        [a, address, busy, problem] {
            // The address exactly as typed: the account trims, lower-cases and checks it.
            std::string typed = address.get();
            platform::spawn([a, typed, busy, problem] {
                return operation([a, typed] { return a->startEmailSignIn(typed); }, busy, problem);
            });
        },
        [a, showEmail] {
            a->forgetPendingEmail();
            showEmail.set(true);
        },
        [a] { a->cancelGoogleSignIn(); },
    };
    // A sign-in link that came from the mail and could not be kept says so here, in the view it left waiting.
    Sentence shown = problem.get() ? problem.get() : a->linkProblem.get();
    // Offered only where a request can succeed: never with the live authoriser on Linux.
    SignInOptionsLayout::State state{offersAppleSignIn() && authoriser->isAvailable(),
                                     a->offersGoogle(),
                                     a->pendingEmail.get(),
                                     showEmail.get(),
                                     address.get(),
                                     busy.get(),
                                     shown,
                                     googleWaiting.get()};
    return SignInOptionsLayout{state, actions};
}

}  // namespace vestagon
