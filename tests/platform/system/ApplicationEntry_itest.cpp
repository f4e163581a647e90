// The desktop files the program writes, read back by GIO itself: the autostart entry's Exec runs the program
// whole from a path with a space, "%" and quotes; the application entry becomes the default handler of its
// schemes and leaves the user's other choices alone; a FIFO or a sparse file of gibibytes planted as
// mimeapps.list holds up no install and is left as it is.
#include "platform/system/ApplicationEntry.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "platform/foundation/Files.h"
#include "platform/runtime/VirtualRuntime.h"
#include "platform/system/XdgAutostart.h"
#include "tests/platform/system/GioDesktop.h"
#include "tests/support/TempDir.h"

namespace platform {
namespace {

// GIO reads the user's folders once per process: they are set before its first use and kept.
class ApplicationEntryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home = new testsupport::TempDir();
        setenv("XDG_DATA_HOME", (home->path() / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home->path() / "config").c_str(), 1);
        std::filesystem::create_directories(home->path() / "config");
        std::filesystem::create_directories(home->path() / "data");
    }
    static void TearDownTestSuite() {
        delete home;
        home = nullptr;
    }
    static std::string read(const std::filesystem::path& path) {
        auto r = readFile(path);
        return r.ok() ? stringFrom(*r.data) : std::string();
    }
    static inline testsupport::TempDir* home = nullptr;
};

