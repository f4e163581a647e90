#include "platform/host/Window.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeEdit>
#include <QTimer>
#include <QUrl>
#include <QUtf8StringView>

#include <chrono>

#include <map>
#include <set>

#include "platform/foundation/Data.h"
#include "platform/host/Accessibility.h"
#include "platform/host/Animator.h"
#include "platform/host/ImageCache.h"
#include "platform/host/MemoryRelief.h"
#include "platform/host/MenuBuilder.h"
#include "platform/host/NativeViews.h"
#include "platform/host/PaintRecord.h"
#include "platform/host/Painter.h"
#include "platform/host/QtConvert.h"
#include "platform/host/QtTextMeasurer.h"
#include "platform/runtime/Runtime.h"

namespace platform::host {

using namespace platform::ui;

namespace {

QRect toWidgetRect(const Rect& r, Point origin) {
    return QRectF(r.x - origin.x, r.y - origin.y, r.width, r.height).toAlignedRect();
}

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// A text box in the window's appearance rather than the desktop style's: a hairline edge, the field's
/// ground, its text in `ink`.
QString boxedFieldStyle(const char* type, const char* extra, const QColor& ink, ColorScheme scheme) {
    return QString("%1 { border: 1px solid %2; border-radius: 5px; %3 background: %4; color: %5; }")
        .arg(type, toQColor(Color{RGBA::hex(0, 0.18), RGBA::hex(0xFFFFFF, 0.14)}, scheme).name(QColor::HexArgb), extra,
             toQColor(Color::dynamic(0xFFFFFF, 0x2C2C2E), scheme).name(QColor::HexArgb), ink.name(QColor::HexArgb));
}

QString accessibleTitle(const Node& n) {
    if (n.semantics.accessibilityLabel) return QString::fromStdString(*n.semantics.accessibilityLabel);
    return QString::fromStdString(n.joinedText());
}

/// Visits the nodes a window shows (no hidden view, only the variant a fits node chose), parents first.
template <class F>
void visitShown(const Node& n, F&& f) {
    if (n.kind == NodeKind::hidden) return;
    f(n);
    if (const Node* variant = n.shownVariant()) return visitShown(*variant, f);
    for (const auto& c : n.children) visitShown(*c, f);
}

/// Where the keyboard focus goes when a window or sheet opens, or when the control that had it goes: a field
/// whose focus binding holds, the first text field to fill, a control marked for it (the button that goes on,
/// a dialog's way out), the button Return runs, in that order. Never a destructive button; none when there is
/// none of these.
const Node* preferredFocus(const Node& root) {
    const Node* bound = nullptr;
    const Node* marked = nullptr;
    const Node* field = nullptr;
    const Node* returnButton = nullptr;
    visitShown(root, [&](const Node& n) {
        if (!n.isEnabled()) return;
        if (n.kind == NodeKind::textField) {
            const auto& d = n.as<TextFieldData>();
            if (!bound && d.focused && d.focused->get()) bound = &n;
            if (!field) field = &n;
        }
        if (!marked && n.semantics.defaultFocus) marked = &n;
        if (!returnButton && n.kind == NodeKind::button) {
            const auto& d = n.as<ButtonData>();
            if (d.shortcut && d.shortcut->key == "return" && d.role != ButtonRole::destructive) returnButton = &n;
        }
    });
    return bound ? bound : field ? field : marked ? marked : returnButton;
}

/// The identities of the text fields a window shows.
std::set<std::string> shownFields(const Node& root) {
    std::set<std::string> out;
    visitShown(root, [&](const Node& n) {
        if (n.kind == NodeKind::textField) out.insert(n.identity);
    });
    return out;
}

/// What the focus of one window or sheet was after its last render.
struct FocusWatch {
    bool settled = false;
    std::set<std::string> fields;
    /// The identity of the control preferredFocus chose; empty for none.
    std::string target;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The window's core and its canvases

class Canvas;

struct Window::Core : std::enable_shared_from_this<Window::Core> {
    explicit Core(std::function<View()> root) : graph(std::move(root)) {}
    ViewGraph graph;
    WindowOptions options;
    QPointer<Canvas> rootCanvas;
    std::map<std::string, QPointer<QDialog>> dialogs;
    std::map<std::string, QPointer<Canvas>> dialogCanvases;
    AnyCancellable renderedSub;
    std::function<void()>* onClose = nullptr;
    std::function<bool()>* shouldClose = nullptr;
    bool active = false;
    bool reconciling = false;
    /// While a snapshot is drawn: every view at its final values, nothing in motion.
    bool snapshotting = false;

