#pragma once
// The live keychain on Linux: data-protection items are Secret Service items (through libsecret) in the
// default collection, addressed by the attributes "service" and "account". The legacy keychain does not
// exist here: its reads and deletes find nothing and its adds fail.
//
// Nothing here shows a prompt, except unlockForUser, which the person asks for. An item in a locked
// collection answers -25308 (interaction not allowed), as a keychain that would have to ask does when asking
// is not allowed.
//
// Every call ends within a bound (its wait for the call before it included), as a service that ended answers:
// -25291, not available. A service on the bus that stops answering would otherwise hold each caller for
// GDBus's 25 s per message. After a call ran out of time the service is taken as stalled: calls answer -25291
// at once, while a thread of the object's own connects again every second or so and lets calls through once
// the service answers. The program reads its items off the main actor; a call the main actor still makes is
// held half a second at most, so that the guard keeps answering while a stall is found out.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/security/Keychain.h"

namespace platform {

class SecretServiceKeychain final : public Keychain {
public:
    /// The bound of one call; the live keychain's is a few seconds.
    explicit SecretServiceKeychain(std::chrono::milliseconds bound = std::chrono::seconds(3));
    ~SecretServiceKeychain() override;
    SecretServiceKeychain(const SecretServiceKeychain&) = delete;
    SecretServiceKeychain& operator=(const SecretServiceKeychain&) = delete;

    KeychainCopyResult copyMatching(const KeychainDictionary& query) override;
    OSStatus update(const KeychainDictionary& query, const KeychainDictionary& attributes) override;
    OSStatus add(const KeychainDictionary& attributes) override;
    OSStatus deleteItems(const KeychainDictionary& query) override;
    bool hasLegacyKeychain() const override { return false; }
    /// On a connection of its own, so that the other calls go on while the prompt is up. Only the wait for
    /// the person is not bounded.
    OSStatus unlockForUser() override;
    /// On a short-lived thread of its own, which may outlive the caller: only for an object that lives for
    /// the process, as the live one does. A call made meanwhile waits for it; a failure is left to the next
    /// call, which tries again.
    void connectAhead() override;

    /// The libsecret side; defined in the implementation only.
    struct Connection;
    /// Cancels the call under way when its time is up; defined in the implementation only.
    class Deadline;

private:
    template <class F>
    auto bounded(F call);
    void markStalled(std::chrono::milliseconds waited);
    void watchForAnswer();

    const std::chrono::milliseconds bound_;
    std::timed_mutex mutex_;  // one call at a time on the connection
    std::unique_ptr<Connection> connection_;
    std::unique_ptr<Deadline> deadline_;
    // The service ran out of time: calls answer at once until the watch reaches it again.
    std::atomic<bool> stalled_{false};
    std::mutex watchMutex_;
    std::condition_variable watchWake_;
    bool ending_ = false;
    std::thread watch_;  // started at the first stall
};

}  // namespace platform
