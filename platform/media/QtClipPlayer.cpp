#include "platform/media/QtClipPlayer.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QUrl>

#include "platform/foundation/Logger.h"

namespace platform {

namespace {

Logger& log() {
    static Logger logger("clips");
    return logger;
}

std::function<std::shared_ptr<ClipPlayer>(const std::filesystem::path&)>& installed() {
    static std::function<std::shared_ptr<ClipPlayer>(const std::filesystem::path&)> maker;
    return maker;
}

}  // namespace

std::shared_ptr<ClipPlayer> makeClipPlayer(const std::filesystem::path& file) {
    if (installed()) return installed()(file);
    return std::make_shared<QtClipPlayer>(file);
}

ScopedClipPlayers::ScopedClipPlayers(std::function<std::shared_ptr<ClipPlayer>(const std::filesystem::path&)> maker)
    : previous_(std::move(installed())) {
    installed() = std::move(maker);
}

ScopedClipPlayers::~ScopedClipPlayers() { installed() = std::move(previous_); }

QtClipPlayer::QtClipPlayer(const std::filesystem::path& file) {
    // The FFmpeg backend plays what the program records; the choice is made before the first player.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    player_ = std::make_unique<QMediaPlayer>();
    // Without a sound device the clip plays silently: an output with no device behind it must not be set.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        audio_ = std::make_unique<QAudioOutput>();
        player_->setAudioOutput(audio_.get());
    }
    QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, player_.get(),
                     [this](QMediaPlayer::Error, const QString& text) {
                         problem_ = text.isEmpty() ? "the clip cannot be played" : text.toStdString();
                         log().error("clips: a clip cannot be played: {}", Private(problem_));
                     });
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        problem_ = "the clip file is missing";
        return;
    }
    player_->setSource(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

QtClipPlayer::~QtClipPlayer() {
    player_->stop();
    if (audio_) player_->setAudioOutput(nullptr);
}

void QtClipPlayer::play() {
    if (problem_.empty()) player_->play();
}

void QtClipPlayer::pause() { player_->pause(); }

ClipPlayer::State QtClipPlayer::state() const {
    if (player_->mediaStatus() == QMediaPlayer::EndOfMedia) return State::ended;
    return player_->playbackState() == QMediaPlayer::PlayingState ? State::playing : State::paused;
}

double QtClipPlayer::position() const { return static_cast<double>(player_->position()) / 1000.0; }

double QtClipPlayer::duration() const { return static_cast<double>(player_->duration()) / 1000.0; }

void QtClipPlayer::seek(double seconds) { player_->setPosition(static_cast<qint64>(seconds * 1000.0)); }

std::string QtClipPlayer::problem() const { return problem_; }

}  // namespace platform