    /// After a person's action: render again on the next turn, so plain bindings show their new values.
    void afterAction() { graph.setNeedsRender(); }
    void reconcile();
    Environment baseEnvironment() const;
    bool isPressed(const std::string& identity) const;
    std::set<std::string> pressed;
    FocusWatch rootFocus;
};

using CoreRef = std::shared_ptr<Window::Core>;

/// Paints a tree (or a scroll view's content) and holds the widgets laid over its controls.
class Canvas : public QWidget, public PaintedContent {
public:
    Canvas(CoreRef core, QWidget* parent, bool paintsGround)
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

    void setRoot(const Node* root, Point origin) {
        root_ = root;
        origin_ = origin;
    }
    const Node* root() const { return root_; }
    const Node* paintedRoot() const override { return root_; }
    Point paintedOrigin() const override { return origin_; }

    void reconcile();
    QWidget* widgetFor(const std::string& identity) const {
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

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        // Named, so that the painter leaves out what lies wholly outside it.
        p.setClipRegion(e->region());
        if (paintsGround_) {
            ColorScheme scheme = root_ && root_->env ? root_->env->colorScheme : ColorScheme::light;
            p.fillRect(rect(), toQColor(Color::windowBackground, scheme));
        }
        if (!root_) return;
        p.translate(-origin_.x, -origin_.y);
        PaintOptions options;
        auto core = core_;
        options.isPressed = [core](const std::string& id) { return core->isPressed(id); };
        if (!core_->snapshotting) {
            double now = steadySeconds();
            options.animation = [this, now](const Node& n) { return animator_.valuesFor(n, now); };
        }
        paintTree(p, *root_, options);
    }

private:
    template <class W, class Make>
    W* widget(const std::string& key, Make make) {
        auto it = widgets_.find(key);
        if (it != widgets_.end() && it->second) {
            if (auto* w = dynamic_cast<W*>(it->second.data())) return w;
            it->second->deleteLater();
        }
        W* w = make();
        widgets_[key] = w;
        w->show();
        return w;
    }
    void walk(const Node& n, double opacity, std::set<std::string>& seen);
    /// A control's widget, made or kept and brought up to date, under its key; none when there is no widget.
    struct Placed {
        std::string key;
        QWidget* widget = nullptr;
    };
    Placed buttonWidget(const Node& n);
    Placed tapWidget(const Node& n);
    Placed fieldWidget(const Node& n, double opacity);
    Placed timeWidget(const Node& n);
    Placed nativeWidget(const Node& n);
    /// Keeps the widget this turn, at its node's frame, above what was placed before it.
    void place(const Placed& placed, const Node& n, std::set<std::string>& seen);
    /// Asks Qt to paint again what the new tree draws differently from the one painted before.
    void repaintChanges(bool animating);
    /// Stacks the widgets placed this turn in the order they were placed, when they are not so already.
    void restack();

    CoreRef core_;
    bool paintsGround_;
    Animator animator_;
    QTimer ticker_;
    const Node* root_ = nullptr;
    Point origin_;
    std::map<std::string, QPointer<QWidget>> widgets_;
    /// The widgets placed this turn, bottom first.
    std::vector<QWidget*> stack_;
    /// What the tree painted last drew, where, and on which ground; none before the first render.
    std::optional<PaintRecord> painted_;
    Point paintedAt_;
    ColorScheme paintedGround_ = ColorScheme::light;
    /// While walking a toggle's style: the toggle, whose button is a check box named by it.
    const Node* toggle_ = nullptr;
};

/// A button's hit area: transparent, its label is painted by the canvas below.
class ButtonWidget : public QAbstractButton {
public:
    ButtonWidget(QWidget* parent, CoreRef core, std::string identity)
        : QAbstractButton(parent), core_(std::move(core)), id_(std::move(identity)) {
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::ArrowCursor);
        QObject::connect(this, &QAbstractButton::pressed, this, [this] { setPressed(true); });
        QObject::connect(this, &QAbstractButton::released, this, [this] { setPressed(false); });
        QObject::connect(this, &QAbstractButton::clicked, this, [this] { run(); });
    }
    std::function<void()> action;
    std::vector<MenuItem> menu;
    bool isMenu = false;
    /// The control's own outline in the widget's coordinates (its background shape); empty for a button
    /// drawn as text alone, whose focus is a line under its label (`labelLine`).
    QPainterPath outline;
    QLineF labelLine;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!hasFocus() || !hasKeyboardFocusRing_) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x1F, 0x5B, 0xFF, 160), 2));
        if (!outline.isEmpty())
            p.drawPath(outline);
        else if (!labelLine.isNull())
            p.drawLine(labelLine);
    }
    void focusInEvent(QFocusEvent* e) override {
        hasKeyboardFocusRing_ = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
        QAbstractButton::focusInEvent(e);
    }
    // The ring is for the keyboard: a click on a control that has it puts it away.
    void mousePressEvent(QMouseEvent* e) override {
        if (std::exchange(hasKeyboardFocusRing_, false)) update();
        QAbstractButton::mousePressEvent(e);
    }

