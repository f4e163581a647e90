#include "platform/host/ClipPlayerView.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSlider>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/host/NativeViews.h"
#include "platform/host/QtConvert.h"
#include "platform/host/WindowCore.h"
#include "platform/media/MovieProbe.h"
#include "platform/media/QtClipPlayer.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/Task.h"

namespace platform::host {

namespace {

/// The clip's first picture, drawn to fit with rounded corners, until the clip plays: the frames' view shows
/// nothing (black) before it has played.
class PosterWidget final : public QWidget {
public:
    using QWidget::QWidget;
    void setPicture(QImage picture) {
        picture_ = std::move(picture);
        update();
    }
    bool hasPicture() const { return !picture_.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (picture_.isNull()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::Antialiasing);
        QSizeF fitted = QSizeF(picture_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        QRectF at(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        QPainterPath rounded;
        rounded.addRoundedRect(at, 12, 12);
        p.setClipPath(rounded);
        p.drawImage(at, picture_);
    }

private:
    QImage picture_;
};

/// Play and pause: a round button of the tint with the glyph of what a press does. Assistive technology reads
/// it as a push button named by that word.
class PlayButton final : public QAbstractButton {
public:
    explicit PlayButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(32, 32);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }
    QColor tint = QColor(0x1F, 0x5B, 0xFF);
    QColor glyph = Qt::white;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(isEnabled() ? tint : QColor(tint.red(), tint.green(), tint.blue(), 100));
        p.drawEllipse(rect().adjusted(1, 1, -1, -1));
        // Its keyboard focus is drawn around it by the clip's view, clear of the fill.
        p.setPen(Qt::NoPen);
        p.setBrush(glyph);
        const QPointF c = QRectF(rect()).center();
        if (text() == QLatin1String("Pause")) {
            p.drawRoundedRect(QRectF(c.x() - 6, c.y() - 7, 4, 14), 1, 1);
            p.drawRoundedRect(QRectF(c.x() + 2, c.y() - 7, 4, 14), 1, 1);
        } else {
            QPainterPath triangle;
            triangle.moveTo(c.x() - 4, c.y() - 7);
            triangle.lineTo(c.x() + 7, c.y());
            triangle.lineTo(c.x() - 4, c.y() + 7);
            triangle.closeSubpath();
            p.drawPath(triangle);
        }
    }
};

/// The frames (the first picture until the clip plays), a play/pause button and the position slider of one
/// player, in the window's appearance. The frames' view comes with the first live player: the media player is
/// loaded only for a clip. The button and the slider take the focus by Tab; while the person is on the keyboard
/// the one that has it shows a ring, as the canvas's buttons do, and the slider's keys move through the clip.
class ClipWidget final : public QWidget {
public:
    explicit ClipWidget(QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        auto* pictures = new QWidget(this);
        stack_ = new QStackedLayout(pictures);
        stack_->setContentsMargins(0, 0, 0, 0);
        poster_ = new PosterWidget(pictures);
        stack_->addWidget(poster_);
        column->addWidget(pictures, 1);
        auto* controls = new QHBoxLayout();
        // Room for the focus ring around the controls.
        controls->setContentsMargins(ringReach, 0, ringReach, ringReach);
        controls->setSpacing(12);
        button_ = new PlayButton(this);
        button_->setObjectName(QStringLiteral("clip-play"));
        button_->setText(QStringLiteral("Play"));
        button_->setAccessibleName(QStringLiteral("Play"));
        slider_ = new QSlider(Qt::Horizontal, this);
        slider_->setObjectName(QStringLiteral("clip-position"));
        slider_->setAccessibleName(QStringLiteral("Position"));
        slider_->setRange(0, 1000);
        slider_->setSingleStep(50);
        slider_->setPageStep(200);
        slider_->setFocusPolicy(Qt::TabFocus);
        controls->addWidget(button_);
        controls->addWidget(slider_, 1);
        column->addLayout(controls);
        button_->installEventFilter(this);
        slider_->installEventFilter(this);
        connect(button_, &QAbstractButton::clicked, this, [this] {
            if (!player_) return;
            if (player_->state() == ClipPlayer::State::playing) {
                player_->pause();
            } else {
                player_->play();
                showFrames();
            }
            refresh();
        });
        // A drag, a key or a click on the track: the thumb's new place, before the slider takes it as its value.
        connect(slider_, &QAbstractSlider::actionTriggered, this, [this](int) {
            if (!player_ || player_->duration() <= 0) return;
            player_->seek(player_->duration() * slider_->sliderPosition() / 1000.0);
            showFrames();
        });
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { refresh(); });
        timer->start(200);
    }

    void show(const std::shared_ptr<ClipPlayer>& player) {
        if (player == player_) return;
        player_ = player;
        stack_->setCurrentWidget(poster_);
        poster_->setPicture({});
        if (auto* live = dynamic_cast<QtClipPlayer*>(player_.get())) {
            if (!video_) {
                video_ = QtClipPlayer::makeVideoView(this);
                if (video_) stack_->addWidget(video_);
            }
            live->showIn(video_);
        }
        if (auto file = player_ ? player_->file() : std::nullopt) loadPoster(*file);
        refresh();
    }

