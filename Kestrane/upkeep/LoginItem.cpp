#include "Kestrane/upkeep/LoginItem.h"

#include <cstdlib>

#include "platform/system/DesktopFiles.h"
#include "platform/system/InstalledCopy.h"
#include "platform/system/XdgAutostart.h"

namespace vestagon {

namespace {

std::filesystem::path homeFolder() {
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

}  // namespace

bool isInApplicationsFolder(const std::filesystem::path& program, const std::filesystem::path& home) {
    return platform::programPlace(program, home) != platform::ProgramPlace::elsewhere;
}

bool setLoginItem(bool on, platform::LoginItems& items, const std::filesystem::path& program,
                  const std::filesystem::path& home) {
    if (on) {
        if (!isInApplicationsFolder(program, home)) return false;
        if (items.status() == platform::LoginItemStatus::enabled) return true;
        return items.registerItem();
    }
    if (items.status() != platform::LoginItemStatus::enabled) return true;
    return items.unregisterItem();
}

bool setLoginItem(bool on) {
    auto items = platform::makeLoginItems();
    auto program = platform::DesktopFiles::runningProgram().value_or(std::filesystem::path());
    return setLoginItem(on, *items, program, homeFolder());
}

bool loginItemEnabled() { return platform::makeLoginItems()->status() == platform::LoginItemStatus::enabled; }

StartAtLoginOnArm::StartAtLoginOnArm(Context context) : context_(std::move(context)) {}

void StartAtLoginOnArm::attach(const platform::Publisher<bool>& armed) {
    following_ = armed.removeDuplicates().dropFirst().filter([](bool on) { return on; }).sink([this](bool) {
        turnedOn();
    });
}

void StartAtLoginOnArm::turnedOn() {
    if (!context_.registerItem || !context_.registerItem()) return;
    if (context_.defaults) (void)context_.defaults->setBool(startAtLoginKey, true);
    bool enabled = context_.itemEnabled && context_.itemEnabled();
    bool watchOn = context_.watchIsOn && context_.watchIsOn();
    if (enabled && watchOn && context_.watchDefaults) (void)context_.watchDefaults->setBool(loginItemWhileOnKey, true);
}

}  // namespace vestagon
