#pragma once
// The live login item: the XDG autostart entry $XDG_CONFIG_HOME/autostart/com.quorix.vestagon.desktop, whose
// Exec is the program's path followed by "--login-item" (so the program knows how it was started).
//
//     auto items = platform::makeLoginItems();
//     if (items->status() != platform::LoginItemStatus::enabled) ok = items->registerItem();
//
// The entry never waits for an approval: the status is enabled (the entry is there, runs this program and
// is not hidden) or notRegistered. Main actor.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Installable.h"
#include "platform/system/LoginItems.h"

namespace platform {

/// The autostart entry for `program` in `autostartFolder`.
class XdgAutostart final : public LoginItems {
public:
    XdgAutostart(std::filesystem::path program, const std::filesystem::path& autostartFolder);
    /// The running program in $XDG_CONFIG_HOME/autostart.
    XdgAutostart();

    LoginItemStatus status() override;
    bool registerItem() override;
    bool unregisterItem() override;

    const std::filesystem::path& entryPath() const { return entry_; }
    /// The entry's whole text.
    std::string entryText() const;

private:
    std::filesystem::path program_;
    std::filesystem::path entry_;
};

using LoginItemsMaker = std::function<std::unique_ptr<LoginItems>()>;
/// A maker a test installed, else the live autostart entry.
std::unique_ptr<LoginItems> makeLoginItems();

/// Installs `maker` for the life of the object (tests).
using ScopedLoginItems = Installable<LoginItemsMaker>::Scoped;

}  // namespace platform
