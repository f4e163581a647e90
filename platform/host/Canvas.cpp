// The painting of a canvas and the matching of its widgets to the tree after each render; the widgets of the
// controls themselves are in CanvasControls.cpp.
#include "platform/host/Canvas.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <chrono>

#include "platform/host/Painter.h"
#include "platform/host/QtConvert.h"

namespace platform::host {

using namespace platform::ui;

namespace {

QRect toWidgetRect(const Rect& r, Point origin) {
    return QRectF(r.x - origin.x, r.y - origin.y, r.width, r.height).toAlignedRect();
}

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

class ScrollWidget : public QScrollArea {
public:
    ScrollWidget(QWidget* parent, const CoreRef& core) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(false);
        // Only controls take the focus: the scroll view draws none, and scrolls to the control that has it.
        setFocusPolicy(Qt::NoFocus);
        // Nothing of the scroll area paints a ground of its own: the content shows the canvas under it.
        viewport()->setAutoFillBackground(false);
        setWidget(new Canvas(core, nullptr, false));
        widget()->setAutoFillBackground(false);  // setWidget turns it on, with the style's window colour
        // Lazy lists in the content build the rows that scroll near.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
                [this, weak = std::weak_ptr<Window::Core>(core)](int value) {
                    if (auto c = weak.lock()) c->graph.setScrollOffset(identity, value);
                });
    }
    Canvas* canvas() { return static_cast<Canvas*>(widget()); }
    /// The scroll node's identity.
    std::string identity;

    /// Draws the scroll bars in the window's appearance rather than the desktop style's: a thin rounded thumb
    /// on no track of its own, in the scheme's ink.
    void setScheme(ColorScheme scheme) {
        if (scheme_ == scheme) return;
        scheme_ = scheme;
        const QString thumb = toQColor(Color{RGBA::hex(0, 0.28), RGBA::hex(0xFFFFFF, 0.3)}, scheme)
                                  .name(QColor::HexArgb);
        const QString css =
            QString(
                "QScrollBar:vertical { background: transparent; width: 11px; margin: 0; }"
                "QScrollBar:horizontal { background: transparent; height: 11px; margin: 0; }"
                "QScrollBar::handle { background: %1; border-radius: 3px; margin: 2px; }"
                "QScrollBar::handle:vertical { min-height: 28px; }"
                "QScrollBar::handle:horizontal { min-width: 28px; }"
                "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
                "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
                .arg(thumb);
        verticalScrollBar()->setStyleSheet(css);
        horizontalScrollBar()->setStyleSheet(css);
    }

    /// Scrolls so that `w`, a control inside the content, shows: now when the scroll view is shown, else once
    /// it is and its content has its size too (a window's first render comes before it is shown).
    void reveal(QWidget* w) {
        revealing_ = w;
        if (isVisible()) revealNow();
    }

protected:
    void showEvent(QShowEvent* e) override {
        QScrollArea::showEvent(e);
        if (revealing_) QTimer::singleShot(0, this, [this] { revealNow(); });
    }

private:
    void revealNow() {
        if (QWidget* w = std::exchange(revealing_, nullptr)) ensureWidgetVisible(w, 0, 16);
    }
    std::optional<ColorScheme> scheme_;
    QPointer<QWidget> revealing_;
};

Canvas::Canvas(CoreRef core, QWidget* parent, bool paintsGround)
    : QWidget(parent), core_(std::move(core)), paintsGround_(paintsGround) {
    // A canvas that paints the ground covers every pixel. One that does not (a scroll view's content)
    // is transparent: the window system keeps no pixels of its own, so Qt must draw what lies behind it
    // (the ground and the views under the scroll view) before it, on every change.
    setAttribute(Qt::WA_OpaquePaintEvent, paintsGround);
    ticker_.setInterval(16);
    QObject::connect(&ticker_, &QTimer::timeout, this, [this] {
        if (!animator_.active(steadySeconds())) ticker_.stop();
        update();
    });
}

void Canvas::reveal(QWidget* w) {
    for (QWidget* around = w->parentWidget(); around; around = around->parentWidget())
        if (auto* scroll = dynamic_cast<ScrollWidget*>(around)) scroll->reveal(w);
}

QPoint Canvas::scrolledBy(const std::string& identity) const {
    for (const auto& [key, w] : widgets_)
        if (auto* scroll = dynamic_cast<ScrollWidget*>(w.data())) {
            if (scroll->identity == identity)
                return {scroll->horizontalScrollBar()->value(), scroll->verticalScrollBar()->value()};
            if (const QPoint by = scroll->canvas()->scrolledBy(identity); !by.isNull()) return by;
        }
    return {};
}

QWidget* Canvas::widgetFor(const std::string& identity) const {
    // A scroll area shares its identity with its content's root: the content's own widget comes first.
    QWidget* scrollArea = nullptr;
    for (const auto& [key, w] : widgets_) {
        if (!w || key.rfind(identity + "#", 0) != 0) continue;
        if (key.ends_with("#scroll"))
            scrollArea = w;
        else
            return w;
    }
    for (const auto& [key, w] : widgets_)
        if (auto* scroll = qobject_cast<QScrollArea*>(w.data()))
            if (auto* inner = dynamic_cast<Canvas*>(scroll->widget()))
                if (QWidget* found = inner->widgetFor(identity)) return found;
    return scrollArea;
}

void Canvas::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    // Named, so that the painter leaves out what lies wholly outside it.
    p.setClipRegion(e->region());
    const ColorScheme scheme = root_ && root_->env ? root_->env->colorScheme : ColorScheme::light;
    if (paintsGround_) p.fillRect(rect(), toQColor(Color::windowBackground, scheme));
    if (!root_) return;
    p.save();
    p.translate(-origin_.x, -origin_.y);
    PaintOptions options;
    auto core = core_;
    options.isPressed = [core](const std::string& id) { return core->isPressed(id); };
    if (!core_->snapshotting) {
        double now = steadySeconds();
        options.animation = [this, now](const Node& n) { return animator_.valuesFor(n, now); };
    }
    paintTree(p, *root_, options);
    p.restore();
    paintFocus(p, scheme);
}

