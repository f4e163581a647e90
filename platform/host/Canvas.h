#pragma once
// A canvas paints a view tree (a window's, a sheet's, a scroll view's content) and holds the Qt widgets laid
// over its controls, matched to the tree by identity after every render so that focus and typed text survive.
// Canvas.cpp holds the painting and the matching, CanvasControls.cpp the control widgets. Internal to
// platform/host; runs on the main actor.
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/Accessibility.h"
#include "platform/host/Animator.h"
#include "platform/host/PaintRecord.h"
#include "platform/host/WindowCore.h"

class QPainter;

namespace platform::host {

/// Paints a tree (or a scroll view's content) and holds the widgets laid over its controls.
class Canvas : public QWidget, public PaintedContent {
public:
    Canvas(CoreRef core, QWidget* parent, bool paintsGround);

    void setRoot(const ui::Node* root, ui::Point origin) {
        root_ = root;
        origin_ = origin;
    }
    const ui::Node* root() const { return root_; }
    const ui::Node* paintedRoot() const override { return root_; }
    ui::Point paintedOrigin() const override { return origin_; }

    void reconcile();
    QWidget* widgetFor(const std::string& identity) const;
    /// Gives each button here and in the scroll views inside its key when its identity is in `holders`, and
    /// takes it from the others: Qt runs no key that two widgets of one window hold.
    void grantShortcuts(const std::set<std::string>& holders);
    /// How far the scroll view of that identity, here or in a scroll view inside, is scrolled; (0, 0) when there
    /// is no such scroll view.
    QPoint scrolledBy(const std::string& identity) const;
    /// Shows `w` (a control here or in a scroll view inside) within each scroll view around it, now or once
    /// the scroll view shows.
    static void reveal(QWidget* w);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    template <class W, class Make>
    W* widget(const std::string& key, Make make) {
        auto it = widgets_.find(key);
        if (it != widgets_.end() && it->second) {
            if (auto* w = dynamic_cast<W*>(it->second.data())) return w;
            it->second->deleteLater();
        }
        W* w = make();
        widgets_[key] = w;
        w->show();
        return w;
    }
    /// The key of a node's widget of one kind in the table.
    static std::string widgetKey(const ui::Node& n, std::string_view kind);
    void walk(const ui::Node& n, double opacity, std::set<std::string>& seen);
    /// A control's widget, made or kept and brought up to date, under its key; none when there is no widget.
    struct Placed {
        std::string key;
        QWidget* widget = nullptr;
    };
    Placed buttonWidget(const ui::Node& n);
    Placed tapWidget(const ui::Node& n);
    Placed fieldWidget(const ui::Node& n, double opacity);
    Placed timeWidget(const ui::Node& n);
    Placed nativeWidget(const ui::Node& n);
    /// Keeps the widget this turn, at its node's frame, above what was placed before it.
    void place(const Placed& placed, const ui::Node& n, std::set<std::string>& seen);
    /// Asks Qt to paint again what the new tree draws differently from the one painted before.
    void repaintChanges(bool animating);
    /// Stacks the widgets placed this turn in the order they were placed, when they are not so already.
    void restack();
    /// Draws the keyboard focus of the button here that has it.
    void paintFocus(QPainter& p, ui::ColorScheme scheme) const;

    CoreRef core_;
    bool paintsGround_;
    Animator animator_;
    QTimer ticker_;
    const ui::Node* root_ = nullptr;
    ui::Point origin_;
    std::map<std::string, QPointer<QWidget>> widgets_;
    /// The widgets placed this turn, bottom first.
    std::vector<QWidget*> stack_;
    /// What the tree painted last drew, where, and on which ground; none before the first render.
    std::optional<PaintRecord> painted_;
    ui::Point paintedAt_;
    ui::ColorScheme paintedGround_ = ui::ColorScheme::light;
    /// While walking a toggle's style: the toggle, whose button is a check box named by it.
    const ui::Node* toggle_ = nullptr;
};

}  // namespace platform::host
