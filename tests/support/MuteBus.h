#pragma once
// A bus that takes connections and never answers, as a stuck bus daemon does: tests/support/mute_bus.py on a
// socket of its own, ended with the object (or by end()), its log kept in its folder. Header only.
//
//   testsupport::MuteBus mute(true);                       // authenticates, then leaves Hello unanswered
//   testsupport::ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS", mute.address);
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ChildProcesses.h"
#include "tests/support/TempDir.h"

namespace testsupport {

class MuteBus {
public:
    /// With `sasl` it completes the authentication, so that the client's Hello goes out unanswered; without it
    /// not even the authentication is answered. Waits until its socket is there.
    explicit MuteBus(bool sasl) {
        const auto socket = dir_ / "bus";
        std::vector<std::string> argv{"/usr/bin/python3", VESTAGON_SOURCE_DIR "/tests/support/mute_bus.py",
                                      socket.string()};
        if (sasl) argv.emplace_back("--sasl");
        process_->spawn(argv, dir_ / "mute.log");
        ready_ = waitFor([&] { return std::filesystem::exists(socket); }, 20);
        address = "unix:path=" + socket.string();
    }

    /// The bus's address, for DBUS_SYSTEM_BUS_ADDRESS or an open.
    std::string address;

    /// Its socket is there.
    bool ready() const { return ready_; }
    /// What it told (one "accepted" line per connection it holds).
    std::string log() const { return readText(dir_ / "mute.log"); }
    /// The connections it took so far.
    std::size_t held() const {
        const std::string text = log();
        std::size_t n = 0;
        for (auto at = text.find("accepted"); at != std::string::npos; at = text.find("accepted", at + 1)) ++n;
        return n;
    }
    /// Ends it: its connections close, as when a bus daemon ends.
    void end() { process_.reset(); }

private:
    TempDir dir_;
    std::optional<ChildProcesses> process_{std::in_place};
    bool ready_ = false;
};

}  // namespace testsupport
