#pragma once
// The web vault routes of the loopback web service, and the vault behind them: key pairs the service makes
// and keeps the private halves of (so that a test, or the demo's owner, can open what was uploaded), the
// organisations it knows, join requests that wait until confirmed, and the set-up page a test's browser
// finishes.
//
//   testsupport::FakeWebService service;
//   service.addStandardRoutes();
//   auto vault = testsupport::vaultServiceOf(service);
//   vault->addOrganisation("Acme", "ABCDEFGHJK12");
//   vault->finishSetup(openedURL);     // the browser's part of a set-up
//   vault->rotateVaultKey();           // uploads sealed for the old key now answer 409
//
// Thread-safe: the handlers run on the server's threads.
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/security/Crypto.h"

namespace testsupport {

class FakeWebService;

class FakeVaultService {
public:
    struct Stored {
        std::string eventId;
        platform::Data blob;
    };

    /// An organisation a code names; a join to it waits until confirmJoin(). A full one refuses joins.
    void addOrganisation(std::string name, std::string code, bool full = false);
    /// The fragment of the last set-up address handed out matches: the vault gets its key pair. False otherwise.
    bool finishSetup(const std::string& setupURL);
    /// A new vault key pair replaces the old one (its private half is kept).
    void rotateVaultKey();
    /// Moves the waiting join of `orgId` to the joined organisations.
    void confirmJoin(const std::string& orgId);
    /// Joins allowed before "too_many_orgs".
    void setMaxOrganisations(std::size_t count);

    std::vector<Stored> stored() const;
    /// {"keys": [{"d": ..., "x963": ...}]} of every private half made so far, newest first.
    std::string privateKeysJSON() const;
    std::optional<std::string> currentVaultKeyId() const;
    /// The fragment of the last set-up address handed out (the one-time secret a test looks for in logs).
    std::string lastSetupFragment() const;

    // The routes' work.
    std::string keysJSON() const;
    /// 200, 409 (not sealed for the current recipients) or 413.
    int upload(const std::string& body);
    void deleteEvent(const std::string& eventId);
    struct Found {
        int status;
        std::string body;
    };
    Found lookup(const std::string& code) const;
    Found join(const std::string& code);
    void leave(const std::string& orgId);
    /// `base` + "vault/setup#" + a fresh random fragment.
    std::string newSetupLink(const std::string& base);

private:
    struct Org {
        std::string orgId;
        std::string name;
        std::string code;
        bool full = false;
        platform::crypto::P256PrivateKey key;
        enum class State { none, pending, joined } state = State::none;
    };
    std::vector<std::string> currentKeyIdsLocked() const;

    mutable std::mutex mutex_;
    std::optional<platform::crypto::P256PrivateKey> vaultKey_;
    std::vector<platform::crypto::P256PrivateKey> madeKeys_;
    std::vector<Org> orgs_;
    std::vector<Stored> stored_;
    std::optional<std::string> setupFragment_;
    std::string lastFragment_;
    std::size_t maxOrganisations_ = 3;
};

/// The key id and organisation id rules the service shares with the client.
std::string vaultKeyID(const platform::Data& x963);
std::string vaultOrgID(const platform::Data& x963);

/// GET "api/vault/keys"; POST "upload" (octet-stream), "device-delete", "org/lookup", "org/join",
/// "org/leave" (JSON) and "setup-link" (no body). Every route needs a known bearer token.
void addVaultRoutes(FakeWebService& service);

/// The vault behind `service`'s routes; none before addVaultRoutes().
std::shared_ptr<FakeVaultService> vaultServiceOf(const FakeWebService& service);

}  // namespace testsupport
