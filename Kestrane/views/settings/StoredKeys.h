#pragma once
// Some keys of a defaults store as an observable object: a view that observes it draws again whenever one of
// the keys changes, by whoever wrote it. The values are read from the store itself. Main actor.
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Defaults.h"
#include "platform/runtime/Published.h"

namespace vestagon {

class StoredKeys : public platform::ObservableObject {
public:
    StoredKeys(const std::shared_ptr<platform::Defaults>& defaults, const std::vector<std::string>& keys);

private:
    std::vector<platform::AnyCancellable> observations_;
};

}  // namespace vestagon
