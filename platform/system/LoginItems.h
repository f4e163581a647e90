#pragma once
// The program as a login item: started by the desktop when the user logs in (the live one is the autostart
// entry of XdgAutostart.h, which only the wiring and the services that register the item include).
//
//     if (items.status() != platform::LoginItemStatus::enabled) ok = items.registerItem();
//
// Writing or removing the item may fail (the answer is false). Main actor.

namespace platform {

enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

class LoginItems {
public:
    virtual ~LoginItems() = default;
    virtual LoginItemStatus status() = 0;
    /// True when the item is registered afterwards.
    virtual bool registerItem() = 0;
    /// True when the item is gone afterwards.
    virtual bool unregisterItem() = 0;
};

/// The argument a login-item start carries.
inline constexpr char loginItemArgument[] = "--login-item";

}  // namespace platform
