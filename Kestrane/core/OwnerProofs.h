#pragma once
// The owner's proofs (Touch ID, or the PIN and then the secret answer) and the picture of the PIN and answer
// items they read: stored, readable now, what a second reading found, and whether an unreadable one may be
// replaced.
//
// The store owns one from its construction. The store keeps the values the screens bind to (the proofs under
// way, the items' states, the onboarding flags) and hands this object the writable side of those it changes. It
// holds the owner check and the keychain reads of the store's collaborators, and hooks back into the store: the
// photo of a wrong try, which joins the unlock in hand, what a finished proof does for its purpose, the count of
// owner checks open, and what keeps it alive across a wait. Main actor.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/owner/SecretCheck.h"
#include "platform/runtime/Published.h"
#include "platform/runtime/Task.h"

namespace vestagon {

class OwnerProofs {
public:
    using Purpose = KestraneStore::OwnerPurpose;
    using Outcome = KestraneStore::ProofOutcome;

    /// The store's published values it reads and changes.
    struct Values {
        const platform::Published<bool>& armed;
        platform::Published<std::map<Purpose, OwnerProof>>& proofs;
        platform::Published<bool>& hasSecretAnswer;
        platform::Published<KeychainPresence>& secretAnswerState;
        platform::Published<std::optional<std::string>>& secretQuestion;
        platform::Published<bool>& fingerprintOffered;
        platform::Published<bool>& pinIsSet;
        platform::Published<KeychainPresence>& pinState;
        platform::Published<bool>& pinUnreadable;
        platform::Published<bool>& answerUnreadable;
        platform::Published<bool>& onboardingUnderWay;
        platform::Published<bool>& replacingUnreadablePIN;
        platform::Published<bool>& resumesOnboarding;
        platform::Published<std::optional<std::string>>& stillCantRead;
        platform::Published<bool>& askingAgain;
    };

    struct Hooks {
        /// Takes a photo of a wrong PIN (`answer` false) or a wrong answer; true when one was kept.
        std::function<platform::Async<bool>(Purpose, bool answer)> wrongTry;
        /// Does what a finished proof for the purpose was asked for; the proof is forgotten by then.
        std::function<void(Purpose)> proved;
        /// Counts a fingerprint prompt as an owner check until the handle ends (KestraneStore::openOwnerCheck).
        std::function<platform::AnyCancellable()> openCheck;
        /// What keeps this object alive while a proof waits (its store).
        std::function<std::shared_ptr<const void>()> keepAlive;
    };

    /// Over the store's `values`, with its owner check and keychain reads; all three outlive the object.
    OwnerProofs(Values values, const std::shared_ptr<OwnerVerifying>& auth,
                const KestraneStore::SecretItems& secretItems, Hooks hooks);
    OwnerProofs(const OwnerProofs&) = delete;
    OwnerProofs& operator=(const OwnerProofs&) = delete;

    // ---- Proofs --------------------------------------------------------------------------------------
    /// The fingerprint reader can be used and holds a finger of this user.
    bool biometryOffered() const;
    /// The step the proof for `purpose` is at: 0 Touch ID, 1 the PIN, 2 the answer, 3 proved.
    int step(Purpose purpose) const;
    platform::Async<Outcome> proveWithFingerprint(Purpose purpose, std::string reason);
    void skipFingerprint(Purpose purpose);
    platform::Async<Outcome> provePIN(std::string pin, Purpose purpose);
    platform::Async<Outcome> proveAnswer(std::string answer, Purpose purpose);
    /// Drops the proof under way for `purpose`, if any.
    void forget(Purpose purpose);

    // ---- PIN and answer items ------------------------------------------------------------------------
    /// Reads both items, the question, the fingerprint record and whether the reader can be used again; off the
    /// main actor when the items say so, the states then changing when the reading answers. Until the first
    /// reading has answered, both items count as unknown, no question is known and no fingerprint is offered.
    void refreshSecretStates();
    /// A reading of the items; resumes once the states say what it read.
    platform::Async<void> readSecretStates();
    platform::Async<void> readSecretsAgain();
    bool keychainUnreadable() const;
    bool canChooseNewPIN() const;
    void checkPINReplacement();
    bool canReplaceAnswer() const;
    int unreadableSecrets() const;
    bool secretsUnreadable() const;
    void startOnboardingIfNeeded();
    void endOnboarding();

private:
    void change(Purpose purpose, const std::function<void(OwnerProof&)>& edit);
    Outcome finished(Purpose purpose);
    /// The sentence for a PIN (`answer` false) or answer check that did not match.
    platform::Async<Outcome> refused(SecretCheck check, bool answer, Purpose purpose);
    platform::Async<std::string> cantReadSecret(bool answer, Purpose purpose);
    /// The sentence for a PIN (`answer` false) or answer with no record stored; the first one is logged.
    std::string noRecord(bool answer);
    std::optional<platform::OSStatus> status(std::string_view service) const;
    /// What a reading finds besides the PIN and answer items.
    struct OtherItems {
        std::optional<std::string> question;
        bool fingerprintOffered = false;
    };
    /// Reads the question and the fingerprint record, and asks the reader, in the calling thread.
    std::function<OtherItems()> otherItemsReading() const;
    /// Sets the states from what the items were found to be.
    void apply(KeychainPresence answer, KeychainPresence pin);
    void apply(const OtherItems& others);

    const Values values_;
    const std::shared_ptr<OwnerVerifying>& auth_;
    const KestraneStore::SecretItems& secretItems_;
    const Hooks hooks_;
    // The log has told of a missing record since the item was last seen stored.
    bool toldNoPIN_ = false;
    bool toldNoAnswer_ = false;
    // Readings off the main actor: each takes a number, and one that answers after a later one was applied is
    // dropped. One started by refreshSecretStates() runs at a time; a refresh asked for meanwhile reads again
    // when it ends.
    std::uint64_t readingsStarted_ = 0;
    std::uint64_t readingApplied_ = 0;
    bool refreshing_ = false;
    bool refreshAgain_ = false;
};

}  // namespace vestagon
