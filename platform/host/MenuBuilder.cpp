#include "platform/host/MenuBuilder.h"

#include <algorithm>

namespace platform::host {

namespace {

// What names an entry across updates: its kind, then its id or its title (dividers are all alike).
std::string keyOf(const ui::MenuItem& item) {
    if (item.divider) return "-";
    return (item.submenu.empty() ? "i" : "m") + (item.id.empty() ? item.title : item.id);
}

// An entry of an updated menu: it keeps its key and runs what its item runs now.
class ItemAction final : public QAction {
public:
    ItemAction(std::string key, QObject* parent) : QAction(parent), key(std::move(key)) {
        connect(this, &QAction::triggered, this, [this] {
            // A copy: the menu may be updated while it runs.
            auto run = action;
            if (run) run();
        });
    }

    const std::string key;
    std::function<void()> action;
};

void setUp(QAction& act, const ui::MenuItem& item) {
    act.setText(QString::fromStdString(item.title));
    act.setEnabled(!item.disabled);
    act.setCheckable(item.checked);
    act.setChecked(item.checked);
    act.setShortcut(item.shortcut ? toKeySequence(*item.shortcut) : QKeySequence());
}

// For each wanted key, the present action kept for it, or none: the longest run of keys that both hold in
// the same order, so that no kept action moves (a moved one is a new one to a desktop's menu).
std::vector<ItemAction*> keptInOrder(const std::vector<ItemAction*>& present, const std::vector<std::string>& wanted) {
    const std::size_t n = present.size();
    const std::size_t m = wanted.size();
    // longest[i][j]: how many of present[i…] and wanted[j…] can be kept in order.
    std::vector<std::vector<std::size_t>> longest(n + 1, std::vector<std::size_t>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            longest[i][j] = present[i]->key == wanted[j] ? longest[i + 1][j + 1] + 1
                                                         : std::max(longest[i + 1][j], longest[i][j + 1]);
    std::vector<ItemAction*> kept(m, nullptr);
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
        if (present[i]->key == wanted[j]) {
            kept[j++] = present[i++];
        } else if (longest[i + 1][j] >= longest[i][j + 1]) {
            ++i;
        } else {
            ++j;
        }
    }
    return kept;
}

void bringUpToDate(ItemAction& act, const ui::MenuItem& item) {
    act.setSeparator(item.divider);
    if (item.divider) return;
    setUp(act, item);
    act.action = item.action;
    if (!item.submenu.empty()) updateMenu(*act.menu(), item.submenu);
}

}  // namespace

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
        QAction* act = menu.addAction(QString());
        setUp(*act, item);
        auto action = item.action;
        QObject::connect(act, &QAction::triggered, &menu, [action, after] {
            if (action) action();
            if (after) after();
        });
    }
}

void updateMenu(QMenu& menu, const std::vector<ui::MenuItem>& items) {
    std::vector<ItemAction*> present;
    for (QAction* act : menu.actions()) {
        if (auto* mine = dynamic_cast<ItemAction*>(act)) {
            present.push_back(mine);
        } else {
            menu.removeAction(act);
        }
    }
    std::vector<std::string> wanted;
    wanted.reserve(items.size());
    for (const auto& item : items) wanted.push_back(keyOf(item));
    const auto kept = keptInOrder(present, wanted);
    for (ItemAction* act : present) {
        if (std::find(kept.begin(), kept.end(), act) != kept.end()) continue;
        delete act->menu();
        delete act;
    }
    // From the end: a new entry goes before the one that follows it.
    QAction* next = nullptr;
    for (std::size_t i = items.size(); i-- > 0;) {
        ItemAction* act = kept[i];
        const bool fresh = act == nullptr;
        if (fresh) {
            act = new ItemAction(wanted[i], &menu);
            if (!items[i].submenu.empty()) act->setMenu(new QMenu(&menu));
        }
        bringUpToDate(*act, items[i]);
        if (fresh) menu.insertAction(next, act);
        next = act;
    }
}

}  // namespace platform::host
