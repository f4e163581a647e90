#pragma once
// The update texts: the tray's update item, the settings' update row, the reminder notice and the running
// version as people read it ("1.5 (212)"). Pure functions, no instances.
#include <optional>
#include <string>

#include "platform/system/InstalledCopy.h"

namespace vestagon {

struct UpdateWording {
    struct Row {
        std::string title;
        std::string detail;
        bool canInstall = false;

        bool operator==(const Row&) const = default;
    };

    struct Reminder {
        std::string title;
        std::string body;

        bool operator==(const Reminder&) const = default;
    };

    /// The tray's update item for what is available and whether it installs at the next lock.
    static std::string menuText(const std::optional<std::string>& available, bool installsAtLock);
    /// The settings' update row; `running` is the running version's text (versionText of the Info values).
    /// With nothing available it says how a copy in `place` is updated, as the update check answers; none: the
    /// update feed updates it, and the row reads "Up to date".
    static Row row(const std::optional<std::string>& available, bool installsAtLock, const std::string& running,
                   std::optional<platform::ProgramPlace> place = std::nullopt);
    /// The row for the running program, running from `place`.
    static Row row(const std::optional<std::string>& available, bool installsAtLock,
                   std::optional<platform::ProgramPlace> place);
    /// "1.5 (212)", "1.5" when both agree, the one that is there when the other is empty.
    static std::string versionText(const std::optional<std::string>& display,
                                   const std::optional<std::string>& version);
    /// The running program's version text, from its Info file.
    static std::string runningVersion();
    /// A version that is not blank and is not the one last announced.
    static bool shouldRemind(const std::string& version, const std::optional<std::string>& last);
    static Reminder reminder(const std::string& version);
};

/// Spaces, tabs and line ends trimmed from both ends.
std::string trimmedWhiteSpace(const std::string& text);

}  // namespace vestagon
