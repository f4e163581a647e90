#pragma once
// A sheet, alert, dialog or popover of a window: a modal child window around a canvas. The window's core
// opens, fills and closes them after each render; the person closing one sets its binding false. Internal to
// platform/host; runs on the main actor.
#include <QDialog>
#include <QPointer>

#include <functional>

#include "platform/host/WindowCore.h"

namespace platform::host {

/// A sheet, alert, dialog or popover: a modal child window around a canvas.
class PresentationDialog : public QDialog {
public:
    PresentationDialog(QWidget* parent, const CoreRef& core, bool popover);
    std::function<void()> dismiss;
    Canvas* canvas;
    FocusWatch focus;
    /// Set when the graph closed it: closing then does not dismiss again.
    bool closingFromGraph = false;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    CoreRef core_;
    bool popover_;
    /// What had the focus when it opened (a popover's button): a popover gives the focus back to it.
    QPointer<QWidget> opener_;
};

}  // namespace platform::host
