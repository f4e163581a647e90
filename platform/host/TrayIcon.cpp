#include "platform/host/TrayIcon.h"

#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

#include "platform/host/Accessibility.h"
#include "platform/host/MenuBuilder.h"
#include "platform/host/Window.h"

namespace platform::host {

struct TrayIcon::Impl {
    QSystemTrayIcon icon;
    /// The icon's own menu: a status notifier host shows it on a right click, and Qt opens it itself on a right
    /// click in an XEmbed tray.
    QMenu menu;
    /// The same menu, opened by a left click at the pointer (which no desktop can be asked to do), and by a
    /// status area that asks the item to show its menu.
    QMenu clickMenu;
    std::function<std::vector<ui::MenuItem>()> items;
    bool refreshPending = false;

    std::vector<ui::MenuItem> current() const { return items ? items() : std::vector<ui::MenuItem>{}; }

    // In place: a desktop's menu names each item by an id of its own, which a new action would not keep, and a
    // click on the old id would be lost. The left click's menu too, which may be open as the state changes.
    void rebuild() {
        refreshPending = false;
        const auto items = current();
        updateMenu(menu, items);
        updateMenu(clickMenu, items);
    }
};

TrayIcon::TrayIcon() : impl_(std::make_unique<Impl>()) {
    // Before the desktop's screen reader first asks: the open menu is listed under the application.
    installAccessibility();
    // Tests find the menu by its name.
    impl_->menu.setObjectName(QStringLiteral("trayMenu"));
    impl_->icon.setContextMenu(&impl_->menu);
    QObject::connect(&impl_->menu, &QMenu::aboutToShow, &impl_->menu, [impl = impl_.get()] { impl->rebuild(); });
    QObject::connect(&impl_->icon, &QSystemTrayIcon::activated, &impl_->clickMenu,
                     [impl = impl_.get()](QSystemTrayIcon::ActivationReason why) {
                         // A status area that asks the item for its menu (ContextMenu) gets the same one; a
                         // right click in an XEmbed tray opened the icon's own already.
                         const bool opens = why == QSystemTrayIcon::Trigger ||
                                            (why == QSystemTrayIcon::Context && !impl->menu.isVisible());
                         if (!opens || impl->clickMenu.isVisible()) return;
                         updateMenu(impl->clickMenu, impl->current());
                         impl->clickMenu.popup(QCursor::pos());
                     });
    // An item chosen through assistive technology closes the menu as a click on it does.
    for (QMenu* open : {&impl_->menu, &impl_->clickMenu})
        QObject::connect(open, &QMenu::triggered, open, [open] { open->close(); });
}

TrayIcon::~TrayIcon() {
    impl_->clickMenu.close();
    impl_->icon.hide();
}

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

std::vector<ui::MenuItem> TrayIcon::currentItems() const { return impl_->current(); }

}  // namespace platform::host