TEST_F(ApplicationEntryTest, TheAutostartEntryStartsAProgramWhosePathHasSpacesQuotesAndShellCharacters) {
    auto folder = home->path() / "my \"quoted\" 'apps'";
    std::filesystem::create_directories(folder);
    auto program = folder / "Vest$agon `x` \\ 1";
    auto record = home->path() / "recorded.txt";
    {
        std::ofstream out(program);
        out << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"" << record.string() << "\"\n";
    }
    ::chmod(program.c_str(), 0700);
    XdgAutostart entry(program, home->path() / "config" / "autostart");
    ASSERT_TRUE(entry.registerItem());

    std::unique_ptr<GDesktopAppInfo, decltype(&g_object_unref)> info(
        g_desktop_app_info_new_from_filename(entry.entryPath().c_str()), g_object_unref);
    ASSERT_TRUE(info);
    GError* error = nullptr;
    ASSERT_TRUE(g_app_info_launch(G_APP_INFO(info.get()), nullptr, nullptr, &error)) << (error ? error->message : "");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (read(record).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(read(record), program.string() + "\n--login-item\n");
}

TEST_F(ApplicationEntryTest, APercentSignInThePathReadsBackWhole) {
    // GIO's own loader looks the program up before it expands "%%", so it does not load such an entry;
    // its parser (the key file's string escapes, the field codes, then the shell rules) reads it whole.
    std::string program = "/opt/100% \"sure\"/Vestagon $HOME \\";
    XdgAutostart entry(program, home->path() / "config" / "autostart-percent");
    ASSERT_TRUE(entry.registerItem());
    std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> file(g_key_file_new(), g_key_file_free);
    ASSERT_TRUE(g_key_file_load_from_file(file.get(), entry.entryPath().c_str(), G_KEY_FILE_NONE, nullptr));
    std::unique_ptr<char, decltype(&g_free)> exec(g_key_file_get_string(file.get(), "Desktop Entry", "Exec", nullptr),
                                                  g_free);
    ASSERT_TRUE(exec);
    std::string expanded;
    for (const char* c = exec.get(); *c; ++c) {
        expanded += *c;
        if (*c == '%' && c[1] == '%') ++c;
    }
    char** argv = nullptr;
    ASSERT_TRUE(g_shell_parse_argv(expanded.c_str(), nullptr, &argv, nullptr)) << expanded;
    std::vector<std::string> args;
    for (char** a = argv; *a; ++a) args.emplace_back(*a);
    g_strfreev(argv);
    EXPECT_EQ(args, (std::vector<std::string>{program, "--login-item"}));
}

TEST_F(ApplicationEntryTest, TheApplicationEntryBecomesTheDefaultHandlerAndOtherChoicesStay) {
    auto mimeapps = home->path() / "config" / "mimeapps.list";
    {
        std::ofstream out(mimeapps);
        out << "[Default Applications]\ntext/plain=editor.desktop\n";
    }
    // GIO loads an entry only when its program is there.
    auto program = home->path() / "My Apps" / "Vestagon";
    std::filesystem::create_directories(program.parent_path());
    std::ofstream(program) << "#!/bin/sh\n";
    ::chmod(program.c_str(), 0700);
    ApplicationEntry entry{
        .program = program, .schemes = {"vestagon", "com.example.callback"}, .dataHome = home->path() / "data"};
    VirtualRuntime rt;
    std::optional<bool> handled;
    const mode_t umask = ::umask(022);
    ASSERT_TRUE(entry.install([&](bool ok) { handled = ok; }));
    ::umask(umask);
    rt.runUntilIdle();
    EXPECT_EQ(handled, true);
    // Each folder made for the service file is the owner's alone, the middle one too.
    for (const auto& folder : {home->path() / "data" / "dbus-1", home->path() / "data" / "dbus-1" / "services"}) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    EXPECT_EQ(read(entry.serviceFilePath()),
              "[D-BUS Service]\nName=com.quorix.vestagon\nExec='" + program.string() + "' --gapplication-service\n");
    auto list = read(mimeapps);
    EXPECT_NE(list.find("text/plain=editor.desktop"), std::string::npos) << list;
    for (const char* scheme : {"vestagon", "com.example.callback"}) {
        std::unique_ptr<GAppInfo, decltype(&g_object_unref)> handler(nullptr, g_object_unref);
        testsupport::settleGio([&] {
            handler.reset(g_app_info_get_default_for_uri_scheme(scheme));
            return handler != nullptr;
        });
        ASSERT_TRUE(handler) << scheme;
        EXPECT_STREQ(g_app_info_get_id(handler.get()), "com.quorix.vestagon.desktop") << scheme;
        EXPECT_TRUE(g_desktop_app_info_get_boolean(G_DESKTOP_APP_INFO(handler.get()), "DBusActivatable"));
        EXPECT_EQ(std::string(g_app_info_get_commandline(handler.get())), "\"" + program.string() + "\" %u");
    }
    // Unchanged: nothing is written again.
    auto before = std::filesystem::last_write_time(entry.desktopEntryPath());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    handled.reset();
    ASSERT_TRUE(entry.install([&](bool ok) { handled = ok; }));
    rt.runUntilIdle();
    EXPECT_EQ(handled, true);
    EXPECT_EQ(std::filesystem::last_write_time(entry.desktopEntryPath()), before);
}

TEST_F(ApplicationEntryTest, APlantedMimeappsListHoldsUpNoInstallAndIsLeftAsItIs) {
    const auto mimeapps = home->path() / "config" / "mimeapps.list";
    const auto kept = home->path() / "config" / "mimeapps.list.kept";
    if (std::filesystem::exists(mimeapps)) std::filesystem::rename(mimeapps, kept);
    struct Case {
        const char* name;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(mimeapps.c_str(), 0600), 0); }},
        {"64 GiB of nothing",
         [&] {
             std::ofstream(mimeapps) << "[Default Applications]\n";
             std::filesystem::resize_file(mimeapps, std::uintmax_t{64} << 30);
         }},
    };
    ApplicationEntry entry{.program = "/usr/bin/true", .schemes = {"vestagon"}, .dataHome = home->path() / "data"};
    for (const auto& c : cases) {
        c.plant();
        const auto type = std::filesystem::status(mimeapps).type();
        std::error_code ignored;
        const auto size = std::filesystem::file_size(mimeapps, ignored);
        VirtualRuntime rt;
        std::optional<bool> handled;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(entry.install([&](bool ok) { handled = ok; })) << c.name;
        rt.runUntilIdle();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << c.name;
        EXPECT_EQ(handled, false) << c.name;
        EXPECT_EQ(std::filesystem::status(mimeapps).type(), type) << c.name;
        EXPECT_EQ(std::filesystem::file_size(mimeapps, ignored), size) << c.name;
        std::filesystem::remove(mimeapps);
    }
    if (std::filesystem::exists(kept)) std::filesystem::rename(kept, mimeapps);
}

}  // namespace
}  // namespace platform
