#include "platform/system/DesktopBrowser.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>

#include "platform/foundation/Logger.h"
#include "platform/system/HandlerLookup.h"

namespace platform {

namespace {

const Logger& log() {
    static const Logger logger("browser");
    return logger;
}

/// Every child's standard streams on /dev/null; the child is reaped by GLib.
constexpr auto quiet = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDIN_FROM_DEV_NULL |
                                                G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);

/// `word` with each "%s" made `address` and each "%%" a "%"; `placed` is set when an address went in.
std::string filledIn(std::string_view word, const std::string& address, bool& placed) {
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] == '%' && i + 1 < word.size() && (word[i + 1] == 's' || word[i + 1] == '%')) {
            placed = placed || word[i + 1] == 's';
            out += word[i + 1] == 's' ? address : std::string("%");
            ++i;
        } else {
            out += word[i];
        }
    }
    return out;
}

/// Frees a GError and says whether there was one.
bool failed(GError* error) {
    if (!error) return false;
    g_error_free(error);
    return true;
}

bool started(const std::vector<std::string>& command) {
    std::vector<gchar*> argv;
    argv.reserve(command.size() + 1);
    for (const auto& word : command) argv.push_back(const_cast<gchar*>(word.c_str()));
    argv.push_back(nullptr);
    GError* error = nullptr;
    const gboolean spawned = g_spawn_async(nullptr, argv.data(), nullptr, quiet, nullptr, nullptr, nullptr, &error);
    return !failed(error) && spawned == TRUE;
}

}  // namespace

std::vector<std::vector<std::string>> DesktopBrowser::commands(std::string_view browserVariable,
                                                               const std::string& address) {
    std::vector<std::vector<std::string>> out;
    while (!browserVariable.empty()) {
        const std::string command(browserVariable.substr(0, browserVariable.find(':')));
        browserVariable.remove_prefix(std::min(browserVariable.size(), command.size() + 1));
        gchar** words = nullptr;
        if (!g_shell_parse_argv(command.c_str(), nullptr, &words, nullptr)) continue;
        std::vector<std::string> argv;
        bool placed = false;
        for (gchar** w = words; *w; ++w) argv.push_back(filledIn(*w, address, placed));
        g_strfreev(words);
        if (!placed) argv.push_back(address);
        out.push_back(std::move(argv));
    }
    return out;
}

void DesktopBrowser::open(const std::string& address, Started opened) {
    const char* variable = std::getenv("BROWSER");
    for (const auto& command : commands(variable ? variable : "", address))
        if (started(command)) {
            if (opened) opened(true);
            return;
        }
    HandlerLookup::open(address, [opened = std::move(opened)](bool handled) {
        if (!handled) log().error("browser: none could be started");
        if (opened) opened(handled);
    });
}

}  // namespace platform
