#pragma once
// The live keychain on Linux: data-protection items are Secret Service items (through libsecret) in the
// default collection, addressed by the attributes "service" and "account". The legacy keychain does not
// exist here: its reads and deletes find nothing and its adds fail.
//
// Nothing here shows a prompt, except unlockForUser, which the person asks for. An item in a locked
// collection answers -25308 (interaction not allowed), as a keychain that would have to ask does when asking
// is not allowed.
#include <memory>
#include <mutex>

#include "platform/security/Keychain.h"

namespace platform {

class SecretServiceKeychain final : public Keychain {
public:
    SecretServiceKeychain();
    ~SecretServiceKeychain() override;
    SecretServiceKeychain(const SecretServiceKeychain&) = delete;
    SecretServiceKeychain& operator=(const SecretServiceKeychain&) = delete;

    KeychainCopyResult copyMatching(const KeychainDictionary& query) override;
    OSStatus update(const KeychainDictionary& query, const KeychainDictionary& attributes) override;
    OSStatus add(const KeychainDictionary& attributes) override;
    OSStatus deleteItems(const KeychainDictionary& query) override;
    bool hasLegacyKeychain() const override { return false; }
    /// On a connection of its own, so that the other calls go on while the prompt is up.
    OSStatus unlockForUser() override;
    /// On a short-lived thread of its own, which may outlive the caller: only for an object that lives for
    /// the process, as the live one does. A call made meanwhile waits for it; a failure is left to the next
    /// call, which tries again.
    void connectAhead() override;

    /// The libsecret side; defined in the implementation only.
    struct Connection;

private:
    std::mutex mutex_;  // one call at a time on the connection
    std::unique_ptr<Connection> connection_;
};

}  // namespace platform
