#include "Kestrane/upkeep/UpdateWording.h"

#include "platform/foundation/Bundle.h"
#include "platform/system/SoftwareUpdater.h"

namespace vestagon {

std::string trimmedWhiteSpace(const std::string& text) {
    constexpr const char* blank = " \t\n\r\v\f";
    auto first = text.find_first_not_of(blank);
    if (first == std::string::npos) return {};
    auto last = text.find_last_not_of(blank);
    return text.substr(first, last - first + 1);
}

namespace {

bool isAvailable(const std::optional<std::string>& available) { return available && !available->empty(); }

}  // namespace

std::string UpdateWording::menuText(const std::optional<std::string>& available, bool installsAtLock) {
    if (!isAvailable(available)) return "Check for updates…";
    return installsAtLock ? "Update ready: installs next time your computer is locked" : "Update available: install…";
}

UpdateWording::Row UpdateWording::row(const std::optional<std::string>& available, bool installsAtLock,
                                      const std::string& running, std::optional<platform::ProgramPlace> place) {
    if (!isAvailable(available))
        return {running.empty() ? std::string("Vestagon") : "Vestagon " + running,
                place ? platform::updatesWords(*place) : "Up to date", false};
    if (installsAtLock) return {"Update ready", "Installs next time your computer is locked", true};
    return {"Update available", "Version " + *available, true};
}

UpdateWording::Row UpdateWording::row(const std::optional<std::string>& available, bool installsAtLock,
                                      std::optional<platform::ProgramPlace> place) {
    return row(available, installsAtLock, runningVersion(), place);
}

std::string UpdateWording::versionText(const std::optional<std::string>& display,
                                       const std::optional<std::string>& version) {
    std::string d = trimmedWhiteSpace(display.value_or(""));
    std::string v = trimmedWhiteSpace(version.value_or(""));
    if (d.empty()) return v;
    if (d == v) return d;
    if (!v.empty()) return d + " (" + v + ")";
    return d;
}

std::string UpdateWording::runningVersion() {
    const auto& bundle = platform::Bundle::main();
    return versionText(bundle.shortVersion(), bundle.buildNumber());
}

bool UpdateWording::shouldRemind(const std::string& version, const std::optional<std::string>& last) {
    std::string trimmed = trimmedWhiteSpace(version);
    if (trimmed.empty()) return false;
    if (!last) return true;
    return trimmed != *last;
}

UpdateWording::Reminder UpdateWording::reminder(const std::string& version) {
    return {"A Vestagon update is ready", "Version " + version + ". Open Vestagon to install it."};
}

}  // namespace vestagon
