// The window's core: its base environment, and its reconciling after each render, which brings the root canvas,
// the dialogs of the open presentations and the keyboard focus up to date.
#include "platform/host/WindowCore.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QUrl>

#include <algorithm>
#include <type_traits>

#include "platform/host/Canvas.h"
#include "platform/host/PresentationDialog.h"

namespace platform::host {

using namespace platform::ui;

namespace {

/// Visits the nodes a window shows (no hidden view, only the variant a fits node chose), parents first; `f`
/// is given each node, and its depth below `n` when it takes one.
template <class F>
void visitShown(const Node& n, F&& f, int depth = 0) {
    if (n.kind == NodeKind::hidden) return;
    if constexpr (std::is_invocable_v<F&, const Node&, int>)
        f(n, depth);
    else
        f(n);
    if (const Node* variant = n.shownVariant()) return visitShown(*variant, f, depth + 1);
    for (const auto& c : n.children) visitShown(*c, f, depth + 1);
}

/// A control a person fills in: a text field or a time field.
bool isField(const Node& n) { return n.kind == NodeKind::textField || n.kind == NodeKind::datePicker; }

/// Whether the focus may be given to `n` on the person's behalf: a field (not one they only go to by choice), a
/// menu, a button that destroys nothing.
bool takesFocus(const Node& n) {
    if (n.semantics.noDefaultFocus) return false;
    return isField(n) || n.kind == NodeKind::menu ||
           (n.kind == NodeKind::button && n.as<ButtonData>().role != ButtonRole::destructive);
}

/// Where the keyboard focus goes when a window or sheet opens, or when the control that had it goes: a field
/// whose focus binding holds, the first field to fill (text or time), a control marked for it (the button that
/// goes on, a dialog's way out; for a marked view that is no control, a group of choices, its first control),
/// the button Return runs, in that order. Never a destructive button; none when there is none of these.
const Node* preferredFocus(const Node& root) {
    const Node* bound = nullptr;
    const Node* marked = nullptr;
    const Node* field = nullptr;
    const Node* returnButton = nullptr;
    int markedGroup = -1;  // the depth of the marked group the visit is in; -1 outside one
    visitShown(root, [&](const Node& n, int depth) {
        if (depth <= markedGroup) markedGroup = -1;
        if (!n.isEnabled()) return;
        if (n.kind == NodeKind::textField) {
            const auto& d = n.as<TextFieldData>();
            if (!bound && d.focused && d.focused->get()) bound = &n;
        }
        if (!field && isField(n) && takesFocus(n)) field = &n;
        const bool control = n.kind == NodeKind::button || n.kind == NodeKind::menu || isField(n);
        if (!marked && n.semantics.defaultFocus && !control && markedGroup < 0) markedGroup = depth;
        if (!marked && (n.semantics.defaultFocus || markedGroup >= 0) && control && takesFocus(n)) marked = &n;
        if (!returnButton && n.kind == NodeKind::button) {
            const auto& d = n.as<ButtonData>();
            if (d.shortcut && d.shortcut->key == "return" && d.role != ButtonRole::destructive) returnButton = &n;
        }
    });
    return bound ? bound : field ? field : marked ? marked : returnButton;
}

/// The identities of the fields a window shows.
std::set<std::string> shownFields(const Node& root) {
    std::set<std::string> out;
    visitShown(root, [&](const Node& n) {
        if (isField(n)) out.insert(n.identity);
    });
    return out;
}

/// The buttons of a window or sheet that hold their keys. Of the shown, enabled buttons that answer the same
/// key (a sheet's Done and the Cancel of the PIN face inside it, both on Escape), only the innermost (the most
/// deeply nested; the later one between equals) holds it: Qt runs none of a key that two widgets of one window
/// hold, it only moves the focus between them.
std::set<std::string> shortcutHolders(const Node& root) {
    struct Holder {
        const Node* button;
        int depth;
    };
    std::map<std::pair<std::string, unsigned>, Holder> byKey;
    visitShown(root, [&](const Node& n, int depth) {
        if (n.kind != NodeKind::button || !n.isEnabled()) return;
        const auto& shortcut = n.as<ButtonData>().shortcut;
        if (!shortcut) return;
        auto [at, added] = byKey.try_emplace({shortcut->key, static_cast<unsigned>(shortcut->modifiers)},
                                             Holder{&n, depth});
        if (!added && depth >= at->second.depth) at->second = {&n, depth};
    });
    std::set<std::string> out;
    for (const auto& [key, holder] : byKey) out.insert(holder.button->identity);
    return out;
}

/// The part of `a` that lies in `b`.
Rect intersection(const Rect& a, const Rect& b) {
    const double left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    return {left, top, std::max(0.0, std::min(a.maxX(), b.maxX()) - left),
            std::max(0.0, std::min(a.maxY(), b.maxY()) - top)};
}

/// Calls `f` with each node a window shows, parents first, and whether it lies in the part on the screen now
/// (`view`, in the tree's coordinates): within the window, and within every scroll view around it as far as
/// the view is scrolled (a scroll view's content is laid out from the view's own top left). The controls inside
/// a switch are left out: the switch's own button is no place for the focus the program gives.
template <class F>
void visitOnScreen(const Node& n, const Canvas& canvas, F&& f, const Rect& view) {
    if (n.kind == NodeKind::hidden || n.kind == NodeKind::toggle) return;
    const Rect& r = n.frame;
    f(n, r.x >= view.x - 0.5 && r.y >= view.y - 0.5 && r.maxX() <= view.maxX() + 0.5 && r.maxY() <= view.maxY() + 0.5);
    Rect inner = view;
    if (n.kind == NodeKind::scroll) {
        const QPoint by = canvas.scrolledBy(n.identity);
        inner = intersection(view, r).offsetBy(by.x(), by.y());
    }
    if (const Node* variant = n.shownVariant()) return visitOnScreen(*variant, canvas, f, inner);
    for (const auto& c : n.children) visitOnScreen(*c, canvas, f, inner);
}

/// The first control on the screen that can take the focus (never a destructive button), and whether
/// `preferred`, when given, is on the screen.
std::pair<const Node*, bool> firstOnScreen(const Node& root, const Canvas& canvas, const Node* preferred = nullptr) {
    bool preferredShows = false;
    const Node* first = nullptr;
    const Rect window{canvas.paintedOrigin().x, canvas.paintedOrigin().y, static_cast<double>(canvas.width()),
                      static_cast<double>(canvas.height())};
    visitOnScreen(
        root, canvas,
        [&](const Node& n, bool shows) {
            if (&n == preferred) preferredShows = shows;
            if (!first && shows && n.isEnabled() && takesFocus(n)) first = &n;
        },
        window);
    return {first, preferredShows};
}

/// Where the focus goes instead of `preferred`, a button off the screen (below the part a scroll view shows,
/// or past the window's edge): the first control on the screen. None when `preferred` is on the screen, or is a
/// field to fill (which is scrolled to).
const Node* firstOnScreenInstead(const Node& root, const Node& preferred, const Canvas& canvas) {
    if (isField(preferred)) return nullptr;
    const auto [first, preferredShows] = firstOnScreen(root, canvas, &preferred);
    return preferredShows ? nullptr : first;
}

/// Whether the person types into `w`: a text field, a text editor, a time field.
bool typesText(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w);
}

/// The person's last input was a key (keyboardInUse()).
bool lastInputWasAKey = false;

/// Marks each key and each press of the pointer in any of the program's windows.
class KeyboardUseFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
            case QEvent::KeyPress: lastInputWasAKey = true; break;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::TouchBegin: lastInputWasAKey = false; break;
            default: break;
        }
        return QObject::eventFilter(watched, e);
    }
};

