#pragma once
// Playing one recorded clip (H.264 video, AAC sound) in a window: the player the views hold, and the host's
// video view shows (see platform/host/ClipPlayerView.h).
//
//     std::shared_ptr<ClipPlayer> player = makeClipPlayer(path);
//     player->play();      // from the view's own play control
//     player->pause();     // when the view leaves the screen
//
// The live player is Qt Multimedia on its FFmpeg backend. A file that cannot be opened reports its problem
// in `problem()` and never plays. The player starts paused at the beginning and never starts by itself.
// Main actor only.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class ClipPlayer {
public:
    enum class State { paused, playing, ended };
    virtual ~ClipPlayer() = default;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual State state() const = 0;
    /// Seconds from the start.
    virtual double position() const = 0;
    virtual double duration() const = 0;
    virtual void seek(double seconds) = 0;
    /// Empty while the clip plays or can play; otherwise why it cannot.
    virtual std::string problem() const = 0;
    /// The clip's file, for a view to show its first picture; none when the player doesn't say.
    virtual std::optional<std::filesystem::path> file() const { return std::nullopt; }
};

/// A player of `file`; the installed maker's when one is installed.
std::shared_ptr<ClipPlayer> makeClipPlayer(const std::filesystem::path& file);

/// Installs `maker` for the life of the object (tests).
class ScopedClipPlayers {
public:
    explicit ScopedClipPlayers(std::function<std::shared_ptr<ClipPlayer>(const std::filesystem::path&)> maker);
    ~ScopedClipPlayers();
    ScopedClipPlayers(const ScopedClipPlayers&) = delete;
    ScopedClipPlayers& operator=(const ScopedClipPlayers&) = delete;

private:
    std::function<std::shared_ptr<ClipPlayer>(const std::filesystem::path&)> previous_;
};

}  // namespace platform
