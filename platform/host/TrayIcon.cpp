#include "platform/host/TrayIcon.h"

#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

#include "platform/host/MenuBuilder.h"
#include "platform/host/Window.h"

namespace platform::host {

struct TrayIcon::Impl {
    QSystemTrayIcon icon;
    QMenu menu;
    std::function<std::vector<ui::MenuItem>()> items;
    bool refreshPending = false;

    void rebuild() {
        refreshPending = false;
        menu.clear();
        if (items) fillMenu(menu, items());
    }
};

TrayIcon::TrayIcon() : impl_(std::make_unique<Impl>()) {
    impl_->icon.setContextMenu(&impl_->menu);
    QObject::connect(&impl_->menu, &QMenu::aboutToShow, &impl_->menu, [impl = impl_.get()] { impl->rebuild(); });
}

TrayIcon::~TrayIcon() { impl_->icon.hide(); }

bool TrayIcon::isAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TrayIcon::setIcon(const ui::View& icon, bool mask, double size) {
    QIcon q;
    for (double scale : {1.0, 2.0}) q.addPixmap(QPixmap::fromImage(renderView(icon.frame(size, size), scale)));
    q.setIsMask(mask);
    impl_->icon.setIcon(q);
}

void TrayIcon::refresh() {
    // One turn later: a change may come from inside one of the menu's own actions, whose item must live on
    // until it returns.
    if (impl_->refreshPending) return;
    impl_->refreshPending = true;
    QTimer::singleShot(0, &impl_->menu, [impl = impl_.get()] { impl->rebuild(); });
}

void TrayIcon::setToolTip(const std::string& text) { impl_->icon.setToolTip(QString::fromStdString(text)); }

void TrayIcon::setMenu(std::function<std::vector<ui::MenuItem>()> items) { impl_->items = std::move(items); }

void TrayIcon::show() { impl_->icon.show(); }
void TrayIcon::hide() { impl_->icon.hide(); }
bool TrayIcon::isVisible() const { return impl_->icon.isVisible(); }

std::vector<ui::MenuItem> TrayIcon::currentItems() const { return impl_->items ? impl_->items() : std::vector<ui::MenuItem>{}; }

}  // namespace platform::host
