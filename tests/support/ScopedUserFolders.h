#pragma once
// Points the user's folders (XDG config, data and runtime folders) at a private temporary folder for the
// life of the object, with fresh user defaults: the standard store and the suites are opened anew there.
// Header-only, so that only test programs that link platform_foundation need it.
#include <filesystem>

#include "platform/foundation/Defaults.h"
#include "tests/support/TempDir.h"

namespace testsupport {

class ScopedUserFolders {
public:
    ScopedUserFolders() { platform::Defaults::resetForTesting(); }
    ~ScopedUserFolders() { platform::Defaults::resetForTesting(); }
    ScopedUserFolders(const ScopedUserFolders&) = delete;
    ScopedUserFolders& operator=(const ScopedUserFolders&) = delete;

    const std::filesystem::path& root() const { return dir_.path(); }
    /// $XDG_CONFIG_HOME/Vestagon: where the defaults files are.
    std::filesystem::path configFolder() const { return dir_ / "config" / "Vestagon"; }
    /// $XDG_DATA_HOME/Vestagon: the Application Support folder (not made until something makes it).
    std::filesystem::path applicationSupportFolder() const { return dir_ / "data" / "Vestagon"; }

private:
    TempDir dir_;
    ScopedEnv config_{"XDG_CONFIG_HOME", (dir_ / "config").string()};
    ScopedEnv data_{"XDG_DATA_HOME", (dir_ / "data").string()};
    ScopedEnv runtime_{"XDG_RUNTIME_DIR", (dir_ / "runtime").string()};
};

}  // namespace testsupport
