#pragma once
// Applications brought to the front, from X11's active window (_NET_ACTIVE_WINDOW on the root window, kept
// by the window manager). The window's application is its _GTK_APPLICATION_ID, else its WM_CLASS, matched to
// a desktop entry's id where one is installed. Each change is posted as an activation on the workspace
// centre (platform/system/AppActivity.h). Not started in a Wayland session, where X11 sees only some windows.
#include <QObject>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;

namespace platform {

class NoticeCenter;

/// The desktop-file id for a window's names: the first of the GTK application id, the class and the
/// instance (as written, then in lower case) that names an installed entry; else the GTK application id,
/// else the class. Empty when the window has no names.
std::string applicationForWindow(const std::string& gtkApplicationID, const std::string& instance,
                                 const std::string& windowClass);

class X11ActiveWindow : public QObject {
    Q_OBJECT
public:
    /// `display` empty: $DISPLAY.
    explicit X11ActiveWindow(NoticeCenter& workspace, std::string display = {});
    ~X11ActiveWindow() override;

    /// Connects and follows the active window; false without an X11 display (or in a Wayland session).
    bool start();
    /// The application in front, as last seen.
    std::optional<std::string> front() const { return front_; }

private:
    void readEvents();
    void activeWindowChanged();

    struct Connection;
    NoticeCenter& workspace_;
    std::string display_;
    Connection* x_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    std::optional<std::string> front_;
};

}  // namespace platform
