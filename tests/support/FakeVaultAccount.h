#pragma once
// An account for the service clients' tests: its fields are what the clients read.
//
//   auto account = std::make_shared<testsupport::FakeVaultAccount>();
//   account->signIn("token-1", "owner@example.com");
//   account->deleting = true;                     // canUseService() turns false
#include <optional>
#include <string>

#include "Kestrane/account/VaultAccount.h"

namespace testsupport {

class FakeVaultAccount final : public vestagon::VaultAccount {
public:
    std::optional<std::string> bearer;
    std::optional<std::string> address;
    bool deleting = false;
    bool unreadable = false;

    void signIn(std::string token, std::string email) {
        bearer = std::move(token);
        address = std::move(email);
    }
    void signOut() {
        bearer.reset();
        address.reset();
    }

    std::optional<std::string> token() const override { return bearer; }
    std::optional<std::string> email() const override { return address; }
    bool canUseService() const override { return bearer.has_value() && !deleting; }
    bool sessionUnreadable() const override { return unreadable; }
};

}  // namespace testsupport
