#include "platform/host/Accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QPointer>

#include <algorithm>
#include <map>
#include <memory>

#include "platform/host/QtConvert.h"

namespace platform::host {

using namespace platform::ui;

namespace {

bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\n") == std::string::npos; }

void collect(const Node& n, bool heading, double opacity, std::vector<PaintedText>& out) {
    if (n.semantics.accessibilityHidden) return;
    heading = heading || (n.semantics.traits & traitHeader) != 0;
    switch (n.kind) {
        case NodeKind::hidden:
        case NodeKind::button:
        case NodeKind::toggle:
        case NodeKind::textField:
        case NodeKind::datePicker:
        case NodeKind::menu:
        case NodeKind::scroll:
        case NodeKind::native: return;
        case NodeKind::fits:
            if (const Node* variant = n.shownVariant()) collect(*variant, heading, opacity, out);
            return;
        case NodeKind::opacity:
            opacity *= n.as<OpacityData>().value;
            if (opacity < 0.05) return;
            break;
        default: break;
    }
    if (n.semantics.accessibilityLabel || n.kind == NodeKind::text) {
        const std::string& text = n.semantics.accessibilityLabel ? *n.semantics.accessibilityLabel
                                                                 : n.as<TextData>().text;
        if (!isBlank(text)) out.push_back({text, n.frame, heading});
        return;
    }
    for (const auto& c : n.children) collect(*c, heading, opacity, out);
}

QRect toCanvasRect(const Rect& r, Point origin) {
    return QRectF(r.x - origin.x, r.y - origin.y, r.width, r.height).toAlignedRect();
}

/// A text the canvas paints: a label or a heading with no widget of its own.
class PaintedTextInterface : public QAccessibleInterface {
public:
    PaintedTextInterface(QWidget* canvas, PaintedText text, QRect rect)
        : canvas_(canvas), text_(std::move(text)), rect_(rect) {}

    void moveTo(QRect rect) { rect_ = rect; }
    const PaintedText& painted() const { return text_; }

    bool isValid() const override { return canvas_; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return canvas_ ? canvas_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return canvas_ ? QAccessible::queryAccessibleInterface(canvas_) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? QString::fromStdString(text_.text) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!canvas_) return {};
        return QRect(canvas_->mapToGlobal(rect_.topLeft()), rect_.size());
    }
    QAccessible::Role role() const override { return text_.heading ? QAccessible::Heading : QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        if (!canvas_ || !canvas_->isVisible()) s.invisible = true;
        if (canvas_ && !canvas_->visibleRegion().intersects(rect_)) s.offscreen = true;
        return s;
    }

private:
    QPointer<QWidget> canvas_;
    PaintedText text_;
    QRect rect_;
};

class CanvasInterface;
/// The canvases that have an interface, so that a render updates what assistive technology reads.
std::map<QWidget*, CanvasInterface*>& described() {
    static std::map<QWidget*, CanvasInterface*> canvases;
    return canvases;
}

/// A canvas: its controls' widgets, then the texts it paints. A top-level canvas is the window's frame.
class CanvasInterface : public QAccessibleWidget {
public:
    explicit CanvasInterface(QWidget* canvas) : QAccessibleWidget(canvas, QAccessible::Client), canvas_(canvas) {
        described()[canvas] = this;
        // A canvas hidden on its way out may still point at a tree that is gone: it is read at its next render.
        if (canvas->isVisible()) refresh(false);
    }
    ~CanvasInterface() override {
        described().erase(canvas_);
        for (auto id : texts_) QAccessible::deleteAccessibleInterface(id);
    }

    QAccessible::Role role() const override { return widget()->isWindow() ? QAccessible::Window : QAccessible::Client; }

    int childCount() const override { return QAccessibleWidget::childCount() + static_cast<int>(texts_.size()); }
    QAccessibleInterface* child(int index) const override {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets) return QAccessibleWidget::child(index);
        const auto at = static_cast<std::size_t>(index - widgets);
        return at < texts_.size() ? QAccessible::accessibleInterface(texts_[at]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child && !child->object()) {
            for (std::size_t i = 0; i < texts_.size(); ++i)
                if (QAccessible::accessibleInterface(texts_[i]) == child)
                    return QAccessibleWidget::childCount() + static_cast<int>(i);
            return -1;
        }
        return QAccessibleWidget::indexOfChild(child);
    }

