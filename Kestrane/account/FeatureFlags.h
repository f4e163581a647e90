#pragma once
// The service's feature switches as the program holds them: the latest answer of "api/features", kept in
// `current`, cached under "features.answer" across launches, and told to `onChange` when it changes.
//
// It asks once at start(), every 21,600 s after that, after each change of the signed-in e-mail (one turn
// later, so that the request carries the new token), and after a wake when the latest fetch began 60 s or
// more ago. Two fetches never overlap: a trigger that finds one in flight is dropped.
//
//   auto& flags = FeatureFlags::shared();
//   flags.onChange = [](const FeatureSet& old, const FeatureSet& now) { ... };
//   flags.start();
//   if (flags.allows(DripFeature::backstop)) ...
//
// One shared instance lives for the process; tests make their own with make(). Main actor.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Kestrane/account/FeatureSet.h"
#include "Kestrane/account/ServiceEndpoint.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/net/URLRequest.h"
#include "platform/runtime/NoticeCenter.h"
#include "platform/runtime/Published.h"
#include "platform/runtime/Task.h"

namespace vestagon {

class FeatureFlags : public platform::ObservableObject, public std::enable_shared_from_this<FeatureFlags> {
public:
    using Transport = std::function<platform::Async<ServiceAnswer>(platform::URLRequest)>;

    struct Parts {
        platform::URL serviceURL;
        std::shared_ptr<platform::Defaults> defaults;
        /// The bearer token to send; none sends no "Authorization".
        std::function<std::optional<std::string>()> bearer = nullptr;
        Transport transport = sendToService;
        std::function<platform::Date()> now = [] { return platform::Date::now(); };
        /// Where the computer's wake is announced; none: no wake trigger.
        platform::NoticeCenter* workspace = nullptr;
        /// The signed-in e-mail (none when signed out), current value first; none: no sign-in trigger.
        std::optional<platform::Publisher<std::optional<std::string>>> signedInEmail = std::nullopt;
    };

    static std::shared_ptr<FeatureFlags> make(Parts parts);

    /// The shared instance, made on first use with the live parts (liveParts()); the builder and tests may
    /// set their own.
    static platform::SharedInstance<FeatureFlags> instance;
    static FeatureFlags& shared() { return instance.get(); }
    /// The service base URL, the standard defaults, the shared account's token (while it may use the service)
    /// and e-mail, the workspace's wake.
    static Parts liveParts();

    /// The features in force: the cached answer, else none; changed only by an applied answer.
    platform::Published<FeatureSet> current{this, FeatureSet::none()};
    /// Told (old set, new set) after each change of `current`. Set it before start().
    std::function<void(const FeatureSet&, const FeatureSet&)> onChange;

    /// Whether the service has switched `feature` on.
    bool allows(DripFeature feature) const { return current.get().contains(feature); }

    /// The first fetch, the wake observer, the sign-in subscription and the poll; a second call does nothing.
    void start();
    /// Fetches unless one is in flight or, without `force`, the latest began less than 60 s ago.
    void refresh(bool force);

    /// The fetch in flight (tests await it); empty when none is.
    const platform::Task<void>& fetchInFlight() const { return fetching_; }

    static constexpr double pollInterval = 21'600;
    static constexpr double wakeSpacing = 60;

private:
    explicit FeatureFlags(Parts parts);
    void fetchIfIdle();
    static platform::Async<void> fetch(std::weak_ptr<FeatureFlags> weak);
    void apply(const FeatureSet& set);

    Parts parts_;
    std::optional<platform::Date> lastFetch_;
    platform::Task<void> fetching_;
    platform::Task<void> timer_;
    platform::ObserverToken wake_;
    platform::AnyCancellable signIns_;
};

}  // namespace vestagon
