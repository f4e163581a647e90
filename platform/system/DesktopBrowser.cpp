#include "platform/system/DesktopBrowser.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/foundation/Logger.h"

namespace platform {

namespace {

const Logger& log() {
    static const Logger logger("browser");
    return logger;
}

/// Every child's standard streams on /dev/null; the child is reaped by GLib.
constexpr auto quiet = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDIN_FROM_DEV_NULL |
                                                G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);

/// Frees a GError and says whether there was one.
bool failed(GError* error) {
    if (!error) return false;
    g_error_free(error);
    return true;
}

bool openWithHandler(const std::string& address) {
    std::string scheme = address.substr(0, address.find(':'));
    std::unique_ptr<GAppInfo, decltype(&g_object_unref)> app(g_app_info_get_default_for_uri_scheme(scheme.c_str()),
                                                             g_object_unref);
    if (!app || !G_IS_DESKTOP_APP_INFO(app.get())) return false;
    GList uris{const_cast<char*>(address.c_str()), nullptr, nullptr};
    GError* error = nullptr;
    const gboolean launched = g_desktop_app_info_launch_uris_as_manager(
        G_DESKTOP_APP_INFO(app.get()), &uris, nullptr, quiet, nullptr, nullptr, nullptr, nullptr, &error);
    return !failed(error) && launched == TRUE;
}

/// $BROWSER: commands separated by ':', each given the address as its last argument; the first that starts.
bool openWithBrowserVariable(const std::string& address) {
    const char* variable = std::getenv("BROWSER");
    std::string_view commands = variable ? variable : "";
    while (!commands.empty()) {
        std::string command(commands.substr(0, commands.find(':')));
        commands.remove_prefix(std::min(commands.size(), command.size() + 1));
        gchar** words = nullptr;
        if (!g_shell_parse_argv(command.c_str(), nullptr, &words, nullptr)) continue;
        std::vector<gchar*> argv;
        for (gchar** w = words; *w; ++w) argv.push_back(*w);
        argv.push_back(const_cast<gchar*>(address.c_str()));
        argv.push_back(nullptr);
        GError* error = nullptr;
        const gboolean started = g_spawn_async(nullptr, argv.data(), nullptr, quiet, nullptr, nullptr, nullptr, &error);
        g_strfreev(words);
        if (!failed(error) && started == TRUE) return true;
    }
    return false;
}

}  // namespace

bool DesktopBrowser::open(const std::string& address) {
    if (openWithBrowserVariable(address) || openWithHandler(address)) return true;
    log().error("browser: none could be started");
    return false;
}

}  // namespace platform
