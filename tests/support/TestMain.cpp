// The main() of every test program. The user's folders point at a private temporary folder for the
// whole run, so that no test reads or writes the real configuration, data or keyring of this machine.
#include <gtest/gtest.h>

#include "tests/support/TestProgram.h"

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

int main(int argc, char** argv) { return testsupport::runTestProgram(argc, argv); }
