#pragma once
// What a window's canvases, control widgets and dialogs share: the window's core (its view graph, its options,
// its open dialogs, the controls held down) and where the focus of each window or sheet was after its last
// render. Internal to platform/host; everything runs on the main actor.
#include <QDialog>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/host/Window.h"

namespace platform::host {

class Canvas;

/// What the focus of one window or sheet was after its last render.
struct FocusWatch {
    bool settled = false;
    std::set<std::string> fields;
    /// The identity of the control preferredFocus chose; empty for none.
    std::string target;
    /// The control a render disabled while it had the focus (a request under way): the focus waits on the
    /// canvas and goes back to it once it is enabled again. `waiting` holds while the focus waits, also for a
    /// control that went meanwhile.
    QPointer<QWidget> waitingFor;
    bool waiting = false;
    /// The control fields took the focus from when they appeared; it gets it back when the last of them goes.
    QPointer<QWidget> returnTo;
    /// The first control shown, given the focus for want of a control to prefer: one that comes later (a button
    /// enabled by a tick) takes it from there, as from no control.
    QPointer<QWidget> stopgap;
};

struct Window::Core : std::enable_shared_from_this<Window::Core> {
    explicit Core(std::function<ui::View()> root) : graph(std::move(root)) {}
    ui::ViewGraph graph;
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
    ui::Environment baseEnvironment() const;
    bool isPressed(const std::string& identity) const;
    std::set<std::string> pressed;
    FocusWatch rootFocus;
    /// The button whose action ran since the last render (null once it went): what asked for the fields that
    /// render may show, by a key or a click (which gives it no focus). Cleared by each render.
    std::optional<QPointer<QWidget>> ranButton;
};

using CoreRef = std::shared_ptr<Window::Core>;

/// Whether the person is on the keyboard: the last input to any of the program's windows was a key, not a press
/// of the pointer. A control that gets the focus meanwhile, from the person or from the program, shows it.
bool keyboardInUse();
/// Watches the program's input for keyboardInUse(), and shows each control the keyboard focus goes to meanwhile
/// within the scroll views around it; once, with the first window.
void watchKeyboardUse();

}  // namespace platform::host