private:
    void setPressed(bool down) {
        if (down)
            core_->pressed.insert(id_);
        else
            core_->pressed.erase(id_);
        if (parentWidget()) parentWidget()->update();
    }
    void run() {
        if (isMenu) {
            QMenu popup(this);
            fillMenu(popup, menu);
            popup.exec(mapToGlobal(QPoint(0, height())));
        } else if (action) {
            auto a = action;  // the widget may be replaced while it runs
            a();
        }
        core_->afterAction();
    }
    CoreRef core_;
    std::string id_;
    bool hasKeyboardFocusRing_ = false;
};

/// A tap area: clicks anywhere on it run its action; it takes no focus.
class TapWidget : public QWidget {
public:
    TapWidget(QWidget* parent, CoreRef core) : QWidget(parent), core_(std::move(core)) {}
    std::function<void()> action;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (rect().contains(e->position().toPoint()) && action) {
            auto a = action;
            a();
            core_->afterAction();
        }
    }

private:
    CoreRef core_;
};

/// A one-line text field bound to a text binding, with its submit action and focus binding.
class FieldWidget : public CanvasField {
public:
    FieldWidget(QWidget* parent, CoreRef core) : CanvasField(parent), core_(std::move(core)) {
        // Typing, and assistive technology setting the whole text at once (which Qt reports as a change,
        // not an edit), reach the binding; the binding's own value put back by apply() does not.
        QObject::connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
            if (applying_) return;
            data_.text.set(secretUtf8(t));
            core_->afterAction();
        });
        QObject::connect(this, &QLineEdit::returnPressed, this, [this] {
            if (data_.onSubmit) {
                auto s = data_.onSubmit;
                s();
            }
            core_->afterAction();
        });
    }
    void apply(const TextFieldData& d, const Environment& env, double opacity) {
        data_ = d;
        std::string value = d.text.get();
        applying_ = true;
        // Compared in place: a copy of the text on every update would leave its bytes wherever it was freed.
        if (!QAnyStringView::equal(text(), QUtf8StringView(value))) {
            // A secret replaced (a PIN with a stray letter taken back to its digits) goes as an emptied one does.
            if (value.empty() || d.secure) forgetText();
            setText(QString::fromStdString(value));
        }
        applying_ = false;
        platform::secureWipe(value);
        setPlaceholderText(QString::fromStdString(d.placeholder));
        setEchoMode(d.secure ? QLineEdit::Password : QLineEdit::Normal);
        setFont(toQFont(d.font));
        setEnabled(env.isEnabled);
        bool plain = d.style == TextFieldStyle::plain;
        QColor ink = d.color.color() ? toQColor(*d.color.color(), env.colorScheme)
                                     : toQColor(Color::primary, env.colorScheme);
        if (opacity < 0.05) ink = Qt::transparent;
        QString css = plain || opacity < 0.05
                          ? QString("QLineEdit { border: none; background: transparent; color: %1; }")
                                .arg(ink.name(QColor::HexArgb))
                          : boxedFieldStyle("QLineEdit", "padding: 0 4px;", ink, env.colorScheme);
        if (styleSheet() != css) setStyleSheet(css);
        invisible_ = opacity < 0.05;
        if (d.focused && d.focused->get() && !hasFocus()) setFocus(Qt::OtherFocusReason);
    }

protected:
    // A field faded out takes keys for a view drawn in its place (the PIN dots): it draws nothing,
    // not even its cursor.
    void paintEvent(QPaintEvent* e) override {
        if (invisible_) return;
        QLineEdit::paintEvent(e);
    }
    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        if (data_.focused && !data_.focused->get()) {
            data_.focused->set(true);
            core_->afterAction();
        }
    }
    void focusOutEvent(QFocusEvent* e) override {
        QLineEdit::focusOutEvent(e);
        // Leaving the window keeps the field's focus for when it comes back.
        if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) return;
        if (data_.focused && data_.focused->get()) {
            data_.focused->set(false);
            core_->afterAction();
        }
    }

private:
    /// Overwrites the characters in the field's own buffer before an emptying or a secure field's new text
    /// lets it go (a PIN once it was checked): Qt frees it without clearing, and a freed buffer keeps its
    /// bytes. The text shares that buffer.
    void forgetText() { wipeCharacters(text()); }

    CoreRef core_;
    TextFieldData data_;
    bool invisible_ = false;
    bool applying_ = false;
};