    /// The tint of the button and the slider's played part, and the appearance of the rest.
    void setLook(const ui::Environment& env) {
        if (scheme_ != env.colorScheme) {
            scheme_ = env.colorScheme;
            update();
        }
        const QColor tint = toQColor(env.tint, env.colorScheme);
        const QColor track = toQColor(ui::Color::dynamic(0xD5DBE6, 0x3A3D47), env.colorScheme);
        const QColor knob = toQColor(ui::Color::dynamic(0xFFFFFF, 0xFFFFFF), env.colorScheme);
        button_->tint = tint;
        button_->glyph = toQColor(ui::Color::dynamic(0xFFFFFF, 0x0B0B0C), env.colorScheme);
        button_->update();
        const QString css =
            QString(
                "QSlider { background: transparent; min-height: 18px; }"
                "QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: %1; }"
                "QSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background: %2; }"
                "QSlider::handle:horizontal { width: 14px; height: 14px; margin: -5px 0; border-radius: 7px; "
                "background: %3; border: 1px solid %1; }")
                .arg(track.name(QColor::HexArgb), tint.name(QColor::HexArgb), knob.name(QColor::HexArgb));
        if (slider_->styleSheet() != css) slider_->setStyleSheet(css);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* control = qobject_cast<QWidget*>(watched);
        if (control != button_ && control != slider_) return QWidget::eventFilter(watched, e);
        switch (e->type()) {
            case QEvent::FocusIn:
                // Wherever the focus comes from while the person is on the keyboard; a click never brings it.
                ringed_ = static_cast<QFocusEvent*>(e)->reason() != Qt::MouseFocusReason && keyboardInUse() ? control
                                                                                                            : nullptr;
                update();
                break;
            case QEvent::FocusOut:
            case QEvent::MouseButtonPress:
                if (ringed_ == control) {
                    ringed_ = nullptr;
                    update();
                }
                break;
            case QEvent::Move:
            case QEvent::Resize:
                if (ringed_ == control) update();
                break;
            default: break;
        }
        return QWidget::eventFilter(watched, e);
    }

    void paintEvent(QPaintEvent*) override {
        if (!ringed_ || !ringed_->hasFocus()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The canvas's focus colour, a gap of the ground away from the control: plain on the tint's fill.
        p.setPen(QPen(scheme_ == ui::ColorScheme::dark ? QColor(0x6E, 0x9A, 0xFF) : QColor(0x1F, 0x5B, 0xFF), ringWidth,
                      Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const double out = ringGap + ringWidth / 2;
        const QRectF around = QRectF(ringed_->geometry()).adjusted(-out, -out, out, out);
        if (ringed_ == button_) {
            p.drawEllipse(around.adjusted(1, 1, -1, -1));
        } else {
            p.drawRoundedRect(around, around.height() / 2, around.height() / 2);
        }
    }

private:
    static constexpr double ringWidth = 2.5;
    static constexpr double ringGap = 2;
    /// How far the ring reaches past its control.
    static constexpr int ringReach = 5;

    void showFrames() {
        if (video_) stack_->setCurrentWidget(video_);
    }

    void loadPoster(const std::filesystem::path& file) {
        const int wide = std::max(width(), 480) * 2;
        if (!platform::hasRuntime()) {
            setPoster(platform::firstFrameOf(file, wide));
            return;
        }
        // Decoded off the main thread; a view that went, or moved on to another clip, takes nothing.
        QPointer<ClipWidget> self(this);
        std::weak_ptr<ClipPlayer> shown = player_;
        posterTask_ = platform::spawn([self, shown, file, wide]() -> platform::Async<void> {
            auto decoding = platform::onWorker([file, wide] { return platform::firstFrameOf(file, wide); });
            std::optional<RGBImage> picture = co_await decoding;
            if (!self || self->player_ != shown.lock()) co_return;
            self->setPoster(std::move(picture));
        });
    }

    void setPoster(std::optional<RGBImage> picture) {
        if (!picture || picture->empty()) return;
        QImage image(picture->pixels.data(), picture->width, picture->height,
                     static_cast<qsizetype>(picture->width) * 3, QImage::Format_RGB888);
        poster_->setPicture(image.copy());
    }

    void refresh() {
        if (!player_) return;
        const bool playing = player_->state() == ClipPlayer::State::playing;
        const QString word = playing ? QStringLiteral("Pause") : QStringLiteral("Play");
        if (button_->text() != word) {
            button_->setText(word);
            button_->setAccessibleName(word);
            button_->update();
        }
        button_->setEnabled(player_->problem().empty());
        if (!slider_->isSliderDown() && player_->duration() > 0)
            slider_->setValue(static_cast<int>(1000.0 * player_->position() / player_->duration()));
    }

    std::shared_ptr<ClipPlayer> player_;
    QStackedLayout* stack_ = nullptr;
    PosterWidget* poster_ = nullptr;
    QWidget* video_ = nullptr;  // made by the media player
    PlayButton* button_ = nullptr;
    QSlider* slider_ = nullptr;
    /// The control that shows the keyboard's ring; none after a click.
    QPointer<QWidget> ringed_;
    ui::ColorScheme scheme_ = ui::ColorScheme::light;
    platform::Task<void> posterTask_;
};

}  // namespace

void registerClipPlayerView() {
    registerNativeView(clipPlayerKind,
                       {.make = [](QWidget* parent) -> QWidget* { return new ClipWidget(parent); },
                        .update =
                            [](QWidget* widget, const std::any& parameters, const ui::Environment& env) {
                                auto* clip = dynamic_cast<ClipWidget*>(widget);
                                const auto* player = std::any_cast<std::shared_ptr<ClipPlayer>>(&parameters);
                                if (!clip) return;
                                clip->setLook(env);
                                if (player) clip->show(*player);
                            }});
}

}  // namespace platform::host