    /// Reads the canvas's texts again: a text that stays keeps its element; `announce` tells the bus.
    void refresh(bool announce) {
        auto* content = dynamic_cast<PaintedContent*>(widget());
        const Node* root = content ? content->paintedRoot() : nullptr;
        std::vector<PaintedText> now = root ? paintedTexts(*root) : std::vector<PaintedText>{};
        const Point origin = content ? content->paintedOrigin() : Point{};

        std::vector<QAccessible::Id> before = std::move(texts_);
        texts_.clear();
        for (const auto& text : now) {
            const QRect rect = toCanvasRect(text.frame, origin);
            auto kept = std::find_if(before.begin(), before.end(), [&](QAccessible::Id id) {
                auto* old = static_cast<PaintedTextInterface*>(QAccessible::accessibleInterface(id));
                return old && old->painted().text == text.text && old->painted().heading == text.heading;
            });
            if (kept != before.end()) {
                static_cast<PaintedTextInterface*>(QAccessible::accessibleInterface(*kept))->moveTo(rect);
                texts_.push_back(*kept);
                before.erase(kept);
                continue;
            }
            auto* made = new PaintedTextInterface(widget(), text, rect);
            texts_.push_back(QAccessible::registerAccessibleInterface(made));
            if (announce) {
                QAccessibleEvent created(made, QAccessible::ObjectCreated);
                QAccessible::updateAccessibility(&created);
            }
        }
        for (auto id : before) {
            if (announce)
                if (QAccessibleInterface* gone = QAccessible::accessibleInterface(id)) {
                    QAccessibleEvent destroyed(gone, QAccessible::ObjectDestroyed);
                    QAccessible::updateAccessibility(&destroyed);
                }
            QAccessible::deleteAccessibleInterface(id);
        }
    }

private:
    /// The key in described(): the widget may be half destroyed when the interface goes.
    QWidget* canvas_;
    std::vector<QAccessible::Id> texts_;
};

/// A canvas's button: a push button, or a check box with its state when it is checkable.
class ButtonInterface : public QAccessibleWidget {
public:
    explicit ButtonInterface(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::PushButton) {}