/// A text field of several lines.
class EditorWidget : public QPlainTextEdit {
public:
    EditorWidget(QWidget* parent, CoreRef core) : QPlainTextEdit(parent), core_(std::move(core)) {
        QObject::connect(this, &QPlainTextEdit::textChanged, this, [this] {
            if (applying_) return;
            data_.text.set(toPlainText().toStdString());
            core_->afterAction();
        });
    }
    void apply(const TextFieldData& d, const Environment& env) {
        data_ = d;
        applying_ = true;
        std::string value = d.text.get();
        if (toPlainText().toStdString() != value) setPlainText(QString::fromStdString(value));
        applying_ = false;
        setFont(toQFont(d.font));
        setEnabled(env.isEnabled);
        // The box and its text in the window's appearance, not the desktop style's.
        QColor ink = d.color.color() ? toQColor(*d.color.color(), env.colorScheme)
                                     : toQColor(Color::primary, env.colorScheme);
        QString css = boxedFieldStyle("QPlainTextEdit", "", ink, env.colorScheme);
        if (styleSheet() != css) setStyleSheet(css);
        if (d.focused && d.focused->get() && !hasFocus()) setFocus(Qt::OtherFocusReason);
    }

private:
    CoreRef core_;
    TextFieldData data_;
    bool applying_ = false;
};

/// The locale's short time form without seconds (some, the C locale's among them, include them).
QString hourAndMinuteFormat() {
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    format.remove(QRegularExpression(QStringLiteral("[:.]s+")));
    format.remove(QRegularExpression(QStringLiteral("\\s*t+")));
    format = format.trimmed();
    return format.contains(QLatin1Char('m')) ? format : QStringLiteral("HH:mm");
}

/// A time of day, as hour and minute in the local time zone, in a box of the window's appearance: no spin
/// arrows (the arrow keys and the wheel step the part under the cursor).
class TimeWidget : public QTimeEdit {
public:
    TimeWidget(QWidget* parent, CoreRef core) : QTimeEdit(parent), core_(std::move(core)) {
        setDisplayFormat(hourAndMinuteFormat());
        setButtonSymbols(QAbstractSpinBox::NoButtons);
        setAlignment(Qt::AlignCenter);
        QObject::connect(this, &QTimeEdit::timeChanged, this, [this](QTime t) {
            if (applying_) return;
            QDateTime when = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(data_.selection.get().since1970()));
            when.setTime(QTime(t.hour(), t.minute()));
            data_.selection.set(platform::Date::fromSince1970(static_cast<double>(when.toSecsSinceEpoch())));
            core_->afterAction();
        });
    }
    void apply(const DatePickerData& d, const Environment& env) {
        data_ = d;
        QDateTime when = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(d.selection.get().since1970()));
        applying_ = true;
        if (time() != QTime(when.time().hour(), when.time().minute()))
            setTime(QTime(when.time().hour(), when.time().minute()));
        applying_ = false;
        setEnabled(env.isEnabled);
        setFont(toQFont(env.font.value_or(Font::body())));
        const QColor ink = toQColor(Color::primary, env.colorScheme);
        const QString css = boxedFieldStyle("QTimeEdit", "padding: 0 6px;", ink, env.colorScheme);
        if (styleSheet() != css) setStyleSheet(css);
    }

private:
    CoreRef core_;
    DatePickerData data_;
    bool applying_ = false;
};

/// Where a button draws its keyboard focus: along the shape that fills it (a capsule, a rounded box), else
/// under its label.
void setFocusShape(ButtonWidget& b, const Node& n) {
    const QPointF origin = toQRect(n.frame).topLeft();
    const Node* background = nullptr;
    QRectF label;
    n.visit([&](const Node& x) {
        if (x.kind == NodeKind::hidden) return false;
        if (!background && x.kind == NodeKind::shape && x.as<ShapeData>().fill &&
            x.frame.width >= n.frame.width * 0.8 && x.frame.height >= n.frame.height * 0.8)
            background = &x;
        if (x.kind == NodeKind::text || x.kind == NodeKind::symbol) label |= toQRect(x.frame);
        return true;
    });
    b.outline = QPainterPath();
    b.labelLine = QLineF();
    if (background) {
        b.outline = toQPath(background->as<ShapeData>().shape.path(background->frame)).translated(-origin);
    } else if (!label.isEmpty()) {
        const double y = std::min(label.bottom() + 1, origin.y() + n.frame.height - 1) - origin.y();
        b.labelLine = QLineF(label.left() - origin.x(), y, label.right() - origin.x(), y);
    }
}

