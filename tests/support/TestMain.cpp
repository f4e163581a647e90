// The main() of every test program. The user's folders point at a private temporary folder for the
// whole run, so that no test reads or writes the real configuration, data or keyring of this machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/TempDir.h"

// Leaks inside system libraries that the tests cannot free (caches they hold until exit). LeakSanitizer
// asks for this list itself, so every way of running a test program uses it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n"
           "leak:libdbus-1\n"
           "leak:libglib-2.0\n"
           "leak:libgobject-2.0\n"
           "leak:libgio-2.0\n"
           "leak:libsecret-1\n"
           "leak:libQt6Core\n"
           "leak:libQt6Gui\n"
           "leak:libQt6Widgets\n"
           "leak:libQt6DBus\n";
}

int main(int argc, char** argv) {
    // The brand typeface stays where install-fonts put it, whatever the tests do with the cache folder.
    if (!std::getenv("VESTAGON_CACHE")) {
        const char* cache = std::getenv("XDG_CACHE_HOME");
        const char* home = std::getenv("HOME");
        std::string folder = cache ? std::string(cache) + "/vestagon"
                                   : std::string(home ? home : "/root") + "/.cache/vestagon";
        setenv("VESTAGON_CACHE", folder.c_str(), 1);
    }
    testsupport::TempDir userFolders;
    setenv("XDG_CONFIG_HOME", (userFolders / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (userFolders / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (userFolders / "runtime").c_str(), 1);
    // Tests never open windows on a real screen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
