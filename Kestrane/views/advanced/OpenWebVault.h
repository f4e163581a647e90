#pragma once
// The web vault's page in the owner's browser: the service's base address with the path component "vault",
// handed to the link opener of the view's environment. Shared by the devices and account panes.
//
// Only http and https pages are opened: a base address of any other scheme (a file, a custom handler)
// opens nothing, whatever the configuration says.
#include <functional>
#include <optional>
#include <string>

#include "platform/net/URL.h"

namespace vestagon {

/// The vault page of `serviceURL`; none unless its scheme is http or https.
std::optional<std::string> webVaultPage(const platform::URL& serviceURL);
/// Hands the vault page to `open`. False, and nothing opened, when there is no page or no opener.
bool openWebVault(const std::function<void(const std::string&)>& open, const platform::URL& serviceURL);

}  // namespace vestagon
