#pragma once
// Clip players that record what is asked of them, installed as the program's player maker for a test.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/ClipPlayer.h"

namespace testsupport {

class RecordingClipPlayer final : public platform::ClipPlayer {
public:
    explicit RecordingClipPlayer(std::filesystem::path f) : file(std::move(f)) {}
    std::filesystem::path file;
    int plays = 0;
    int pauses = 0;
    /// Where it was asked to go, in seconds; position() answers the last.
    std::vector<double> seeks;
    void play() override { ++plays; }
    void pause() override { ++pauses; }
    State state() const override { return State::paused; }
    double position() const override { return seeks.empty() ? 0 : seeks.back(); }
    double duration() const override { return 5; }
    void seek(double seconds) override { seeks.push_back(seconds); }
    std::string problem() const override { return {}; }
};

/// Every player made while it lives, in order.
class FakeClipPlayers {
public:
    std::vector<std::shared_ptr<RecordingClipPlayer>> made;

    /// The file names of the players made.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& p : made) names.push_back(p->file.filename().string());
        return names;
    }

private:
    platform::ScopedClipPlayers scope_{[this](const std::filesystem::path& file) {
        auto player = std::make_shared<RecordingClipPlayer>(file);
        made.push_back(player);
        return std::shared_ptr<platform::ClipPlayer>(player);
    }};
};

}  // namespace testsupport
