// When the vault offer is asked for: at a sign-in, and at launch when signed in, each time after the vault's
// keys were fetched; never while signed out, and not again for the same sign-in.
#include "Kestrane/app/VaultInvitation.h"

#include <gtest/gtest.h>

#include "tests/support/VirtualTime.h"

namespace {

using vestagon::VaultInvitation;

class VaultInvitationTest : public testsupport::VirtualTimeTest {
protected:
    platform::Published<bool> signedIn{false};
    int fetches = 0;
    int offers = 0;
    double fetchSeconds = 2;

    platform::AnyCancellable invite() {
        return vestagon::inviteToVault(VaultInvitation{
            .signedIn = signedIn.publisher(),
            .refreshKeys = [this]() -> platform::Async<void> {
                ++fetches;
                auto wait = platform::sleepFor(fetchSeconds);
                co_await wait;
            },
            .offer = [this] { ++offers; },
        });
    }
};

TEST_F(VaultInvitationTest, ASignInAsksForTheOfferOnceItsKeysAreFetched) {
    auto following = invite();
    rt.runUntilIdle();
    EXPECT_EQ(fetches, 0) << "signed out: nothing";

    signedIn = true;
    rt.runUntilIdle();
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(offers, 0) << "not before the keys are in";
    rt.advance(fetchSeconds);
    EXPECT_EQ(offers, 1);

    signedIn = true;  // the same sign-in published again
    rt.advance(fetchSeconds);
    EXPECT_EQ(offers, 1);

    // Signed out while a later sign-in's fetch is under way: no offer for a sign-in that is gone.
    signedIn = false;
    signedIn = true;
    rt.runUntilIdle();
    signedIn = false;
    rt.advance(fetchSeconds);
    EXPECT_EQ(offers, 1);
}

TEST_F(VaultInvitationTest, SignedInAtLaunchIsAskedAtOnce) {
    signedIn = true;
    auto following = invite();
    rt.advance(fetchSeconds);
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(offers, 1);
}

}  // namespace