class ScrollWidget : public QScrollArea {
public:
    ScrollWidget(QWidget* parent, const CoreRef& core) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(false);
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

private:
    std::optional<ColorScheme> scheme_;
};

namespace {
/// The key of a node's widget of one kind in the canvas's table.
std::string widgetKey(const Node& n, std::string_view kind) { return n.identity + "#" + std::string(kind); }
}  // namespace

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

Canvas::Placed Canvas::buttonWidget(const Node& n) {
    std::string k = widgetKey(n, n.kind == NodeKind::menu ? "menu" : "button");
    auto* b = widget<ButtonWidget>(k, [&] { return new ButtonWidget(this, core_, n.identity); });
    if (n.kind == NodeKind::button) {
        const auto& d = n.as<ButtonData>();
        b->action = d.action;
        b->isMenu = false;
        b->setShortcut(d.shortcut ? toKeySequence(*d.shortcut) : QKeySequence());
    } else {
        b->menu = n.as<MenuData>().items;
        b->isMenu = true;
    }
    b->setEnabled(n.isEnabled());
    setFocusShape(*b, n);
    b->setToolTip(QString::fromStdString(n.semantics.help));
    // A toggle's button, or a button that says it toggles, is a check box with its state.
    const std::optional<bool> checked = n.kind == NodeKind::button ? checkState(n, toggle_) : std::nullopt;
    b->setCheckable(checked.has_value());
    b->setChecked(checked.value_or(false));
    nameForAssistiveTechnology(b, accessibleTitle(toggle_ ? *toggle_ : n));
    return {k, b};
}

Canvas::Placed Canvas::tapWidget(const Node& n) {
    std::string k = widgetKey(n, "tap");
    auto* t = widget<TapWidget>(k, [&] { return new TapWidget(this, core_); });
    t->action = n.as<TapData>().action;
    t->setEnabled(n.isEnabled());
    return {k, t};
}

Canvas::Placed Canvas::fieldWidget(const Node& n, double opacity) {
    const auto& d = n.as<TextFieldData>();
    std::string k = widgetKey(n, d.multiline ? "editor" : "field");
    QWidget* w;
    if (d.multiline) {
        auto* e = widget<EditorWidget>(k, [&] { return new EditorWidget(this, core_); });
        e->apply(d, *n.env);
        w = e;
    } else {
        auto* f = widget<FieldWidget>(k, [&] { return new FieldWidget(this, core_); });
        f->apply(d, *n.env, opacity);
        w = f;
    }
    w->setToolTip(QString::fromStdString(n.semantics.help));
    // Assistive technology finds a field by its label, else by the hint it shows while empty.
    nameForAssistiveTechnology(w, QString::fromStdString(n.semantics.accessibilityLabel.value_or(d.placeholder)));
    return {k, w};
}

Canvas::Placed Canvas::timeWidget(const Node& n) {
    std::string k = widgetKey(n, "time");
    auto* t = widget<TimeWidget>(k, [&] { return new TimeWidget(this, core_); });
    t->apply(n.as<DatePickerData>(), *n.env);
    const std::string label = n.semantics.accessibilityLabel.value_or("");
    nameForAssistiveTechnology(t, QString::fromStdString(label.empty() ? "Time" : label));
    return {k, t};
}