/// What assistive technology calls a popover: the name of the control it is attached to (its accessibility
/// label, else its words), found in `holder`, the tree the anchor lives in; empty when it has none.
std::string popoverName(const Node& holder, const std::string& anchorIdentity) {
    std::string name;
    holder.visit([&](const Node& n) {
        if (!name.empty()) return false;
        if (n.identity != anchorIdentity) return true;
        n.visit([&](const Node& x) {
            if (name.empty() && x.semantics.accessibilityLabel) name = *x.semantics.accessibilityLabel;
            return name.empty();
        });
        if (name.empty()) name = n.joinedText();
        return false;
    });
    return name;
}

/// Gives `w` the focus, and shows it within the scroll views around it.
void focusOn(QWidget* w) {
    if (!w->hasFocus()) w->setFocus(Qt::OtherFocusReason);
    Canvas::reveal(w);
}

}  // namespace

/// After a render of the window or sheet `top`: the focus goes where the hand goes next (preferredFocus) when
/// it opens, when the control that had the focus went, when a field to fill appeared while none has the focus,
/// and when the next step shows (the place to go changed) while no control has it. Otherwise it stays where the
/// person put it. Left to Qt, a lost focus goes to the next control in the chain, and an opening window's to
/// the first, whatever they are (a destructive button, "Not now"). Two cases keep the person's place:
/// - a control the render disabled while it had the focus (its request under way) keeps it in waiting: the
///   focus rests on the canvas and comes back once the control is enabled again (the request failed), unless
///   the person put it elsewhere meanwhile;
/// - fields that took the focus from a control when they appeared (a proof's face) give it back to that control
///   when the last of them goes: the button that asked for them (`ran`, pressed by a key or a click) while it
///   shows, else, when no button of this window or sheet ran, the control that had the focus.
void settleFocus(QWidget* top, Canvas& canvas, const Node& root, const QPointer<QWidget>& had, bool hadFocus,
                 const std::optional<QPointer<QWidget>>& ran, FocusWatch& watch) {
    auto fields = shownFields(root);
    const bool newField = std::any_of(fields.begin(), fields.end(),
                                      [&](const std::string& f) { return watch.fields.count(f) == 0; });
    watch.fields = std::move(fields);
    const Node* target = preferredFocus(root);
    const std::string targetID = target ? target->identity : std::string();
    const bool targetMoved = targetID != watch.target;
    watch.target = targetID;
    const auto isControl = [&](QWidget* w) { return w && w != top && !dynamic_cast<Canvas*>(w); };
    const bool opening = !watch.settled;
    watch.settled = true;
    if (hadFocus && isControl(had) && had->isVisibleTo(top) && !had->isEnabled()) {
        // Qt passed the focus on to the next control when the render disabled this one.
        watch.waitingFor = had;
        watch.waiting = true;
        canvas.setFocus(Qt::OtherFocusReason);
        return;
    }
    bool lost = hadFocus && (!had || !had->isVisibleTo(top));
    QWidget* now = top->focusWidget();
    const bool onControl = isControl(now) && now->isVisibleTo(top);
    if (watch.waiting) {
        // A control that went is hidden here, and deleted on a later turn.
        const bool went = !watch.waitingFor || !watch.waitingFor->isVisibleTo(top);
        if (onControl || went) {
            // The person went elsewhere, or the control went: as any lost focus then.
            lost = lost || went;
            watch.waiting = false;
        } else {
            if (watch.waitingFor->isEnabled()) {
                focusOn(watch.waitingFor);
                watch.waiting = false;
            }
            return;
        }
    }
    if (watch.fields.empty()) {
        QPointer<QWidget> back = std::exchange(watch.returnTo, nullptr);
        if (lost && back && back->isEnabled() && back->isVisibleTo(top)) {
            focusOn(back);
            return;
        }
    }
    const bool typing = onControl && typesText(now);
    // New fields take the focus from a control by their own focus binding, or by the rule below. A button that
    // went as they came (a pane that gave way to a proof) gets nothing back.
    const bool ranHere = ran && (!*ran || top->isAncestorOf(*ran));
    QWidget* from = ranHere ? ran->data() : had.data();
    const bool fromControl = newField && !lost && isControl(from) && from->isVisibleTo(top) && !typesText(from) &&
                             !watch.returnTo;
    if (fromControl && typing && now != from) watch.returnTo = from;
    const bool onStopgap = onControl && now == watch.stopgap;
    if (!opening && !lost && !(targetMoved && (!onControl || onStopgap)) && !(newField && !typing)) return;
    // The focus goes to what the person sees.
    if (target)
        if (const Node* shown = firstOnScreenInstead(root, *target, canvas)) target = shown;
    if (target)
        if (QWidget* w = canvas.widgetFor(target->identity); w && w->isEnabled() && w->isVisibleTo(top)) {
            if (fromControl && isField(*target)) watch.returnTo = from;
            watch.stopgap = nullptr;
            focusOn(w);
            return;
        }
    if (!opening && !lost) return;
    // Nothing to prefer: the first control the person sees, so that the focus never rests where nobody sees it
    // and Return does what the ring shows. The canvas holds it only in a window without such a control.
    if (const Node* first = firstOnScreen(root, canvas).first)
        if (QWidget* w = canvas.widgetFor(first->identity); w && w->isEnabled() && w->isVisibleTo(top)) {
            watch.stopgap = w;
            focusOn(w);
            return;
        }
    canvas.setFocus(Qt::OtherFocusReason);
}

