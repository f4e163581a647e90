#include "platform/host/ManagedWindow.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <sstream>

#include "platform/foundation/Defaults.h"
#include "platform/host/Window.h"

namespace platform::host {

namespace {

std::string frameKey(const std::string& name) { return "window.frame." + name; }

/// A window that grows with its content keeps its top left corner, but moves up as far as it must to keep
/// its bottom on the screen: a step that grows it past the screen's edge would hide its buttons there.
class KeepsOnScreen final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow())
                if (auto* screen = w->screen()) {
                    const QRect area = screen->availableGeometry();
                    const QRect frame = w->frameGeometry();
                    if (frame.bottom() > area.bottom() && frame.top() > area.top())
                        w->move(frame.left(), std::max(area.top(), frame.top() - (frame.bottom() - area.bottom())));
                }
        return QObject::eventFilter(watched, event);
    }
};

class HostManagedWindow final : public ManagedWindow {
public:
    explicit HostManagedWindow(ManagedWindowSpec spec)
        : spec_(std::move(spec)),
          window_(spec_.root, WindowOptions{.title = spec_.title, .size = spec_.size, .resizable = spec_.resizable}) {
        window_.shouldClose = [this] { return !shouldClose || shouldClose(); };
        window_.onClose = [this] { closing(); };
        auto* w = window_.widget();
        if (!spec_.size) w->installEventFilter(new KeepsOnScreen(w));
        if (spec_.minimumSize) w->setMinimumSize(QSizeF(spec_.minimumSize->width, spec_.minimumSize->height).toSize());
        if (!restoreFrame()) centre();
    }
    ~HostManagedWindow() override { saveFrame(); }

    void present(bool floating) override {
        window_.setFloating(floating);
        window_.activate();
        // Once more on the next turn: a window shown while the program was not active may not have the keyboard.
        QTimer::singleShot(0, window_.widget(), [w = window_.widget()] {
            if (w->isVisible()) {
                w->raise();
                w->activateWindow();
            }
        });
    }
    void close() override {
        if (closed_) return;
        window_.close();
        closing();
    }
    bool isVisible() const override { return window_.isVisible(); }
    bool isKey() const override { return window_.widget() && window_.widget()->isActiveWindow(); }
    void makeKeyAndOrderFront() override { window_.activate(); }
    void setCloseButtonHidden(bool hidden) override { window_.setCloseButtonHidden(hidden); }
    void endSheets() override { window_.endPresentations(); }
    bool hasSheet() const override { return !window_.presentationWidgets().empty(); }

private:
    void closing() {
        if (closed_) return;
        closed_ = true;
        saveFrame();
        if (willClose) willClose();
    }
    void centre() {
        auto* w = window_.widget();
        if (auto* screen = QGuiApplication::primaryScreen()) {
            QRect area = screen->availableGeometry();
            w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
        }
    }
    bool restoreFrame() {
        if (spec_.frameAutosaveName.empty()) return false;
        auto text = Defaults::standard().stringForKey(frameKey(spec_.frameAutosaveName));
        if (!text) return false;
        std::istringstream in(*text);
        int x = 0, y = 0, width = 0, height = 0;
        if (!(in >> x >> y >> width >> height) || width <= 0 || height <= 0) return false;
        window_.widget()->setGeometry(x, y, width, height);
        return true;
    }
    void saveFrame() {
        if (spec_.frameAutosaveName.empty() || !window_.widget()) return;
        QRect frame = window_.widget()->geometry();
        std::ostringstream out;
        out << frame.x() << ' ' << frame.y() << ' ' << frame.width() << ' ' << frame.height();
        (void)Defaults::standard().setString(frameKey(spec_.frameAutosaveName), out.str());
    }

    ManagedWindowSpec spec_;
    Window window_;
    bool closed_ = false;
};

}  // namespace

std::unique_ptr<ManagedWindow> makeManagedWindow(ManagedWindowSpec spec) {
    return std::make_unique<HostManagedWindow>(std::move(spec));
}

}  // namespace platform::host
