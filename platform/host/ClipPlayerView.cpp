#include "platform/host/ClipPlayerView.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/host/NativeViews.h"
#include "platform/media/QtClipPlayer.h"

namespace platform::host {

namespace {

/// The frames, a play/pause button and the position slider of one player. The frames' view comes with the
/// first live player: the media player is loaded only for a clip.
class ClipWidget final : public QWidget {
public:
    explicit ClipWidget(QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        frames_ = new QWidget(this);
        auto* framesLayout = new QVBoxLayout(frames_);
        framesLayout->setContentsMargins(0, 0, 0, 0);
        column->addWidget(frames_, 1);
        auto* controls = new QHBoxLayout();
        button_ = new QPushButton(QStringLiteral("Play"), this);
        button_->setObjectName(QStringLiteral("clip-play"));
        slider_ = new QSlider(Qt::Horizontal, this);
        slider_->setObjectName(QStringLiteral("clip-position"));
        slider_->setRange(0, 1000);
        controls->addWidget(button_);
        controls->addWidget(slider_, 1);
        column->addLayout(controls);
        connect(button_, &QPushButton::clicked, this, [this] {
            if (!player_) return;
            if (player_->state() == ClipPlayer::State::playing)
                player_->pause();
            else
                player_->play();
            refresh();
        });
        connect(slider_, &QSlider::sliderMoved, this, [this](int value) {
            if (player_ && player_->duration() > 0) player_->seek(player_->duration() * value / 1000.0);
        });
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { refresh(); });
        timer->start(200);
    }

    void show(const std::shared_ptr<ClipPlayer>& player) {
        if (player == player_) return;
        player_ = player;
        if (auto* live = dynamic_cast<QtClipPlayer*>(player_.get())) {
            if (!video_) {
                video_ = QtClipPlayer::makeVideoView(frames_);
                if (video_) frames_->layout()->addWidget(video_);
            }
            live->showIn(video_);
        }
        refresh();
    }

private:
    void refresh() {
        if (!player_) return;
        button_->setText(player_->state() == ClipPlayer::State::playing ? QStringLiteral("Pause")
                                                                        : QStringLiteral("Play"));
        button_->setEnabled(player_->problem().empty());
        if (!slider_->isSliderDown() && player_->duration() > 0)
            slider_->setValue(static_cast<int>(1000.0 * player_->position() / player_->duration()));
    }

    std::shared_ptr<ClipPlayer> player_;
    QWidget* frames_ = nullptr;
    QWidget* video_ = nullptr;  // made by the media player
    QPushButton* button_ = nullptr;
    QSlider* slider_ = nullptr;
};

}  // namespace

void registerClipPlayerView() {
    registerNativeView(clipPlayerKind,
                       {.make = [](QWidget* parent) -> QWidget* { return new ClipWidget(parent); },
                        .update =
                            [](QWidget* widget, const std::any& parameters) {
                                auto* clip = dynamic_cast<ClipWidget*>(widget);
                                const auto* player = std::any_cast<std::shared_ptr<ClipPlayer>>(&parameters);
                                if (clip && player) clip->show(*player);
                            }});
}

}  // namespace platform::host
