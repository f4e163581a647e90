#pragma once
// The program as a login item: where it may register from, registering and unregistering it, and
// StartAtLoginOnArm, which registers it each time the guard goes from off to on during a run.
//
// A program that runs from a build tree or a download folder never starts at login: only one installed
// under /usr/, /opt/ or ~/.local/ registers. Registration failures are silent: the answer is false and
// nothing is written. Main actor.
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/foundation/Defaults.h"
#include "platform/runtime/Published.h"
#include "platform/system/LoginItems.h"

namespace vestagon {

/// True when the standardized `program` path begins with "/usr/", "/opt/" or `home` followed by "/.local/".
bool isInApplicationsFolder(const std::filesystem::path& program, const std::filesystem::path& home);

/// Registers (on) or unregisters the login item; true when the wanted state holds afterwards. `program` is
/// where the program runs from (registering from outside the installed folders answers false at once).
bool setLoginItem(bool on, platform::LoginItems& items, const std::filesystem::path& program,
                  const std::filesystem::path& home);
/// The same for the running program, its home folder and the live login items.
bool setLoginItem(bool on);
/// The live login item is enabled now.
bool loginItemEnabled();

/// Registers the login item each time the guard goes from off to on during a run (the state at launch does
/// not count), then sets "startAtLogin"; with the item enabled and the check-in watch on, it also sets
/// "watch.loginItemWhileOn" in the watch's defaults.
class StartAtLoginOnArm {
public:
    struct Context {
        std::shared_ptr<platform::Defaults> defaults = {};
        /// The check-in watch's own defaults (the standard ones for the shared watch).
        std::shared_ptr<platform::Defaults> watchDefaults = {};
        /// The check-in watch is on now; none: it is not.
        std::function<bool()> watchIsOn = {};
        /// Registers the login item (setLoginItem with on = true).
        std::function<bool()> registerItem = {};
        /// The login item is enabled now.
        std::function<bool()> itemEnabled = {};
    };

    explicit StartAtLoginOnArm(Context context);
    /// Starts following `armed`; the value it has now is dropped.
    void attach(const platform::Publisher<bool>& armed);

    static constexpr std::string_view startAtLoginKey = "startAtLogin";
    static constexpr std::string_view loginItemWhileOnKey = "watch.loginItemWhileOn";

private:
    void turnedOn();

    Context context_;
    platform::AnyCancellable following_;
};

}  // namespace vestagon
