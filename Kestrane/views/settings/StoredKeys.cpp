#include "Kestrane/views/settings/StoredKeys.h"

namespace vestagon {

StoredKeys::StoredKeys(const std::shared_ptr<platform::Defaults>& defaults, const std::vector<std::string>& keys) {
    for (const auto& key : keys)
        observations_.push_back(defaults->observe(
            key, [this](const std::optional<platform::DefaultsValue>&) { objectWillChange.send(platform::Unit{}); }));
}

}  // namespace vestagon
