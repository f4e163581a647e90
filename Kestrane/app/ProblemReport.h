#pragma once
// The problem report: a new e-mail to the maker's support, opened in the desktop's mail program through a
// "mailto:" link, with a fixed subject and a body of facts about the program and the computer. Nothing is
// sent by the program itself. The last crash summary goes into the body only when the owner chooses it.
// Main actor; nothing here logs.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/Defaults.h"
#include "platform/system/InstalledCopy.h"

namespace vestagon {

struct ProblemReport {
    /// How the report window opens: to review the message before it opens, or to copy it by hand.
    enum class Mode { review, copy };

    static constexpr const char* subject = "Vestagon for Linux: a problem";

    struct AboutComputer {
        std::string version;
        /// The build distributed from the maker's website ("direct").
        bool website = false;
        /// Where this copy runs from: only a package can be the website's download.
        platform::ProgramPlace place = platform::ProgramPlace::package;
        /// The system, its version and the kernel (systemText).
        std::string system;
        std::string model;
        bool isOn = false;

        bool operator==(const AboutComputer&) const = default;
    };

    /// What the report reads and opens; each unset one takes the program's own.
    struct Environment {
        std::function<platform::Date()> now = {};
        std::shared_ptr<platform::Defaults> defaults = {};
        std::function<bool()> isOn = {};
        /// Hands the link to the mail program and tells `started` whether it started.
        std::function<void(const std::string& url, std::function<void(bool started)> started)> openURL = {};
    };
    /// Told whether the mail program took the message; on the main actor, perhaps before the call returns.
    using Opened = std::function<void(bool opened)>;
    /// Told what begin() decided: none, the message was opened and nothing is to be shown; else the mode the
    /// report window opens in.
    using Decided = std::function<void(std::optional<Mode> mode)>;

    static void begin(const Environment& environment, Decided decided);
    static void begin(Decided decided);
    /// Opens the message and tells `opened` whether the mail program took it.
    static void openMail(bool includeCrash, const Environment& environment, Opened opened);
    static void openMail(bool includeCrash, Opened opened);
    /// "mailto:<support>?subject=…&body=…", every line end CR LF, everything but unreserved characters escaped.
    static std::string mailURL(const std::string& subject, const std::string& body);
    static std::string body(const AboutComputer& about, const std::optional<std::string>& crash);
    /// The "Build:" line's words: "Website" for the website's package, else what this copy is.
    static std::string buildWords(const AboutComputer& about);
    /// The support address: the Info file's "VestagonSupportAddress".
    static std::string supportAddress();

    /// Puts `text` on the desktop's clipboard.
    static void copyToClipboard(const std::string& text);

    /// The facts now; `isOn` is the guard's state.
    static AboutComputer currentAbout(bool isOn);
    /// "<NAME> <VERSION_ID> (Linux <kernel release>)" from os-release text and the release; any may be missing.
    static std::string systemText(const std::string& osRelease, const std::string& kernelRelease);
    /// "<vendor> <product>" from the firmware's DMI fields, leaving out blanks and placeholder words; "Unknown"
    /// when nothing is left.
    static std::string modelText(const std::string& vendor, const std::string& product);
};

}  // namespace vestagon
