#pragma once
// A window as the program's window manager sees it: made from a title and a root view, presented at the
// normal or the floating level, closed from code or by the person, with the close asked for first.
//
//     auto window = platform::host::makeManagedWindow({.title = "Vestagon", .root = [] { return ...; }});
//     window->shouldClose = [] { return false; };          // the person cannot close it
//     window->willClose = [] { /* bookkeeping */ };        // every close, from code or by the person
//     window->present(/*floating*/ true);
//
// Main actor only. The live window is a platform::host::Window; tests make recording fakes (no Qt). A
// window whose size is not given takes its root's fitting size and follows it as its content changes (a
// proof's next step), growing and shrinking from the top left corner, which stays where it is unless the
// window would reach past the screen's bottom edge: then it moves up as far as it must. "Floating"
// keeps the window above others where the desktop allows it (a Wayland compositor may ignore the hint).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

namespace platform::host {

struct ManagedWindowSpec {
    std::string title = {};
    std::function<ui::View()> root = nullptr;
    /// Content size; none: the root's fitting size, followed as it changes.
    std::optional<ui::Size> size = std::nullopt;
    std::optional<ui::Size> minimumSize = std::nullopt;
    bool resizable = false;
    /// Under this name the window's frame is kept in the user defaults and restored when it is made.
    std::string frameAutosaveName = {};
};

class ManagedWindow {
public:
    virtual ~ManagedWindow() = default;

    /// Shows the window in front at the normal or the floating level and gives it the keyboard.
    virtual void present(bool floating) = 0;
    /// Closes the window from code: never refused; willClose runs.
    virtual void close() = 0;
    virtual bool isVisible() const = 0;
    virtual bool isKey() const = 0;
    virtual void makeKeyAndOrderFront() = 0;
    virtual void setCloseButtonHidden(bool hidden) = 0;
    /// Ends the sheets, alerts and dialogs open on the window (their bindings go false).
    virtual void endSheets() = 0;
    /// True while a sheet, alert or dialog is open on it.
    virtual bool hasSheet() const = 0;

    /// Asked before the person closes the window; false refuses the close. None: always closes.
    std::function<bool()> shouldClose;
    /// Runs once for every close, from code or by the person, before the window goes.
    std::function<void()> willClose;
};

using ManagedWindowMaker = std::function<std::unique_ptr<ManagedWindow>(ManagedWindowSpec)>;

/// A live window on the Qt host.
std::unique_ptr<ManagedWindow> makeManagedWindow(ManagedWindowSpec spec);

}  // namespace platform::host
