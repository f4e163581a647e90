// The clip player's Qt Multimedia side, built as a module of its own (libvestagon_clipplayer.so) that
// QtClipPlayer loads when the first clip is opened: the program itself links no Qt Multimedia library, so a
// guard at rest maps none of them. Only the three entry points below are exported; the rest stays inside.
#include <QAudioDevice>
#include <QAudioOutput>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>

#include <cstring>
#include <memory>

#include "platform/media/ClipPlayer.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

QLoggingCategory::CategoryFilter earlierFilter = nullptr;
QtMessageHandler earlierHandler = nullptr;

/// Qt Multimedia's categories say nothing: what goes wrong with a clip reaches the program as its problem.
void quietMultimedia(QLoggingCategory* category) {
    if (earlierFilter) earlierFilter(category);
    if (!QLatin1String(category->categoryName()).startsWith(QLatin1String("qt.multimedia"))) return;
    for (QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg}) category->setEnabled(type, false);
}

/// Qt Multimedia's backends also write without a category: their codec lists as debug lines, and the sound
/// server's absence as a warning. The program writes no uncategorised lines of its own.
void quietUncategorised(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const bool uncategorised = !context.category || std::strcmp(context.category, "default") == 0;
    if (uncategorised &&
        (type == QtDebugMsg || type == QtInfoMsg || text.startsWith(QLatin1String("PulseAudioService:"))))
        return;
    earlierHandler(type, context, text);
}

/// The media libraries keep their own words (codec lists, sound server and hardware decoder probes) out of
/// the program's log, unless the developer's debug setting (VESTAGON_LOG_DEBUG=1) asks for them. Once, before
/// the first player loads them.
void quietMediaLibraries() {
    static const bool quiet = [] {
        if (qgetenv("VESTAGON_LOG_DEBUG") == "1") return false;
        av_log_set_level(AV_LOG_QUIET);
        if (qEnvironmentVariableIsEmpty("LIBVA_MESSAGING_LEVEL")) qputenv("LIBVA_MESSAGING_LEVEL", "0");
        earlierFilter = QLoggingCategory::installFilter(quietMultimedia);
        earlierHandler = qInstallMessageHandler(quietUncategorised);
        return true;
    }();
    (void)quiet;
}

class MultimediaClipPlayer final : public platform::ClipPlayer {
public:
    explicit MultimediaClipPlayer(const char* file) {
        // The FFmpeg backend plays what the program records; the choice is made before the first player.
        if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        quietMediaLibraries();
        player_ = std::make_unique<QMediaPlayer>();
        // Without a sound device the clip plays silently: an output with no device behind it must not be set.
        if (!QMediaDevices::audioOutputs().isEmpty()) {
            audio_ = std::make_unique<QAudioOutput>();
            player_->setAudioOutput(audio_.get());
        }
        QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, player_.get(),
                         [this](QMediaPlayer::Error, const QString& text) {
                             problem_ = text.isEmpty() ? "the clip cannot be played" : text.toStdString();
                         });
        player_->setSource(QUrl::fromLocalFile(QString::fromUtf8(file)));
    }

    ~MultimediaClipPlayer() override {
        player_->stop();
        if (audio_) player_->setAudioOutput(nullptr);
    }

    void play() override {
        if (problem_.empty()) player_->play();
    }
    void pause() override { player_->pause(); }
    State state() const override {
        if (player_->mediaStatus() == QMediaPlayer::EndOfMedia) return State::ended;
        return player_->playbackState() == QMediaPlayer::PlayingState ? State::playing : State::paused;
    }
    double position() const override { return static_cast<double>(player_->position()) / 1000.0; }
    double duration() const override { return static_cast<double>(player_->duration()) / 1000.0; }
    void seek(double seconds) override { player_->setPosition(static_cast<qint64>(seconds * 1000.0)); }
    std::string problem() const override { return problem_; }

    QMediaPlayer& mediaPlayer() { return *player_; }

private:
    std::unique_ptr<QMediaPlayer> player_;
    std::unique_ptr<QAudioOutput> audio_;
    std::string problem_;
};

}  // namespace

#define VESTAGON_EXPORT extern "C" __attribute__((visibility("default")))

/// A player of the file (UTF-8 path), paused at its start; the caller owns it.
VESTAGON_EXPORT platform::ClipPlayer* vestagon_clip_player_new(const char* file) {
    return new MultimediaClipPlayer(file);
}

/// A view of a player's frames, a child of `parent`.
VESTAGON_EXPORT QWidget* vestagon_clip_video_new(QWidget* parent) { return new QVideoWidget(parent); }

/// Draws the frames of `player` (made by vestagon_clip_player_new) into `video` (by vestagon_clip_video_new).
VESTAGON_EXPORT void vestagon_clip_player_show(platform::ClipPlayer* player, QWidget* video) {
    static_cast<MultimediaClipPlayer*>(player)->mediaPlayer().setVideoOutput(static_cast<QVideoWidget*>(video));
}
