// vestagon-handler-lookup: asks GIO for the desktop's handlers of links on behalf of the guard and the widget
// host (HandlerLookup.h), so that the files GIO reads for them can stall or swell this process only.
//
//     vestagon-handler-lookup make-default <entry> <scheme>...   the entry becomes each scheme's default handler
//     vestagon-handler-lookup has-handler <scheme>                whether a handler of the scheme is set up
//     vestagon-handler-lookup open                                starts the handler of the address on its input,
//                                                                 or names one the desktop starts over the bus
//
// It bounds itself before anything else: its address space, no core file, and a time limit after which the
// kernel ends it. Then every file GIO reads for these requests must be missing, or a regular file within its
// bound, or it refuses: mimeapps.list and the desktops' own lists in the configuration folders and in each
// applications folder, defaults.list, mimeinfo.cache, the MIME database, and every desktop entry there. The
// exit status is the answer: 0 yes, 1 no, 2 refused, 3 on the bus (its application id on the standard
// output: the caller asks it, as a call from this process would be dropped when it ends), 4 a request it
// does not know.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/HandlerLookup.h"

namespace {

namespace fs = std::filesystem;

enum Status { yes = 0, no = 1, refused = 2, onTheBus = 3, unknown = 4 };

// A list of a few lines, and a desktop entry, against the caches GIO and shared-mime-info build.
constexpr std::uintmax_t listBound = std::uintmax_t{1} << 20;
constexpr std::uintmax_t cacheBound = std::uintmax_t{16} << 20;
// Deeper folders of desktop entries than any desktop makes are not followed.
constexpr int deepestEntryFolder = 8;

template <class T>
using GObjectPointer = std::unique_ptr<T, decltype(&g_object_unref)>;

void boundItself(unsigned seconds) {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // A sanitizer reserves terabytes of address space at its start; the build leaves it out of this program
    // (a build with it in the compiler's flags has the time limit only).
    const rlimit space{platform::handlerLookupAddressSpace, platform::handlerLookupAddressSpace};
    ::setrlimit(RLIMIT_AS, &space);
#endif
    // It starts with the signals its caller blocks (the guard leaves the termination signals to one thread)
    // and ignores: the time limit and the ends its caller may ask for must reach it.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal : {SIGALRM, SIGTERM, SIGINT, SIGHUP, SIGPIPE}) std::signal(signal, SIG_DFL);
    ::alarm(seconds);
}

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

fs::path homeFolder() {
    if (auto home = variable("HOME"); !home.empty()) return home;
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "/";
}

std::vector<fs::path> split(const std::string& list) {
    std::vector<fs::path> out;
    std::size_t start = 0;
    while (start <= list.size()) {
        const auto end = std::min(list.find(':', start), list.size());
        if (end > start) out.emplace_back(list.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

/// The user's folder, then the system's, as GLib finds them.
std::vector<fs::path> folders(const char* userVariable, const fs::path& userDefault, const char* systemVariable,
                              const char* systemDefault) {
    auto user = variable(userVariable);
    std::vector<fs::path> out{user.empty() ? userDefault : fs::path(user)};
    auto system = variable(systemVariable);
    for (auto& folder : split(system.empty() ? systemDefault : system)) out.push_back(std::move(folder));
    return out;
}

/// "mimeapps.list" and "<desktop>-mimeapps.list" for each desktop of $XDG_CURRENT_DESKTOP.
std::vector<std::string> listNames() {
    std::vector<std::string> names{"mimeapps.list"};
    for (const auto& desktop : split(variable("XDG_CURRENT_DESKTOP"))) {
        std::string name = desktop.string();
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        names.push_back(name + "-mimeapps.list");
    }
    return names;
}

/// True when GIO may read `path`: missing or unreadable (it reads nothing then), or a regular file of at most
/// `bound` bytes. A FIFO or a device would stall it; a sparse file of gibibytes would swell it.
bool safeToRead(const fs::path& path, std::uintmax_t bound) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == ELOOP || errno == ENAMETOOLONG;
    return S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) <= bound;
}

/// Every desktop entry below `folder`: GIO lists them all and loads those a list or a cache names.
bool entriesSafeToRead(const fs::path& folder) {
    std::error_code error;
    const auto options = fs::directory_options::follow_directory_symlink |
                         fs::directory_options::skip_permission_denied;
    for (fs::recursive_directory_iterator it(folder, options, error), end; !error && it != end; it.increment(error)) {
        if (it.depth() >= deepestEntryFolder) it.disable_recursion_pending();
        const auto& path = it->path();
        if (path.extension() != ".desktop") continue;
        std::error_code kind;
        if (it->is_directory(kind)) continue;
        if (!safeToRead(path, listBound)) return false;
    }
    return true;
}

/// Whether every file GIO reads to find a handler is safe to read (see above).
bool desktopFilesSafeToRead() {
    const auto home = homeFolder();
    const auto names = listNames();
    for (const auto& folder : folders("XDG_CONFIG_HOME", home / ".config", "XDG_CONFIG_DIRS", "/etc/xdg"))
        for (const auto& name : names)
            if (!safeToRead(folder / name, listBound)) return false;
    for (const auto& folder :
         folders("XDG_DATA_HOME", home / ".local/share", "XDG_DATA_DIRS", "/usr/local/share/:/usr/share/")) {
        const auto applications = folder / "applications";
        for (const auto& name : names)
            if (!safeToRead(applications / name, listBound)) return false;
        if (!safeToRead(applications / "defaults.list", listBound) ||
            !safeToRead(applications / "mimeinfo.cache", cacheBound) || !entriesSafeToRead(applications))
            return false;
        for (const char* name : {"mime.cache", "globs2", "globs", "magic", "aliases", "subclasses", "icons",
                                 "generic-icons", "XMLnamespaces"})
            if (!safeToRead(folder / "mime" / name, cacheBound)) return false;
    }
    return true;
}

std::string appID(GAppInfo* app) {
    const char* id = app ? g_app_info_get_id(app) : nullptr;
    return id ? id : "";
}

Status makeDefault(const fs::path& entry, const std::vector<std::string>& schemes) {
    if (!safeToRead(entry, listBound)) return refused;
    bool all = true;
    for (const auto& scheme : schemes) {
        const std::string type = "x-scheme-handler/" + scheme;
        GObjectPointer<GAppInfo> current(g_app_info_get_default_for_type(type.c_str(), FALSE), g_object_unref);
        if (appID(current.get()) == entry.filename().string()) continue;
        GObjectPointer<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(entry.c_str()), g_object_unref);
        if (!info) return no;
        GError* error = nullptr;
        all = g_app_info_set_as_default_for_type(G_APP_INFO(info.get()), type.c_str(), &error) && all;
        g_clear_error(&error);
    }
    return all ? yes : no;
}

Status hasHandler(const std::string& scheme) {
    GObjectPointer<GAppInfo> app(g_app_info_get_default_for_uri_scheme(scheme.c_str()), g_object_unref);
    return app ? yes : no;
}

/// The whole of the standard input, at most `bound` bytes; none when it holds more or does not read.
std::optional<std::string> input(std::size_t bound) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > bound) return std::nullopt;
    }
}

