#include "platform/system/ApplicationEntry.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <cctype>
#include <memory>

#include "platform/foundation/Logger.h"
#include "platform/system/DesktopFiles.h"

namespace platform {

namespace {

Logger& log() {
    static Logger logger("desktop");
    return logger;
}

std::string desktopFileName() { return std::string(DesktopFiles::applicationID) + ".desktop"; }

// Makes the entry the default handler of `scheme` unless it already is. GIO keeps the other lines of
// mimeapps.list as they were.
bool makeDefault(const std::filesystem::path& entry, const std::string& scheme) {
    std::string type = "x-scheme-handler/" + scheme;
    std::unique_ptr<GAppInfo, decltype(&g_object_unref)> current(g_app_info_get_default_for_type(type.c_str(), FALSE),
                                                                 g_object_unref);
    if (current && g_app_info_get_id(current.get()) && desktopFileName() == g_app_info_get_id(current.get()))
        return true;
    std::unique_ptr<GDesktopAppInfo, decltype(&g_object_unref)> info(
        g_desktop_app_info_new_from_filename(entry.c_str()), g_object_unref);
    if (!info) {
        log().error("desktop: the entry does not read back");
        return false;
    }
    GError* error = nullptr;
    bool ok = g_app_info_set_as_default_for_type(G_APP_INFO(info.get()), type.c_str(), &error);
    if (!ok) {
        log().error("desktop: not the default handler of {}: {}", Public(scheme), Public(error ? error->message : "?"));
        if (error) g_error_free(error);
    }
    return ok;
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

bool ApplicationEntry::install() const {
    bool ok = DesktopFiles::writeIfChanged(desktopEntryPath(), desktopEntryText());
    ok = DesktopFiles::writeIfChanged(serviceFilePath(), serviceFileText()) && ok;
    if (!ok) return false;
    for (const auto& scheme : schemes) ok = makeDefault(desktopEntryPath(), scheme) && ok;
    return ok;
}

}  // namespace platform
