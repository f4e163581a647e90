#pragma once
// The account as the service clients see it: the web vault, push sync and the check-in watch read the
// bearer token and the e-mail through this, and ask whether the service may be used at all.
//
// The one live implementation is Account (Kestrane/account/Account.h); tests use
// tests/support/FakeVaultAccount.h. Everything here is for the main actor.
#include <optional>
#include <string>

namespace vestagon {

class VaultAccount {
public:
    virtual ~VaultAccount() = default;

    /// The signed-in session's bearer token; none when signed out.
    virtual std::optional<std::string> token() const = 0;
    /// The signed-in session's e-mail address; none when signed out.
    virtual std::optional<std::string> email() const = 0;
    /// Signed in, and no account deletion under way.
    virtual bool canUseService() const = 0;
    /// The session item is in the keychain but the keychain would not give it out.
    virtual bool sessionUnreadable() const = 0;
};

}  // namespace vestagon
