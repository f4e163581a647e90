#pragma once
// A PIN or an answer handed to a worker: one copy on the heap, which the tasks that carry it share and never
// duplicate as they are moved about, wiped when its last holder goes, on whichever thread that is.
#include <memory>
#include <string>

#include "platform/foundation/Data.h"

namespace vestagon {

using SecretCopy = std::shared_ptr<const std::string>;

inline SecretCopy secretCopy(const std::string& text) {
    return SecretCopy(new std::string(text), [](const std::string* held) {
        auto* owned = const_cast<std::string*>(held);
        platform::secureWipe(*owned);
        delete owned;
    });
}

}  // namespace vestagon
