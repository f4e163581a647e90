#include "platform/system/XdgAutostart.h"

#include "platform/foundation/Files.h"
#include "platform/system/DesktopFiles.h"

namespace platform {

namespace {

std::string fileName() { return std::string(DesktopFiles::applicationID) + ".desktop"; }

}  // namespace

XdgAutostart::XdgAutostart(std::filesystem::path program, const std::filesystem::path& autostartFolder)
    : program_(std::move(program)), entry_(autostartFolder / fileName()) {}

XdgAutostart::XdgAutostart()
    : XdgAutostart(DesktopFiles::runningProgram().value_or(std::filesystem::path()),
                   DesktopFiles::configHome() / "autostart") {}

std::string XdgAutostart::entryText() const {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Vestagon\n"
           "Exec=" +
           DesktopFiles::escapeValue(DesktopFiles::execLine({program_.string(), loginItemArgument})) +
           "\n"
           "Terminal=false\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=true\n";
}

LoginItemStatus XdgAutostart::status() {
    if (program_.empty()) return LoginItemStatus::notFound;
    auto read = readFile(entry_, maxTextFileBytes);
    if (!read.ok()) return LoginItemStatus::notRegistered;
    // Only our own entry for this program counts; one the user hid or edited is not ours to claim.
    return std::string(read.data->begin(), read.data->end()) == entryText() ? LoginItemStatus::enabled
                                                                            : LoginItemStatus::notRegistered;
}

bool XdgAutostart::registerItem() {
    if (program_.empty()) return false;
    return DesktopFiles::writeIfChanged(entry_, entryText());
}

bool XdgAutostart::unregisterItem() {
    std::error_code error;
    std::filesystem::remove(entry_, error);
    return !error;
}

std::unique_ptr<LoginItems> makeLoginItems() {
    if (const LoginItemsMaker* maker = Installable<LoginItemsMaker>::installed()) return (*maker)();
    return std::make_unique<XdgAutostart>();
}

}  // namespace platform
