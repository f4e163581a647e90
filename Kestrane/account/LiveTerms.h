#pragma once
// What the service publishes about its terms: their version, the links of the terms and privacy pages, and
// the lowest build of the program it still accepts. The values are cached in the user defaults and asked for
// again at most once a day unless a caller forces it. Beside them stand the version rule, the built-in
// version and the owner's agreement record.
//
// The current terms version is newerTermsVersion(builtInTermsVersion, version); the owner has agreed when
// "agreement.version" equals it exactly.
//
// One shared instance lives for the process; tests make their own with make(). Main actor.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Kestrane/account/ServiceEndpoint.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/net/URL.h"
#include "platform/runtime/Published.h"
#include "platform/runtime/Task.h"

namespace vestagon {

inline constexpr std::string_view builtInTermsVersion = "2026-10-07.2";

/// "YYYY-MM-DD" optionally followed by "." and one to six digits: the date part and the number (0 without one).
std::optional<std::pair<std::string, std::int64_t>> parseTermsVersion(std::string_view version);
/// The newer of two versions; on a tie, or when the second does not parse, the first.
std::string newerTermsVersion(std::string_view first, const std::optional<std::string>& second);

class LiveTerms : public platform::ObservableObject, public std::enable_shared_from_this<LiveTerms> {
public:
    using Transport = std::function<platform::Async<ServiceAnswer>(platform::URLRequest)>;

    struct Parts {
        platform::URL serviceURL;
        std::shared_ptr<platform::Defaults> defaults;
        Transport transport = sendToService;
        platform::URL defaultTerms;
        platform::URL defaultPrivacy;
    };

    static std::shared_ptr<LiveTerms> make(Parts parts);
    static platform::SharedInstance<LiveTerms> instance;
    static LiveTerms& shared() { return instance.get(); }
    static Parts liveParts();

    platform::Published<std::optional<std::string>> version{this, std::nullopt};
    /// The terms and privacy pages (absolute URLs): the live links when accepted, else the defaults.
    platform::Published<std::string> terms;
    platform::Published<std::string> privacy;
    platform::Published<std::optional<std::int64_t>> minimumBuild{this, std::nullopt};

    /// Fetches when the last successful fetch is more than 86,400 s old, or always with `force`. Waits for a
    /// fetch under way first, so that two fetches never overlap.
    platform::Async<void> refresh(bool force);

    /// newerTermsVersion(builtInTermsVersion, version).
    std::string currentVersion() const;
    /// Writes "agreement.at" (now, seconds since 1970), then "agreement.version".
    void recordAgreement(std::string_view agreed);
    /// "agreement.version" equals the current version.
    bool hasAgreedToCurrentTerms() const;

    const std::shared_ptr<platform::Defaults>& defaults() const { return parts_.defaults; }

    static constexpr double freshFor = 86'400;

private:
    explicit LiveTerms(Parts parts);
    std::optional<platform::URL> accepted(const std::optional<std::string>& link) const;
    static platform::Async<void> fetch(std::weak_ptr<LiveTerms> weak);

    Parts parts_;
    platform::Task<void> running_;
};

}  // namespace vestagon