    QAccessible::Role role() const override {
        return button()->isCheckable() ? QAccessible::CheckBox : QAccessible::PushButton;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.pressed = button()->isDown();
        if (button()->isCheckable()) {
            s.checkable = true;
            s.checked = button()->isChecked();
        }
        return s;
    }
    QStringList actionNames() const override {
        return QStringList{button()->isCheckable() ? toggleAction() : pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action != pressAction() && action != toggleAction()) return QAccessibleWidget::doAction(action);
        if (button()->isEnabled()) button()->click();
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        if (action != pressAction() && action != toggleAction()) return QAccessibleWidget::keyBindingsForAction(action);
        return button()->shortcut().isEmpty() ? QStringList{}
                                              : QStringList{button()->shortcut().toString(QKeySequence::NativeText)};
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

/// A canvas's field, described as Qt describes a line edit: an editable text whose characters a secure
/// field keeps to itself. A text set through the bus arrives in the bus message's own buffer, which the
/// message frees as it is; in a secure field it is overwritten once the field has taken its copy.
class FieldInterface : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
public:
    explicit FieldInterface(QLineEdit* field) : QAccessibleWidget(field, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = field()->isReadOnly();
        s.editable = !field()->isReadOnly();
        s.passwordEdit = secure();
        s.selectableText = true;
        return s;
    }
    QString text(QAccessible::Text t) const override {
        QString said = t == QAccessible::Value ? field()->displayText() : QString();
        if (said.isEmpty()) said = QAccessibleWidget::text(t);
        if (said.isEmpty() && t == QAccessible::Description) said = field()->placeholderText();
        return said;
    }
    void setText(QAccessible::Text t, const QString& text) override {
        if (t == QAccessible::Value)
            replaceText(0, characterCount(), text);
        else
            QAccessibleWidget::setText(t, text);
    }

    // QAccessibleTextInterface: a secure field tells its length and cursor, never its characters.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index == 0 && field()->hasSelectedText()) {
            *start = field()->selectionStart();
            *end = field()->selectionEnd();
        }
    }
    int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0) field()->deselect();
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0) field()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return field()->cursorPosition(); }
    void setCursorPosition(int position) override { field()->setCursorPosition(position); }
    QString text(int start, int end) const override {
        if (secure() || start > end) return {};
        return field()->text().mid(start, end - start);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
        if (secure()) return nothing(start, end);
        return QAccessibleTextInterface::textBeforeOffset(offset, type, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
        if (secure()) return nothing(start, end);
        return QAccessibleTextInterface::textAfterOffset(offset, type, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
        if (secure()) return nothing(start, end);
        return QAccessibleTextInterface::textAtOffset(offset, type, start, end);
    }
    int characterCount() const override { return static_cast<int>(field()->text().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint& point) const override {
        return field()->cursorPositionAt(field()->mapFromGlobal(point));
    }
    void scrollToSubstring(int start, int end) override {
        field()->setCursorPosition(end);
        field()->setCursorPosition(start);
    }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

    // QAccessibleEditableTextInterface
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override {
        const QString before = field()->text();
        QString after(before);
        after.replace(start, end - start, text);
        if (!secure()) return field()->setText(after);
        // The field's old buffer and the bus's are let go once the field holds `after`, a buffer of its own.
        wipeCharacters(before);
        field()->setText(after);
        if (text.constData() != field()->text().constData()) wipeCharacters(text);
    }

private:
    QLineEdit* field() const { return static_cast<QLineEdit*>(widget()); }
    bool secure() const { return field()->echoMode() != QLineEdit::Normal; }
    static QString nothing(int* start, int* end) {
        *start = *end = -1;
        return {};
    }
};

/// The application: its windows, as Qt lists them, and the popups that are open. Qt leaves popups out, so a
/// menu opened from the tray (it has no window of ours to belong to) or a window's popover (the clip's player)
/// could not be found or read.
class ApplicationInterface : public QAccessibleApplication {
public:
    int childCount() const override { return QAccessibleApplication::childCount() + static_cast<int>(popups().size()); }
    QAccessibleInterface* child(int index) const override {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows) return QAccessibleApplication::child(index);
        const auto open = popups();
        const auto at = static_cast<std::size_t>(index - windows);
        return at < open.size() ? QAccessible::queryAccessibleInterface(open[at]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (int i = QAccessibleApplication::indexOfChild(child); i >= 0) return i;
        const auto open = popups();
        for (std::size_t i = 0; i < open.size(); ++i)
            if (child && child->object() == open[i]) return QAccessibleApplication::childCount() + static_cast<int>(i);
        return -1;
    }

private:
    static std::vector<QWidget*> popups() {
        std::vector<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowType() == Qt::Popup && w->isVisible()) out.push_back(w);
        return out;
    }
};

QAccessibleInterface* describe(const QString& className, QObject* object) {
    if (object && object == qApp && className == QLatin1String("QApplication")) return new ApplicationInterface;
    if (!object || !object->isWidgetType()) return nullptr;
    // The canvas's own widgets have no meta-object of their own: they go by their Qt base's name.
    if (className == QLatin1String("QAbstractButton"))
        return new ButtonInterface(static_cast<QAbstractButton*>(object));
    if (className == QLatin1String("QLineEdit") && dynamic_cast<CanvasField*>(object))
        return new FieldInterface(static_cast<QLineEdit*>(object));
    if (className == QLatin1String("QWidget") && dynamic_cast<PaintedContent*>(object))
        return new CanvasInterface(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

std::vector<PaintedText> paintedTexts(const Node& root) {
    std::vector<PaintedText> out;
    collect(root, false, 1.0, out);
    return out;
}

std::optional<bool> checkState(const Node& button, const Node* toggle) {
    if (toggle && toggle->kind == NodeKind::toggle) return toggle->as<ToggleData>().isOn.get();
    if (button.semantics.traits & traitToggle) return (button.semantics.traits & traitSelected) != 0;
    return std::nullopt;
}

void installAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(describe);
        // The application may have been described before the factory was there: described again.
        if (qApp)
            if (QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
                app && !dynamic_cast<ApplicationInterface*>(app)) {
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(app));
                QAccessible::queryAccessibleInterface(qApp);
            }
        return true;
    }();
    (void)installed;
}

void nameForAssistiveTechnology(QWidget* widget, const QString& name) {
    if (widget->accessibleName() != name) widget->setAccessibleName(name);
}

void paintedContentChanged(QWidget* canvas) {
    if (auto it = described().find(canvas); it != described().end()) it->second->refresh(true);
}

}  // namespace platform::host
