#pragma once
// A window that shows a view tree with Qt Widgets.
//
//     platform::host::Window window([&] { return HomeLayout(state(), actions); }, {.title = "Vestagon"});
//     window.graph().observe(store);   // re-rendered on the next loop turn after each change
//     window.show();
//
// Shapes, texts, symbols and pictures are painted; controls get Qt widgets laid over their frames (buttons,
// text fields, menus, scroll areas). After every render the widgets are matched to the tree by identity:
// a widget whose view keeps its identity is kept, so focus, typed text and the cursor survive re-rendering.
// Sheets, alerts and confirmation dialogs open as modal child windows and close when their binding goes
// false; closing one (Escape, the close button) sets its binding false. Runs on the main actor with a
// LiveRuntime on Qt's event loop. On the offscreen platform (QT_QPA_PLATFORM=offscreen) every window can be
// written to a PNG.
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"
#include "platform/ui/ViewGraph.h"

namespace platform::host {

struct WindowOptions {
    std::string title = {};
    /// Content size; none: the root's ideal size (and the window follows it).
    std::optional<ui::Size> size = std::nullopt;
    /// The person may resize the window; the root is offered the new size.
    bool resizable = false;
    /// Forces a colour scheme; none follows the desktop.
    std::optional<ui::ColorScheme> colorScheme = std::nullopt;
};

/// The desktop's colour scheme, from the application palette.
ui::ColorScheme systemColorScheme();

class Window {
public:
    explicit Window(std::function<ui::View()> root, WindowOptions options = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    ui::ViewGraph& graph();
    QWidget* widget() const;

    void show();
    /// Shows the window in front of the others and gives it the keyboard.
    void activate();
    void close();
    void setTitle(const std::string& title);
    bool isVisible() const;
    void setColorScheme(std::optional<ui::ColorScheme> scheme);

    /// Renders now when anything changed and brings the widgets up to date.
    void update();
    /// The window as it looks, at `scale` pixels per point.
    QImage snapshot(double scale = 1);
    /// Writes snapshot(scale) as a PNG; false when the file could not be written.
    bool savePNG(const std::string& path, double scale = 1);
    /// The Qt widget standing for the view of that identity (a text field's editor, a button), if any.
    QWidget* widgetFor(const std::string& identity) const;
    /// The windows of the sheets, alerts, dialogs and popovers that are open, outermost first.
    std::vector<QWidget*> presentationWidgets() const;

    /// Keeps the window above other windows (where the desktop allows it), or lets it sink again.
    void setFloating(bool floating);
    /// Hides the title bar's close button (the desktop's own close command still asks shouldClose).
    void setCloseButtonHidden(bool hidden);
    /// Ends the sheets, alerts, dialogs and popovers that are open (their bindings go false).
    void endPresentations();

    /// Asked when the person closes the window; false refuses the close. None: it closes.
    std::function<bool()> shouldClose;
    /// Called when the person closes the window.
    std::function<void()> onClose;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

/// The image of any widget (a presentation's window) at `scale` pixels per point.
QImage snapshotOf(QWidget* widget, double scale = 1);

/// The image of a view at its ideal size, drawn without a window ground (icons, previews).
QImage renderView(const ui::View& view, double scale = 1, std::optional<ui::ColorScheme> scheme = std::nullopt);

}  // namespace platform::host
