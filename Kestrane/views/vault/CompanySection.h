#pragma once
// The web vault page's "Company" section as a pure layout: a card for every organisation this Mac shares
// with, then one for every join request that waits for the owner's e-mailed confirmation, in the keys'
// order; the last problem sentence; the join button (primary while there is no card); and who is told of
// every change. Its buttons only hand their choice to the page, which confirms, asks for the proof and
// sends the request. Names come from the service and are shown as plain text.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Kestrane/vault/WebVaultKeys.h"
#include "platform/ui/View.h"

namespace vestagon {

struct CompanySection {
    /// The organisation, or the join request, whose leave or cancel button was pressed.
    struct Leaving {
        std::string id;
        std::string name;
        /// A join request that still waits, rather than an organisation joined.
        bool pending = false;

        bool operator==(const Leaving&) const = default;
    };
    struct State {
        /// None: no current keys.
        std::optional<WebVaultKeys> keys;
        std::optional<std::string> email;
        std::optional<std::string> busyOrg;
        std::optional<std::string> companyProblem;
        /// How the owner can prove it's them (the join button asks).
        std::string proofMethods;
    };
    struct Actions {
        std::function<void(Leaving)> leave;
        std::function<void()> joinWithCode;
    };

    State state;
    Actions actions;

    platform::ui::View body() const;

    platform::ui::View sharedOrgCard(const WebVaultKeys::Org& org) const;
    platform::ui::View pendingOrgCard(const WebVaultKeys::PendingOrg& request) const;
    /// Keys are current and list an organisation or a request.
    bool hasCards() const;
};

}  // namespace vestagon
