// A library that is not installed, or lacks a function the caller needs, leaves the feature unavailable: the
// Use says so, nothing of it stays loaded, and a later Use tries again.
#include "platform/foundation/LoadedLibrary.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <vector>

#include "tests/support/VirtualTime.h"

namespace platform {
namespace {

class LoadedLibraryTest : public testsupport::VirtualTimeTest {};

bool mapped(const std::string& soname) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("/" + soname) != std::string::npos) return true;
    return false;
}

TEST_F(LoadedLibraryTest, AMissingLibraryOrFunctionIsUnavailableAndTriedAgain) {
    struct Case {
        const char* what;
        std::vector<std::string> sonames;
        const char* function;
        int binds;  // how many times the table was filled: once per Use when every library opened
    };
    const Case cases[] = {
        {"library not installed", {"libvestagon-not-installed.so.7"}, "strlen", 0},
        {"second library not installed", {"libc.so.6", "libvestagon-not-installed.so.7"}, "strlen", 0},
        {"function missing", {"libc.so.6"}, "vestagon_no_such_function", 2},
    };
    for (const auto& c : cases) {
        int binds = 0;
        std::size_t (*found)(const char*) = nullptr;
        LoadedLibrary library({.name = c.what, .sonames = c.sonames, .bind = [&](const LoadedLibrary::Find& find) {
                                   ++binds;
                                   return bindFunction(find, c.function, found);
                               }});
        {
            LoadedLibrary::Use use(library);
            EXPECT_FALSE(use.ok()) << c.what;
            EXPECT_FALSE(library.isLoaded()) << c.what;
        }
        LoadedLibrary::Use again(library);
        EXPECT_FALSE(again.ok()) << c.what;
        EXPECT_EQ(binds, c.binds) << c.what;
    }
}

TEST_F(LoadedLibraryTest, TheLibraryClosesAWhileAfterTheLastUseUnlessKept) {
    std::size_t (*length)(const char*) = nullptr;
    int closes = 0;
    auto options = [&](double delay) {
        return LoadedLibrary::Options{
            .name = "c library",
            .sonames = {"libc.so.6"},
            .bind = [&](const LoadedLibrary::Find& find) { return bindFunction(find, "strlen", length); },
            .beforeClose = [&] { ++closes; },
            .unloadDelay = delay};
    };
    LoadedLibrary library(options(20));
    {
        LoadedLibrary::Use use(library);
        ASSERT_TRUE(use.ok());
        EXPECT_EQ(length("four"), 4u);
    }
    rt.runUntilIdle();
    rt.advance(19);
    { LoadedLibrary::Use within(library); }  // starts the delay again
    rt.runUntilIdle();
    rt.advance(19);
    EXPECT_TRUE(library.isLoaded()) << "closed by the timer of an earlier use";
    {
        LoadedLibrary::Use held(library);
        rt.advance(60);
        EXPECT_TRUE(library.isLoaded()) << "closed while a use lasts";
    }
    rt.runUntilIdle();
    rt.advance(21);
    EXPECT_FALSE(library.isLoaded());
    EXPECT_EQ(closes, 1);

    LoadedLibrary kept(options(-1));
    { LoadedLibrary::Use use(kept); }
    rt.runUntilIdle();
    rt.advance(3600);
    EXPECT_TRUE(kept.isLoaded());
}

TEST_F(LoadedLibraryTest, ACloseNowRunsOnTheCallingThreadOnlyWhenNoUseHoldsTheLibrary) {
    std::size_t (*length)(const char*) = nullptr;
    std::vector<std::thread::id> closedOn;
    LoadedLibrary library(
        {.name = "c library",
         .sonames = {"libc.so.6"},
         .bind = [&](const LoadedLibrary::Find& find) { return bindFunction(find, "strlen", length); },
         .beforeClose = [&] { closedOn.push_back(std::this_thread::get_id()); }});
    std::thread([&] {
        LoadedLibrary::Use held(library);
        ASSERT_TRUE(held.ok());
        library.closeNowIfUnused();
        EXPECT_TRUE(library.isLoaded()) << "closed while a use lasts";
    }).join();
    std::thread::id asked;
    std::thread([&] {
        asked = std::this_thread::get_id();
        library.closeNowIfUnused();
    }).join();
    EXPECT_FALSE(library.isLoaded());
    EXPECT_EQ(closedOn, std::vector{asked}) << "closed once, on the thread that asked";
    // The close the last use scheduled finds nothing left to close.
    rt.advance(60);
    EXPECT_EQ(closedOn.size(), 1u);
}

// A library of the chain that registers GLib types is never unloaded: its types stay in GLib, and GLib stays.
// The library named still goes. (libinput needs libwacom, which builds on GLib's objects.)
TEST_F(LoadedLibraryTest, ALibraryOfTheChainBuiltOnGLibObjectsStaysMappedAfterTheClose) {
    ASSERT_FALSE(mapped("libinput.so.10") || mapped("libwacom.so.9")) << "mapped before the test: it shows nothing";
    void* function = nullptr;
    LoadedLibrary library(
        {.name = "input", .sonames = {"libinput.so.10"}, .bind = [&](const LoadedLibrary::Find& find) {
             return (function = find("libinput_get_user_data")) != nullptr;
         }});
    {
        LoadedLibrary::Use use(library);
        ASSERT_TRUE(use.ok());
        EXPECT_TRUE(mapped("libinput.so.10"));
        EXPECT_TRUE(mapped("libwacom.so.9"));
    }
    rt.runUntilIdle();
    rt.advance(21);
    EXPECT_FALSE(library.isLoaded());
    EXPECT_FALSE(mapped("libinput.so.10")) << "the library named stays mapped";
    EXPECT_TRUE(mapped("libwacom.so.9")) << "a library that registers GLib types was unmapped";
}

}  // namespace
}  // namespace platform
