#pragma once
// The live clip player on Qt Multimedia (FFmpeg backend): a QMediaPlayer with its sound output. The host's
// video view reaches the QMediaPlayer to draw the frames. Main actor only; needs a QCoreApplication.
#include <QAudioOutput>
#include <QMediaPlayer>

#include <memory>

#include "platform/media/ClipPlayer.h"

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

    QMediaPlayer& mediaPlayer() { return *player_; }

private:
    std::unique_ptr<QMediaPlayer> player_;
    std::unique_ptr<QAudioOutput> audio_;
    std::string problem_;
};

}  // namespace platform
