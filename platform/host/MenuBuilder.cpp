#include "platform/host/MenuBuilder.h"

namespace platform::host {

QKeySequence toKeySequence(const ui::KeyboardShortcut& s) {
    using ui::EventModifiers;
    int mods = 0;
    auto has = [&](EventModifiers m) { return (static_cast<unsigned>(s.modifiers) & static_cast<unsigned>(m)) != 0; };
    // The command key of the platform is Control here.
    if (has(EventModifiers::command) || has(EventModifiers::control)) mods |= Qt::CTRL;
    if (has(EventModifiers::shift)) mods |= Qt::SHIFT;
    if (has(EventModifiers::option)) mods |= Qt::ALT;
    if (s.key == "escape") return QKeySequence(mods | Qt::Key_Escape);
    if (s.key == "return") return QKeySequence(mods | Qt::Key_Return);
    if (s.key == "delete") return QKeySequence(mods | Qt::Key_Backspace);
    if (s.key == "tab") return QKeySequence(mods | Qt::Key_Tab);
    QString k = QString::fromStdString(s.key).toUpper();
    return k.isEmpty() ? QKeySequence() : QKeySequence(mods | k.at(0).unicode());
}

void fillMenu(QMenu& menu, const std::vector<ui::MenuItem>& items, const std::function<void()>& after) {
    for (const auto& item : items) {
        if (item.divider) {
            menu.addSeparator();
            continue;
        }
        if (!item.submenu.empty()) {
            fillMenu(*menu.addMenu(QString::fromStdString(item.title)), item.submenu, after);
            continue;
        }
        QAction* act = menu.addAction(QString::fromStdString(item.title));
        act->setEnabled(!item.disabled);
        if (item.checked) {
            act->setCheckable(true);
            act->setChecked(true);
        }
        if (item.shortcut) act->setShortcut(toKeySequence(*item.shortcut));
        auto action = item.action;
        QObject::connect(act, &QAction::triggered, &menu, [action, after] {
            if (action) action();
            if (after) after();
        });
    }
}

}  // namespace platform::host