Status openAddress(const std::string& address) {
    const auto colon = address.find(':');
    if (colon == std::string::npos || colon == 0) return no;
    const std::string scheme = address.substr(0, colon);
    GObjectPointer<GAppInfo> app(g_app_info_get_default_for_uri_scheme(scheme.c_str()), g_object_unref);
    if (!app || !G_IS_DESKTOP_APP_INFO(app.get())) return no;
    auto* desktop = G_DESKTOP_APP_INFO(app.get());
    std::string id = appID(app.get());
    if (id.size() > 8 && id.compare(id.size() - 8, 8, ".desktop") == 0) id.resize(id.size() - 8);
    if (g_desktop_app_info_get_boolean(desktop, "DBusActivatable") && g_dbus_is_name(id.c_str()) &&
        !g_dbus_is_unique_name(id.c_str())) {
        std::fputs((id + "\n").c_str(), stdout);
        return std::fflush(stdout) == 0 ? onTheBus : no;
    }
    // The handler's standard streams on /dev/null: a launcher that fails says so at length. GLib reaps it.
    constexpr auto quiet = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDIN_FROM_DEV_NULL |
                                                    G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
    GList uris{const_cast<char*>(address.c_str()), nullptr, nullptr};
    GError* error = nullptr;
    const gboolean launched = g_desktop_app_info_launch_uris_as_manager(desktop, &uris, nullptr, quiet, nullptr,
                                                                        nullptr, nullptr, nullptr, &error);
    const bool failed = error != nullptr;
    g_clear_error(&error);
    return launched && !failed ? yes : no;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    const std::string request = words.empty() ? "" : words.front();
    boundItself(request == "make-default" ? platform::handlerSettingSeconds : platform::handlerAskingSeconds);
    std::string address;
    if (request == "open") {
        auto given = input(platform::largestHandledAddress);
        if (!given) return unknown;
        address = std::move(*given);
    }
    if (!desktopFilesSafeToRead()) return refused;
    if (request == "make-default" && words.size() >= 3)
        return makeDefault(words[1], std::vector<std::string>(words.begin() + 2, words.end()));
    if (request == "has-handler" && words.size() == 2) return hasHandler(words[1]);
    if (request == "open" && words.size() == 1) return openAddress(address);
    return unknown;
}
