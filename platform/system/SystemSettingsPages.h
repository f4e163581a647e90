#pragma once
// The desktop's settings pages (camera access, login items, notifications), opened from a button that sends
// the owner there.
//
//     auto pages = platform::makeSystemSettingsPages();
//     if (auto address = platform::settingsPageAddress(platform::SettingsPage::camera))
//         pages->open(*address);
//
// "Not available" is the answer false from open(): nothing was opened. The live pages on Linux open nothing
// (the desktops share no addresses for such pages), so the buttons do nothing there. Main actor.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Installable.h"

namespace platform {

enum class SettingsPage { loginItems, camera, notifications };

/// The fixed address of `page`, made from its text; absent when the text does not parse as an address
/// (a scheme followed by ':' and a rest).
std::optional<std::string> settingsPageAddress(SettingsPage page);

class SystemSettingsPages {
public:
    virtual ~SystemSettingsPages() = default;
    /// Opens the page at `address` in its handler. True when it was handed to one.
    virtual bool open(const std::string& address) = 0;
};

/// The Linux pages: nothing is opened, every answer is false.
class NoSystemSettingsPages final : public SystemSettingsPages {
public:
    bool open(const std::string& address) override;
};

using SystemSettingsPagesMaker = std::function<std::unique_ptr<SystemSettingsPages>()>;
/// A maker a test installed, else the live pages.
std::unique_ptr<SystemSettingsPages> makeSystemSettingsPages();

/// Installs `maker` for the life of the object (tests).
using ScopedSystemSettingsPages = Installable<SystemSettingsPagesMaker>::Scoped;

}  // namespace platform
