#pragma once
// The live clip player on Qt Multimedia (FFmpeg backend). Qt Multimedia is not linked: its side of the player
// is a module of ours (QtClipPlayerModule.cpp, libvestagon_clipplayer.so beside the program) loaded when the
// first clip is opened and kept for the process, since Qt Multimedia cannot be unloaded once it has run.
// Without the module or Qt Multimedia, the player reports "clips can't be played here" as its problem and
// never plays. Main actor only; needs a QApplication.
#include <memory>
#include <optional>

#include "platform/foundation/LoadedLibrary.h"
#include "platform/media/ClipPlayer.h"

class QWidget;

namespace platform {

class QtClipPlayer final : public ClipPlayer {
public:
    explicit QtClipPlayer(const std::filesystem::path& file);
    ~QtClipPlayer() override;

    void play() override;
    void pause() override;
    State state() const override;
    double position() const override;
    double duration() const override;
    void seek(double seconds) override;
    std::string problem() const override;
    std::optional<std::filesystem::path> file() const override { return file_; }

    /// A view of a clip's frames, a child of `parent`; null when clips can't be played.
    static QWidget* makeVideoView(QWidget* parent);
    /// Draws this player's frames into `videoView` (from makeVideoView).
    void showIn(QWidget* videoView);

private:
    std::filesystem::path file_;
    std::optional<LoadedLibrary::Use> module_;
    std::unique_ptr<ClipPlayer> player_;  // made by the module; none when the clip can't be played
    std::string problem_;
    mutable bool problemLogged_ = false;
};

}  // namespace platform
