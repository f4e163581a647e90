#pragma once
// A clip recorder that records nothing: it waits the clip's length on the virtual clock, calls the started
// callback, and writes a small file at the destination when told the clip is kept.
#include <filesystem>
#include <string>
#include <vector>

#include "Kestrane/capture/ClipRecording.h"
#include "platform/foundation/Files.h"

namespace testsupport {

class FakeClipRecorder final : public vestagon::ClipRecording {
public:
    bool keeps = true;   // answer true and leave a file
    bool starts = true;  // call the started callback
    std::vector<std::filesystem::path> destinations;
    std::vector<bool> sounds;
    std::vector<double> lengths;

    platform::Async<bool> record(std::filesystem::path to, double seconds, bool sound,
                                 std::function<void()> started) override {
        destinations.push_back(to);
        sounds.push_back(sound);
        lengths.push_back(seconds);
        if (!starts) co_return false;
        if (started) started();
        co_await platform::sleepFor(seconds);
        if (!keeps) co_return false;
        co_return platform::writeFileAtomically(to, std::string_view("mp4")).ok();
    }
};

}  // namespace testsupport