bool keyboardInUse() { return lastInputWasAKey; }

void watchKeyboardUse() {
    static QPointer<QObject> filter;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (filter || !app) return;
    filter = new KeyboardUseFilter(app);
    app->installEventFilter(filter);
    // Scroll views take no Tab stop of their own: one scrolls to the control inside it that Tab leads to.
    QObject::connect(app, &QApplication::focusChanged, filter, [](QWidget*, QWidget* now) {
        if (now && lastInputWasAKey) Canvas::reveal(now);
    });
}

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
    rootCanvas->grantShortcuts(shortcutHolders(root));
    const std::optional<QPointer<QWidget>> ran = std::exchange(ranButton, std::nullopt);
    settleFocus(rootCanvas, *rootCanvas, root, hadFocus, rootHadFocus, ran, rootFocus);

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
            std::string named = p->title;
            if (named.empty() && popover) {
                const Node* holder = &root;
                for (const auto* q : presentations)
                    if (q->identity == p->parentIdentity) holder = q->content.get();
                named = popoverName(*holder, p->anchorIdentity);
            }
            dialog->setWindowTitle(QString::fromStdString(named.empty() ? options.title : named));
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
        d->canvas->grantShortcuts(shortcutHolders(*p->content));
        settleFocus(d, *d->canvas, *p->content, dialogFocus, dialogHadFocus, ran, d->focus);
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

}  // namespace platform::host
