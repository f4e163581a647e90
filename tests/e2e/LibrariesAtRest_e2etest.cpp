// The guard at rest maps none of the libraries only a sound, a request or a clip needs: libcurl (loaded for
// requests and let go once they are over), libsndfile and libpulse (for a sound), Qt Multimedia (for a clip);
// nor does it keep the thread of Qt's image pool, which ends a while after its last strip.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/GuardedProgram.h"
#include "tests/support/ChildProcesses.h"

namespace {

using testsupport::GuardedProgram;
using testsupport::PrivateDesktop;

/// The libraries of `names` that process `pid` maps now.
std::vector<std::string> mapped(pid_t pid, const std::vector<std::string>& names) {
    std::vector<std::string> found;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);)
        for (const auto& name : names)
            if (line.find(name) != std::string::npos && std::find(found.begin(), found.end(), name) == found.end())
                found.push_back(name);
    return found;
}

/// The names of the threads of process `pid` now.
std::vector<std::string> threadNames(pid_t pid) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name)) names.push_back(name);
    }
    return names;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names) out += name + " ";
    return out;
}

TEST(LibrariesAtRest, TheGuardAtRestMapsNoSoundRequestOrClipLibraryAndKeepsNoIdlePoolThread) {
    PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    GuardedProgram program(desktop);
    // The set-up signs in and checks in over the network: libcurl is loaded for those requests.
    ASSERT_TRUE(program.startGuarded()) << program.failure();
    const std::vector<std::string> optional = {"/libcurl.so", "/libsndfile.so", "/libpulse.so", "/libpulse-simple.so",
                                               "/libQt6Multimedia"};
    // A library goes a while after its last use (20 s for libcurl's transfers, 20 s more for the library).
    std::vector<std::string> left;
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            left = mapped(program.pid(), optional);
            return left.empty();
        },
        90))
        << "still mapped at rest: " << joined(left) << "\n"
        << program.log();
    // The set-up's windows converted images on Qt's pool; its thread has ended by now.
    std::vector<std::string> threads;
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            threads = threadNames(program.pid());
            return std::find(threads.begin(), threads.end(), "Thread (pooled)") == threads.end();
        },
        30))
        << "threads at rest: " << joined(threads);
    EXPECT_TRUE(program.running()) << program.log();
}

}  // namespace