Canvas::Placed Canvas::nativeWidget(const Node& n) {
    const auto& d = n.as<NativeData>();
    auto factory = nativeViewFactory(d.kind);
    if (!factory) return {};
    std::string k = widgetKey(n, "native:" + d.kind);
    auto* w = widget<QWidget>(k, [&] { return factory->make(this); });
    if (factory->update) factory->update(w, d.parameters, *n.env);
    return {k, w};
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

/// After a render of the window or sheet `top`: the focus goes where the hand goes next (preferredFocus) when
/// it opens, when the control that had the focus went, when a field to fill appeared while none has the focus,
/// and when the next step shows (the place to go changed) while no control has it. Otherwise it stays where the
/// person put it. Left to Qt, a lost focus goes to the next control in the chain, and an opening window's to
/// the first, whatever they are (a destructive button, "Not now").
void settleFocus(QWidget* top, Canvas& canvas, const Node& root, const QPointer<QWidget>& had, bool hadFocus,
                 FocusWatch& watch) {
    auto fields = shownFields(root);
    const bool newField = std::any_of(fields.begin(), fields.end(),
                                      [&](const std::string& f) { return watch.fields.count(f) == 0; });
    watch.fields = std::move(fields);
    const Node* target = preferredFocus(root);
    const std::string targetID = target ? target->identity : std::string();
    const bool targetMoved = targetID != watch.target;
    watch.target = targetID;
    const bool lost = hadFocus && (!had || !had->isVisibleTo(top));
    QWidget* now = top->focusWidget();
    const bool onControl = now && now != top && now->isVisibleTo(top) && !dynamic_cast<Canvas*>(now);
    const bool typing = onControl && (qobject_cast<QLineEdit*>(now) || qobject_cast<QPlainTextEdit*>(now) ||
                                      qobject_cast<QAbstractSpinBox*>(now));
    const bool opening = !watch.settled;
    watch.settled = true;
    if (!opening && !lost && !(targetMoved && !onControl) && !(newField && !typing)) return;
    if (target)
        if (QWidget* w = canvas.widgetFor(target->identity); w && w->isEnabled() && w->isVisibleTo(top)) {
            if (!w->hasFocus()) w->setFocus(Qt::OtherFocusReason);
            return;
        }
    // Nothing to prefer: the canvas holds the focus, so that no control is chosen for the person.
    if (opening || lost) canvas.setFocus(Qt::OtherFocusReason);
}

/// The top-level widget of a window.
class RootWidget : public Canvas {
public:
    RootWidget(const CoreRef& core) : Canvas(core, nullptr, true), core_(core) {}

protected:
    void resizeEvent(QResizeEvent* e) override {
        Canvas::resizeEvent(e);
        if (core_->options.resizable && !core_->reconciling)
            core_->graph.setProposedSize(
                ProposedSize::of({static_cast<double>(width()), static_cast<double>(height())}));
    }
    void closeEvent(QCloseEvent* e) override {
        if (core_->shouldClose && *core_->shouldClose && !(*core_->shouldClose)()) {
            e->ignore();
            return;
        }
        if (core_->onClose && *core_->onClose) (*core_->onClose)();
        e->accept();
    }
    void changeEvent(QEvent* e) override {
        Canvas::changeEvent(e);
        if (e->type() == QEvent::ActivationChange && core_->active != isActiveWindow()) {
            core_->active = isActiveWindow();
            core_->graph.setBaseEnvironment(core_->baseEnvironment());
        }
    }

private:
    CoreRef core_;
};

/// A sheet, alert, dialog or popover: a modal child window around a canvas.
class PresentationDialog : public QDialog {
public:
    PresentationDialog(QWidget* parent, const CoreRef& core, bool popover)
        : QDialog(parent, popover ? Qt::Popup : Qt::Dialog), canvas(new Canvas(core, this, true)), core_(core) {
        setWindowModality(popover ? Qt::NonModal : Qt::WindowModal);
    }
    std::function<void()> dismiss;
    Canvas* canvas;
    FocusWatch focus;
    /// Set when the graph closed it: closing then does not dismiss again.
    bool closingFromGraph = false;

    void reject() override {
        if (closingFromGraph) {
            QDialog::reject();
            return;
        }
        // The person closed it: the binding goes false and the next render closes the window.
        if (dismiss) dismiss();
        core_->afterAction();
    }

protected:
    void closeEvent(QCloseEvent* e) override {
        if (closingFromGraph) {
            e->accept();
            return;
        }
        e->ignore();
        reject();
    }

private:
    CoreRef core_;
};

Environment Window::Core::baseEnvironment() const {
    Environment env = graph.baseEnvironment();
    env.colorScheme = options.colorScheme.value_or(systemColorScheme());
    env.controlActiveState = active ? ControlActiveState::key : ControlActiveState::inactive;
    if (!env.openURL)
        env.openURL = [](const std::string& url) {
            QUrl u(QString::fromStdString(url), QUrl::StrictMode);
            // Only web and mail addresses leave the program.
            if (u.isValid() && (u.scheme() == "https" || u.scheme() == "http" || u.scheme() == "mailto"))
                QDesktopServices::openUrl(u);
        };
    return env;
}

bool Window::Core::isPressed(const std::string& identity) const { return pressed.count(identity) != 0; }

void Window::Core::reconcile() {
    if (!rootCanvas) return;
    reconciling = true;
    const Node& root = graph.root();
    rootCanvas->setRoot(&root, {0, 0});
    // A view may name its window (a pane's title); otherwise the title the window was made with stays.
    const QString title = QString::fromStdString(root.navigationTitle().value_or(options.title));
    if (rootCanvas->windowTitle() != title) rootCanvas->setWindowTitle(title);
    if (!options.resizable) {
        QSize size = options.size ? QSizeF(options.size->width, options.size->height).toSize()
                                  : QSizeF(root.frame.width, root.frame.height).toSize();
        if (rootCanvas->size() != size) rootCanvas->setFixedSize(size.expandedTo(QSize(1, 1)));
    }
    const QPointer<QWidget> hadFocus = rootCanvas->focusWidget();
    const bool rootHadFocus = hadFocus != nullptr;
    rootCanvas->reconcile();
    settleFocus(rootCanvas, *rootCanvas, root, hadFocus, rootHadFocus, rootFocus);

    std::set<std::string> open;
    auto presentations = graph.presentations();
    for (const auto* p : presentations) {
        open.insert(p->identity);
        auto& dialog = dialogs[p->identity];
        bool popover = p->kind == Presentation::Kind::popover;
        if (!dialog) {
            QWidget* parent = rootCanvas;
            if (!p->parentIdentity.empty())
                if (auto it = dialogs.find(p->parentIdentity); it != dialogs.end() && it->second) parent = it->second;
            dialog = new PresentationDialog(parent, shared_from_this(), popover);
            dialog->setWindowTitle(QString::fromStdString(p->title.empty() ? options.title : p->title));
        }
        auto* d = static_cast<PresentationDialog*>(dialog.data());
        d->dismiss = p->dismiss;
        d->canvas->setRoot(p->content.get(), {p->content->frame.x, p->content->frame.y});
        QSize size = QSizeF(p->content->frame.width, p->content->frame.height).toSize().expandedTo(QSize(1, 1));
        d->canvas->setGeometry(QRect(QPoint(0, 0), size));
        d->setFixedSize(size);
        const QPointer<QWidget> dialogFocus = d->focusWidget();
        const bool dialogHadFocus = dialogFocus != nullptr;
        d->canvas->reconcile();
        settleFocus(d, *d->canvas, *p->content, dialogFocus, dialogHadFocus, d->focus);
        if (popover) {
            QWidget* holder = rootCanvas;
            if (!p->parentIdentity.empty())
                if (auto it = dialogs.find(p->parentIdentity); it != dialogs.end() && it->second) holder = it->second;
            QPoint below = holder->mapToGlobal(
                QPointF(p->anchor.midX() - p->content->frame.width / 2, p->anchor.maxY() + 6).toPoint());
            d->move(below);
        }
        if (!d->isVisible()) d->show();
    }
    for (auto it = dialogs.begin(); it != dialogs.end();) {
        if (open.count(it->first)) {
            ++it;
            continue;
        }
        if (auto* d = static_cast<PresentationDialog*>(it->second.data())) {
            d->closingFromGraph = true;
            d->hide();
            d->deleteLater();
        }
        it = dialogs.erase(it);
    }
    reconciling = false;
}

// ---------------------------------------------------------------------------------------------------

ColorScheme systemColorScheme() {
    QColor window = QApplication::palette().color(QPalette::Window);
    return window.lightness() < 128 ? ColorScheme::dark : ColorScheme::light;
}

namespace {

int liveWindows = 0;

/// A window's views are gone: when it was the last, what windows drew goes too, and the heap gives back
/// what they held.
void windowGone() {
    if (liveWindows == 0) {
        ImageCache::shared().clear();
        if (platform::hasRuntime()) platform::runtime().notices().post(lastWindowGone);
    }
    trimHeapSoon();
}

}  // namespace

Window::Window(std::function<View()> root, WindowOptions options) : core_(std::make_shared<Core>(std::move(root))) {
    ++liveWindows;
    installAccessibility();
    core_->options = std::move(options);
    core_->onClose = &onClose;
    core_->shouldClose = &shouldClose;
    core_->graph.setMeasurer(std::make_shared<QtTextMeasurer>());
    if (core_->options.size) core_->graph.setProposedSize(ProposedSize::of(*core_->options.size));
    core_->graph.setBaseEnvironment(core_->baseEnvironment());
    auto* w = new RootWidget(core_);
    w->setWindowTitle(QString::fromStdString(core_->options.title));
    if (core_->options.size) w->resize(QSizeF(core_->options.size->width, core_->options.size->height).toSize());
    core_->rootCanvas = w;
    core_->renderedSub = core_->graph.rendered().publisher().sink([weak = std::weak_ptr<Core>(core_)](const Unit&) {
        if (auto core = weak.lock()) core->reconcile();
    });
    update();
}

Window::~Window() {
    core_->renderedSub.cancel();
    for (auto& [id, d] : core_->dialogs)
        if (auto* dialog = static_cast<PresentationDialog*>(d.data())) dialog->closingFromGraph = true;
    --liveWindows;
    // Later, not now: the window may be closing from inside one of its own buttons.
    if (auto* root = core_->rootCanvas.data()) {
        root->hide();
        QObject::connect(root, &QObject::destroyed, [] { windowGone(); });
        root->deleteLater();
    } else {
        windowGone();
    }
    core_->graph.tearDown();
}

ViewGraph& Window::graph() { return core_->graph; }
QWidget* Window::widget() const { return core_->rootCanvas; }

void Window::show() {
    update();
    core_->rootCanvas->show();
}

void Window::activate() {
    show();
    core_->rootCanvas->raise();
    core_->rootCanvas->activateWindow();
}

void Window::setTitle(const std::string& title) {
    core_->options.title = title;
    core_->rootCanvas->setWindowTitle(QString::fromStdString(title));
}

void Window::close() {
    for (auto& [id, d] : core_->dialogs)
        if (auto* dialog = static_cast<PresentationDialog*>(d.data())) {
            dialog->closingFromGraph = true;
            dialog->hide();
        }
    core_->rootCanvas->hide();
}

void Window::setFloating(bool floating) {
    auto* w = core_->rootCanvas.data();
    if (!w || w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == floating) return;
    bool shown = w->isVisible();
    w->setWindowFlag(Qt::WindowStaysOnTopHint, floating);  // changing the flags hides the window
    if (shown) w->show();
}

void Window::setCloseButtonHidden(bool hidden) {
    auto* w = core_->rootCanvas.data();
    if (!w) return;
    bool shown = w->isVisible();
    w->setWindowFlag(Qt::CustomizeWindowHint, hidden);
    w->setWindowFlag(Qt::WindowTitleHint, true);
    w->setWindowFlag(Qt::WindowCloseButtonHint, !hidden);
    if (shown) w->show();
}

void Window::fixSize() {
    update();
    const auto& frame = core_->graph.root().frame;
    core_->options.size = ui::Size{frame.width, frame.height};
}

void Window::endPresentations() {
    std::vector<std::function<void()>> dismissals;
    for (const auto* p : core_->graph.presentations())
        if (p->dismiss) dismissals.push_back(p->dismiss);
    // Innermost first, so that a dialog on a sheet goes before its sheet.
    for (auto it = dismissals.rbegin(); it != dismissals.rend(); ++it) (*it)();
    // A binding need not be state the graph observes: render again in any case.
    if (!dismissals.empty()) core_->graph.setNeedsRender();
    update();
}

bool Window::isVisible() const { return core_->rootCanvas && core_->rootCanvas->isVisible(); }

void Window::setColorScheme(std::optional<ColorScheme> scheme) {
    core_->options.colorScheme = scheme;
    core_->graph.setBaseEnvironment(core_->baseEnvironment());
}

void Window::update() {
    if (core_->graph.needsRender())
        core_->graph.render();  // reconciles through the rendered signal
    else
        core_->reconcile();
}

QImage snapshotOf(QWidget* widget, double scale) {
    QImage image(widget->size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget->render(&image);
    return image;
}

QImage renderView(const View& view, double scale, std::optional<ColorScheme> scheme) {
    ViewGraph graph([view] { return view; });
    graph.setMeasurer(std::make_shared<QtTextMeasurer>());
    Environment env;
    env.colorScheme = scheme.value_or(systemColorScheme());
    graph.setBaseEnvironment(env);
    const Node& root = graph.root();
    QSize size = QSizeF(root.frame.width * scale, root.frame.height * scale).toSize().expandedTo(QSize(1, 1));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter p(&image);
    PaintOptions options;
    options.drawScrollContent = true;
    paintTree(p, root, options);
    return image;
}

QImage Window::snapshot(double scale) {
    update();
    core_->snapshotting = true;
    QImage image = snapshotOf(core_->rootCanvas, scale);
    core_->snapshotting = false;
    return image;
}

bool Window::savePNG(const std::string& path, double scale) {
    return snapshot(scale).save(QString::fromStdString(path), "PNG");
}

QWidget* Window::widgetFor(const std::string& identity) const {
    if (QWidget* w = core_->rootCanvas->widgetFor(identity)) return w;
    for (const auto& [id, d] : core_->dialogs)
        if (auto* dialog = static_cast<PresentationDialog*>(d.data()))
            if (QWidget* w = dialog->canvas->widgetFor(identity)) return w;
    return nullptr;
}

std::vector<QWidget*> Window::presentationWidgets() const {
    std::vector<QWidget*> out;
    for (const auto* p : core_->graph.presentations())
        if (auto it = core_->dialogs.find(p->identity); it != core_->dialogs.end() && it->second)
            out.push_back(it->second);
    return out;
}

}  // namespace platform::host
