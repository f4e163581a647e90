#include "Kestrane/views/advanced/OpenWebVault.h"

namespace vestagon {

std::optional<std::string> webVaultPage(const platform::URL& serviceURL) {
    // The scheme comes back lower-cased.
    const std::string scheme = serviceURL.scheme();
    if (scheme != "http" && scheme != "https") return std::nullopt;
    return serviceURL.appendingPathComponent("vault").absoluteString();
}

bool openWebVault(const std::function<void(const std::string&)>& open, const platform::URL& serviceURL) {
    auto page = webVaultPage(serviceURL);
    if (!page || !open) return false;
    open(*page);
    return true;
}

}  // namespace vestagon
