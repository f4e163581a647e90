// The Qt widgets a canvas lays over its controls (buttons, tap areas, text fields, time boxes, native views) and
// the Canvas members that make them or bring them up to date. A button's or tap area's widget is a transparent
// hit area over the label the canvas paints; the text and time boxes draw themselves.
#include <QAbstractButton>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimeEdit>
#include <QUtf8StringView>

#include "platform/foundation/Data.h"
#include "platform/host/Canvas.h"
#include "platform/host/MenuBuilder.h"
#include "platform/host/NativeViews.h"
#include "platform/host/QtConvert.h"

namespace platform::host {

using namespace platform::ui;

namespace {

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

}  // namespace

/// A button's hit area: transparent, its label is painted by the canvas below, and so is its keyboard focus
/// (a ring around it reaches past the widget's own area).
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
    /// Return never runs it, focused or not.
    bool destructive = false;
    /// The key its view gives it; the window decides whether it holds it (holdShortcut).
    QKeySequence wantedShortcut;
    /// The ring of its keyboard focus in the widget's coordinates, around the shape that fills it (a capsule,
    /// a rounded box) and clear of it; empty for a button drawn as text alone, whose focus is a line under
    /// its label (`labelLine`).
    QPainterPath ring;
    QLineF labelLine;

    void holdShortcut(bool holds) {
        const QKeySequence key = holds ? wantedShortcut : QKeySequence();
        if (shortcut() != key) setShortcut(key);
    }
    bool showsFocusRing() const { return hasFocus() && hasKeyboardFocusRing_; }
    /// Draws the focus on the canvas under it, whose painter is in the canvas's coordinates.
    void paintFocus(QPainter& p, ui::ColorScheme scheme) const {
        p.save();
        p.translate(pos());
        p.setRenderHint(QPainter::Antialiasing);
        // Opaque, and apart from the fill by a gap of the ground: plain on a filled capsule of any colour.
        p.setPen(QPen(scheme == ui::ColorScheme::dark ? QColor(0x6E, 0x9A, 0xFF) : QColor(0x1F, 0x5B, 0xFF), ringWidth,
                      Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        if (!ring.isEmpty())
            p.drawPath(ring);
        else if (!labelLine.isNull())
            p.drawLine(labelLine);
        p.restore();
    }
    /// Where the focus is drawn, in the canvas's coordinates.
    QRect focusArea() const {
        const QRectF shape = ring.isEmpty() ? QRectF(labelLine.p1(), labelLine.p2()).normalized() : ring.boundingRect();
        return shape.adjusted(-ringWidth, -ringWidth, ringWidth, ringWidth).toAlignedRect().translated(pos());
    }
    static constexpr double ringWidth = 2.5;

protected:
    // The canvas under it paints its label and its focus.
    void paintEvent(QPaintEvent*) override {}
    bool event(QEvent* e) override {
        // Return is the focused button's, before any button of the window that has it as its shortcut.
        if (e->type() == QEvent::ShortcutOverride && isReturn(*static_cast<QKeyEvent*>(e))) {
            e->accept();
            return true;
        }
        return QAbstractButton::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (!isReturn(*e)) return QAbstractButton::keyPressEvent(e);
        // Return presses the focused button as Space does; a destructive one it leaves alone.
        if (!destructive && !e->isAutoRepeat()) click();
        e->accept();
    }
    void focusInEvent(QFocusEvent* e) override {
        // While the person is on the keyboard, the focus shows wherever it goes: by Tab, or where the program
        // puts it (the next step, a window opened by a key, the control a failed request gives it back to).
        // A click never brings it.
        hasKeyboardFocusRing_ = e->reason() != Qt::MouseFocusReason && keyboardInUse();
        QAbstractButton::focusInEvent(e);
        repaintFocus();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QAbstractButton::focusOutEvent(e);
        repaintFocus();
    }
    void moveEvent(QMoveEvent* e) override {
        if (showsFocusRing() && parentWidget()) parentWidget()->update(focusArea().translated(e->oldPos() - pos()));
        QAbstractButton::moveEvent(e);
        repaintFocus();
    }
    // The ring is for the keyboard: a click on a control that has it puts it away.
    void mousePressEvent(QMouseEvent* e) override {
        if (std::exchange(hasKeyboardFocusRing_, false)) repaintFocus(true);
        QAbstractButton::mousePressEvent(e);
    }

private:
    static bool isReturn(const QKeyEvent& e) {
        return (e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter) &&
               (e.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    }
    /// Asks the canvas to paint the ring's area again (`always`: also when it shows no ring now).
    void repaintFocus(bool always = false) {
        if (parentWidget() && (always || hasKeyboardFocusRing_)) parentWidget()->update(focusArea());
    }
    void setPressed(bool down) {
        if (down)
            core_->pressed.insert(id_);
        else
            core_->pressed.erase(id_);
        if (parentWidget()) parentWidget()->update();
    }
    void run() {
        core_->ranButton = QPointer<QWidget>(this);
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
        submit_ = env.onSubmit;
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

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // The box takes in what was typed first; Return then submits the time, as a text field submits its text.
        QTimeEdit::keyPressEvent(e);
        const bool isReturn = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        if (!isReturn || !submit_) return;
        e->accept();
        auto submit = submit_;  // the widget may be replaced while it runs
        submit();
        core_->afterAction();
    }

private:
    CoreRef core_;
    DatePickerData data_;
    std::function<void()> submit_;
    bool applying_ = false;
};

/// Where a button draws its keyboard focus: a ring around the shape that fills it (a capsule, a rounded box),
/// a gap away from it, else a line under its label.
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
    b.ring = QPainterPath();
    b.labelLine = QLineF();
    if (background) {
        constexpr double gap = 2;
        const double out = gap + ButtonWidget::ringWidth / 2;
        Shape around = background->as<ShapeData>().shape;
        if (around.kind == Shape::Kind::roundedRectangle) around.cornerRadius += out;
        b.ring = toQPath(around.path(background->frame.insetBy(-out))).translated(-origin);
    } else if (!label.isEmpty()) {
        const double y = std::min(label.bottom() + 1, origin.y() + n.frame.height - 1) - origin.y();
        b.labelLine = QLineF(label.left() - origin.x(), y, label.right() - origin.x(), y);
    }
}

Canvas::Placed Canvas::buttonWidget(const Node& n) {
    std::string k = widgetKey(n, n.kind == NodeKind::menu ? "menu" : "button");
    auto* b = widget<ButtonWidget>(k, [&] { return new ButtonWidget(this, core_, n.identity); });
    if (n.kind == NodeKind::button) {
        const auto& d = n.as<ButtonData>();
        b->action = d.action;
        b->isMenu = false;
        b->destructive = d.role == ButtonRole::destructive;
        b->wantedShortcut = d.shortcut ? toKeySequence(*d.shortcut) : QKeySequence();
    } else {
        b->menu = n.as<MenuData>().items;
        b->isMenu = true;
        b->destructive = false;
        b->wantedShortcut = QKeySequence();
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

void Canvas::grantShortcuts(const std::set<std::string>& holders) {
    for (const auto& [key, w] : widgets_) {
        if (auto* b = dynamic_cast<ButtonWidget*>(w.data())) {
            b->holdShortcut(holders.count(key.substr(0, key.rfind('#'))) != 0);
        } else if (auto* scroll = qobject_cast<QScrollArea*>(w.data())) {
            if (auto* inner = dynamic_cast<Canvas*>(scroll->widget())) inner->grantShortcuts(holders);
        }
    }
}

void Canvas::paintFocus(QPainter& p, ColorScheme scheme) const {
    for (QObject* child : children())
        if (auto* b = dynamic_cast<ButtonWidget*>(child); b && b->showsFocusRing()) b->paintFocus(p, scheme);
}

}  // namespace platform::host
