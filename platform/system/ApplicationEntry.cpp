#include "platform/system/ApplicationEntry.h"

#include <cctype>
#include <memory>

#include "platform/foundation/Logger.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/Task.h"
#include "platform/system/DesktopFiles.h"
#include "platform/system/HandlerLookup.h"

namespace platform {

namespace {

Logger& log() {
    static Logger logger("desktop");
    return logger;
}

std::string desktopFileName() { return std::string(DesktopFiles::applicationID) + ".desktop"; }

// Makes the entry the default handler of each scheme that has another one, in the handler lookup's process
// (GIO keeps the other lines of mimeapps.list as they were). Nothing waits for it but a task on a worker; quitting
// ends it rather than waiting for its time limit.
void makeDefaultOutside(const std::filesystem::path& entry, const std::vector<std::string>& schemes,
                        std::function<void(bool)> handled) {
    std::vector<std::string> request{"make-default", entry.string()};
    request.insert(request.end(), schemes.begin(), schemes.end());
    auto run = HandlerLookup::start(request);
    if (!run) {
        if (handled) handled(false);
        return;
    }
    auto ending = std::make_shared<ObserverToken>(runtime().whenEnding([run] { run->kill(); }));
    spawn([run, ending, handled = std::move(handled)]() -> Async<void> {
        auto wait = [run] { return run->finish(); };
        const HandlerAnswer answer = co_await onWorker(std::move(wait));
        ending->reset();
        if (answer == HandlerAnswer::yes)
            log().info("desktop: the program is the default handler of its links");
        else
            log().error("desktop: the program is not the default handler of its links");
        if (handled) handled(answer == HandlerAnswer::yes);
    });
}

}  // namespace

std::string serviceExecArgument(const std::string& argument) {
    bool plain = !argument.empty();
    for (char c : argument)
        plain = plain && (std::isalnum(static_cast<unsigned char>(c)) ||
                          std::string_view("/._-+=:,@").find(c) != std::string_view::npos);
    if (plain) return argument;
    std::string out = "'";
    for (char c : argument) {
        if (c == '\'')
            out += "'\\''";  // end the quote, an escaped quote, quote again
        else
            out += c;
    }
    out += '\'';
    return out;
}

std::filesystem::path ApplicationEntry::desktopEntryPath() const {
    return (dataHome.empty() ? DesktopFiles::dataHome() : dataHome) / "applications" / desktopFileName();
}

std::filesystem::path ApplicationEntry::serviceFilePath() const {
    return (dataHome.empty() ? DesktopFiles::dataHome() : dataHome) / "dbus-1" / "services" /
           (std::string(DesktopFiles::applicationID) + ".service");
}

std::string ApplicationEntry::desktopEntryText() const {
    std::string mime;
    for (const auto& scheme : schemes) mime += "x-scheme-handler/" + scheme + ";";
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Vestagon\n"
           "Comment=Guards this computer while you are away\n"
           "Exec=" +
           DesktopFiles::escapeValue(DesktopFiles::execLine({program.string()}, "%u")) +
           "\n"
           "Icon=com.quorix.vestagon\n"
           "Terminal=false\n"
           "DBusActivatable=true\n"
           "Categories=Utility;Security;\n"
           "MimeType=" +
           mime + "\n";
}

std::string ApplicationEntry::serviceFileText() const {
    return "[D-BUS Service]\n"
           "Name=" +
           std::string(DesktopFiles::applicationID) + "\nExec=" + serviceExecArgument(program.string()) + " " +
           serviceArgument + "\n";
}

bool ApplicationEntry::install(std::function<void(bool)> handled) const {
    bool ok = DesktopFiles::writeIfChanged(desktopEntryPath(), desktopEntryText());
    ok = DesktopFiles::writeIfChanged(serviceFilePath(), serviceFileText()) && ok;
    if (!ok) return false;
    makeDefaultOutside(desktopEntryPath(), schemes, std::move(handled));
    return true;
}

}  // namespace platform
