#include "platform/system/X11ActiveWindow.h"

#include "platform/system/DesktopEntry.h"

#include <xcb/xcb.h>

#include <QSocketNotifier>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/foundation/Logger.h"
#include "platform/runtime/NoticeCenter.h"
#include "platform/system/AppActivity.h"

namespace platform {

namespace {

const Logger& log() {
    static const Logger logger("watch");
    return logger;
}

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

std::string lowered(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

std::string applicationForWindow(const std::string& gtkApplicationID, const std::string& instance,
                                 const std::string& windowClass) {
    for (const auto& candidate : {gtkApplicationID, windowClass, instance, lowered(windowClass), lowered(instance)})
        if (desktopEntryInstalled(candidate)) return candidate;
    return gtkApplicationID.empty() ? windowClass : gtkApplicationID;
}

struct X11ActiveWindow::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t active = 0;
    xcb_atom_t gtkID = 0;
    xcb_atom_t utf8 = 0;

    ~Connection() {
        if (c) xcb_disconnect(c);
    }
    xcb_atom_t atom(const char* name) {
        auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
        return reply ? reply->atom : 0;
    }
    /// The bytes of a property of `window`, none when it has none.
    std::optional<std::string> property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        auto cookie = xcb_get_property(c, 0, window, name, type, 0, 1024);
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr), &std::free);
        if (!reply || reply->type == XCB_NONE) return std::nullopt;
        int length = xcb_get_property_value_length(reply.get());
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           static_cast<std::size_t>(length));
    }
};

X11ActiveWindow::X11ActiveWindow(NoticeCenter& workspace, std::string display)
    : workspace_(workspace), display_(std::move(display)) {}

X11ActiveWindow::~X11ActiveWindow() {
    delete notifier_;
    delete x_;
}

bool X11ActiveWindow::start() {
    if (x_) return true;
    const char* session = std::getenv("XDG_SESSION_TYPE");
    if (session && std::string(session) == "wayland") return false;
    auto x = std::make_unique<Connection>();
    x->c = xcb_connect(display_.empty() ? nullptr : display_.c_str(), nullptr);
    if (!x->c || xcb_connection_has_error(x->c)) return false;
    const xcb_setup_t* setup = xcb_get_setup(x->c);
    auto screen = xcb_setup_roots_iterator(setup);
    if (!screen.data) return false;
    x->root = screen.data->root;
    x->active = x->atom("_NET_ACTIVE_WINDOW");
    x->gtkID = x->atom("_GTK_APPLICATION_ID");
    x->utf8 = x->atom("UTF8_STRING");
    std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(x->c, x->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x->c);
    x_ = x.release();
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(x_->c), QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { readEvents(); });
    if (auto window = x_->property(x_->root, x_->active, XCB_ATOM_WINDOW); window && window->size() >= 4) {
        activeWindowChanged();
    }
    log().info("app activity: following the X11 active window");
    return true;
}

void X11ActiveWindow::readEvents() {
    bool changed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(x_->c)) {
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
            auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (notify->window == x_->root && notify->atom == x_->active) changed = true;
        }
        std::free(event);
    }
    if (xcb_connection_has_error(x_->c)) {
        notifier_->setEnabled(false);
        log().error("app activity: the X11 connection was lost");
        return;
    }
    if (changed) activeWindowChanged();
}

void X11ActiveWindow::activeWindowChanged() {
    auto bytes = x_->property(x_->root, x_->active, XCB_ATOM_WINDOW);
    if (!bytes || bytes->size() < sizeof(xcb_window_t)) return;
    xcb_window_t window = 0;
    std::memcpy(&window, bytes->data(), sizeof window);
    if (window == 0) return;
    std::string gtk = x_->property(window, x_->gtkID, x_->utf8).value_or("");
    std::string instance, windowClass;
    if (auto names = x_->property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)) {
        auto nul = names->find('\0');
        instance = names->substr(0, nul);
        if (nul != std::string::npos) {
            windowClass = names->substr(nul + 1);
            if (auto end = windowClass.find('\0'); end != std::string::npos) windowClass.resize(end);
        }
    }
    std::string id = applicationForWindow(gtk, instance, windowClass);
    if (id.empty() || front_ == id) return;
    front_ = id;
    workspace_.post(app_notice::didActivateApplication, {{app_notice::applicationKey, id}});
}

}  // namespace platform
