#pragma once
// Takes the owner through one owner proof for one purpose: a fingerprint alone, or the PIN, then the secret
// answer when one is stored; never the login password. The store keeps the proof's progress and names the
// step; the view shows that step every time it draws and calls `proved` once the store answers that the
// proof is complete. While it is shown it counts as an open owner check in the store.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Kestrane/core/KestraneStore.h"
#include "platform/ui/View.h"

namespace vestagon {

struct OwnerProofView {
    std::shared_ptr<KestraneStore> store;
    KestraneStore::OwnerPurpose purpose = KestraneStore::OwnerPurpose::action;
    /// The text of the fingerprint prompt.
    std::string reason;
    /// The fingerprint step's headline.
    std::string title;
    /// The fingerprint step's explanation; none: "This takes " and the proof methods.
    std::optional<std::string> detail = std::nullopt;
    /// The fingerprint button's title; none: "Use " and the sensor's name.
    std::optional<std::string> fingerprintTitle = std::nullopt;
    /// The line under the PIN step's title.
    std::string subtitle;
    /// The prompt starts by itself whenever the fingerprint step comes into view.
    bool autoFingerprint = false;
    std::function<void()> proved;
    /// When set, each step shows "Cancel", also answering the Escape key.
    std::function<void()> cancel = nullptr;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
