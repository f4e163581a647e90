#pragma once
// What every test program does before its tests: the user's folders point into `userFolders`, which lives
// for the whole run, so that no test reads or writes this machine's configuration, data or keyring; the
// brand typeface is found where install-fonts put it; and windows are never shown on a real screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/TempDir.h"

namespace testsupport {

inline int runTestProgram(int argc, char** argv) {
    if (!std::getenv("VESTAGON_CACHE")) {
        const char* cache = std::getenv("XDG_CACHE_HOME");
        const char* home = std::getenv("HOME");
        std::string folder = cache ? std::string(cache) + "/vestagon"
                                   : std::string(home ? home : "/root") + "/.cache/vestagon";
        setenv("VESTAGON_CACHE", folder.c_str(), 1);
    }
    TempDir userFolders;
    setenv("XDG_CONFIG_HOME", (userFolders / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (userFolders / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (userFolders / "runtime").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace testsupport
