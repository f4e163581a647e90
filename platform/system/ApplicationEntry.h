#pragma once
// Makes the program known to the desktop at each start: its desktop entry (the links of its scheme and of
// the sign-in provider's callback scheme, started over D-Bus so that no command line sees a link), the
// session bus's service file that starts it for such a link, and the program as the default handler of its
// scheme (the user's other handler choices are kept). Each file is written only when its text changed. The
// default handler is set through GIO in the handler lookup's process (HandlerLookup.h), which the caller does
// not wait for: a planted mimeapps.list or desktop entry neither stalls nor swells the program. Main actor.
//
//     platform::ApplicationEntry entry{.program = *platform::DesktopFiles::runningProgram(),
//                                      .schemes = {"vestagon"}};
//     entry.install();
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct ApplicationEntry {
    std::filesystem::path program = {};
    /// The URL schemes the program opens ("vestagon", a callback scheme).
    std::vector<std::string> schemes = {};
    /// Where the files go: $XDG_DATA_HOME by default.
    std::filesystem::path dataHome = {};

    /// The argument a start by the bus carries.
    static constexpr char serviceArgument[] = "--gapplication-service";

    std::filesystem::path desktopEntryPath() const;
    std::filesystem::path serviceFilePath() const;
    std::string desktopEntryText() const;
    std::string serviceFileText() const;

    /// Writes both files when changed; false when one was not written (logged). Then starts making the program
    /// the default handler of each scheme that has another one, and returns: `handled`, when given, learns on
    /// the main actor whether that holds (a failure is logged either way).
    bool install(std::function<void(bool)> handled = nullptr) const;
};

/// One argument of a D-Bus service file's Exec line (shell-style quotes where needed).
std::string serviceExecArgument(const std::string& argument);

}  // namespace platform