std::string Canvas::widgetKey(const Node& n, std::string_view kind) { return n.identity + "#" + std::string(kind); }

void Canvas::walk(const Node& n, double opacity, std::set<std::string>& seen) {
    switch (n.kind) {
        case NodeKind::hidden: return;
        case NodeKind::fits:
            if (const Node* variant = n.shownVariant()) walk(*variant, opacity, seen);
            return;
        case NodeKind::opacity:
            for (const auto& c : n.children) walk(*c, opacity * n.as<OpacityData>().value, seen);
            return;
        case NodeKind::toggle: {
            const Node* outer = std::exchange(toggle_, &n);
            for (const auto& c : n.children) walk(*c, opacity, seen);
            toggle_ = outer;
            return;
        }
        case NodeKind::button:
        case NodeKind::menu: place(buttonWidget(n), n, seen); break;
        case NodeKind::tap: place(tapWidget(n), n, seen); break;
        case NodeKind::textField: place(fieldWidget(n, opacity), n, seen); return;
        case NodeKind::datePicker: place(timeWidget(n), n, seen); return;
        case NodeKind::scroll: {
            std::string k = widgetKey(n, "scroll");
            auto* s = widget<ScrollWidget>(k, [&] { return new ScrollWidget(this, core_); });
            seen.insert(k);
            s->identity = n.identity;
            const auto& d = n.as<ScrollData>();
            s->setVerticalScrollBarPolicy(d.vertical && d.showsIndicators ? Qt::ScrollBarAsNeeded
                                                                          : Qt::ScrollBarAlwaysOff);
            s->setHorizontalScrollBarPolicy(d.horizontal && d.showsIndicators ? Qt::ScrollBarAsNeeded
                                                                              : Qt::ScrollBarAlwaysOff);
            s->setGeometry(toWidgetRect(n.frame, origin_));
            s->setScheme(n.env->colorScheme);
            const Node& content = *n.children[0];
            Canvas* inner = s->canvas();
            inner->setRoot(&content, {content.frame.x, content.frame.y});
            inner->resize(QSizeF(content.frame.width, content.frame.height).toSize());
            inner->reconcile();
            if (d.target)
                if (auto target = d.target->get()) {
                    const Node* found = nullptr;
                    content.visit([&](const Node& x) {
                        if (found) return false;
                        if (x.identity == *target || x.identity.ends_with("/#" + *target)) found = &x;
                        return !found;
                    });
                    if (found) {
                        QRect r = toWidgetRect(found->frame, {content.frame.x, content.frame.y});
                        s->ensureVisible(r.center().x(), r.center().y(), r.width() / 2, s->height() / 2);
                    }
                    d.target->set(std::nullopt);
                }
            stack_.push_back(s);
            return;
        }
        case NodeKind::native: place(nativeWidget(n), n, seen); return;
        default: break;
    }
    for (const auto& c : n.children) walk(*c, opacity, seen);
}

void Canvas::place(const Placed& placed, const Node& n, std::set<std::string>& seen) {
    if (!placed.widget) return;
    seen.insert(placed.key);
    placed.widget->setGeometry(toWidgetRect(n.frame, origin_));
    stack_.push_back(placed.widget);
}

void Canvas::restack() {
    // Raising a widget that is not on top paints it again, and the canvas under it when it is transparent:
    // on every render, that was every control's area.
    const std::set<QObject*> placed(stack_.begin(), stack_.end());
    std::vector<QWidget*> order;
    for (QObject* child : children())
        if (placed.count(child)) order.push_back(static_cast<QWidget*>(child));
    if (order != stack_)
        for (QWidget* w : stack_) w->raise();
    stack_.clear();
}

void Canvas::reconcile() {
    bool animating = false;
    if (root_) {
        double now = steadySeconds();
        animator_.update(*root_, now);
        animating = animator_.active(now);
        if (animating && !ticker_.isActive()) ticker_.start();
    }
    std::set<std::string> seen;
    stack_.clear();
    if (root_) walk(*root_, 1.0, seen);
    restack();
    for (auto it = widgets_.begin(); it != widgets_.end();) {
        if (seen.count(it->first)) {
            ++it;
            continue;
        }
        if (it->second) {
            it->second->hide();
            it->second->deleteLater();
        }
        it = widgets_.erase(it);
    }
    repaintChanges(animating);
    paintedContentChanged(this);
}

void Canvas::repaintChanges(bool animating) {
    PaintRecord now = root_ ? PaintRecord::of(*root_) : PaintRecord();
    const ColorScheme ground = root_ && root_->env ? root_->env->colorScheme : ColorScheme::light;
    // Whole: the first time, on a new ground or origin, and while something moves (the ticker paints it all).
    if (!painted_ || animating || paintedAt_ != origin_ || (paintsGround_ && paintedGround_ != ground)) {
        update();
    } else {
        const QRegion changed = PaintRecord::changed(*painted_, now);
        if (!changed.isEmpty()) update(changed.translated(-QPointF(origin_.x, origin_.y).toPoint()));
    }
    painted_ = std::move(now);
    paintedAt_ = origin_;
    paintedGround_ = ground;
}

}  // namespace platform::host
