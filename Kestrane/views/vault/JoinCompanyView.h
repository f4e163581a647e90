#pragma once
// The join sheet bound to the vault client and the account: it looks the typed code up, shows the
// organisation, joins under the name typed for this Mac and tells what happens next. Its state lives as
// long as the sheet, so a sheet opened again starts at an empty code step. It stores nothing itself; the
// page learns of a join through the client's keys, which a successful join refreshes.
//
// `busy` is the only guard against a second request: it is read when a lookup or join would start.
// Closing the sheet cancels nothing. Main actor.
#include <memory>

#include "Kestrane/account/Account.h"
#include "Kestrane/vault/WebVault.h"
#include "platform/ui/View.h"

namespace vestagon {

struct JoinCompanyView {
    std::shared_ptr<WebVault> vault;
    std::shared_ptr<Account> account;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
