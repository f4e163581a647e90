#pragma once
// The program's information dictionary: the Info file that the build writes beside the program
// ("Vestagon.info.json"), read once. Keys as the platform named them: "CFBundleIdentifier",
// "CFBundleShortVersionString", "CFBundleVersion", "AlertsBaseURL", "GoogleClientID", "VestagonDistribution".
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"

namespace platform {

class Bundle {
public:
    static constexpr std::string_view infoFileName = "Vestagon.info.json";
    /// Names a different Info file, read in place of the one beside the program (tests, tools).
    static constexpr const char* infoFileVariable = "VESTAGON_INFO_FILE";

    /// The program's bundle. The Info file is looked for at $VESTAGON_INFO_FILE, then beside the program,
    /// then in the build tree. Without one (or with one that is no JSON object) the dictionary is empty and
    /// the problem is logged.
    static const Bundle& main();

    /// Replaces the main bundle's dictionary until resetMainForTesting().
    static void setMainInfoForTesting(Json info);
    /// The next main() reads the Info file again.
    static void resetMainForTesting();

    explicit Bundle(Json info, std::filesystem::path infoFile = {}, std::filesystem::path bundlePath = {});

    const Json& infoDictionary() const { return info_; }
    /// The value under `key` when it is a text; none when missing or of another type.
    std::optional<std::string> string(std::string_view key) const;

    std::optional<std::string> identifier() const { return string("CFBundleIdentifier"); }
    std::optional<std::string> shortVersion() const { return string("CFBundleShortVersionString"); }
    std::optional<std::string> buildNumber() const { return string("CFBundleVersion"); }

    /// The Info file that was read; empty when none was.
    const std::filesystem::path& infoFile() const { return infoFile_; }
    /// The folder the program runs from.
    const std::filesystem::path& bundlePath() const { return bundlePath_; }

private:
    static std::shared_ptr<Bundle> load();

    Json info_;
    std::filesystem::path infoFile_;
    std::filesystem::path bundlePath_;
};

}  // namespace platform
