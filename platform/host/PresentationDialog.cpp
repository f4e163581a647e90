#include "platform/host/PresentationDialog.h"

#include <QApplication>
#include <QCloseEvent>

#include "platform/host/Canvas.h"

namespace platform::host {

PresentationDialog::PresentationDialog(QWidget* parent, const CoreRef& core, bool popover)
    : QDialog(parent, popover ? Qt::Popup : Qt::Dialog),
      canvas(new Canvas(core, this, true)),
      core_(core),
      popover_(popover),
      opener_(QApplication::focusWidget()) {
    setWindowModality(popover ? Qt::NonModal : Qt::WindowModal);
}

void PresentationDialog::reject() {
    if (closingFromGraph) {
        QDialog::reject();
        return;
    }
    // The person closed it: the binding goes false and the next render closes the window.
    if (dismiss) dismiss();
    core_->afterAction();
}

void PresentationDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!popover_) return;
    // A popover's content may be a widget of its own (the clip's player) whose controls the view tree does not
    // know: the focus the render left on the canvas, which draws none, goes to its first control. Qt hands it
    // over as the popup opens, and the control shows it while the person is on the keyboard.
    QWidget* now = focusWidget();
    if (now && now != this && now != canvas) return;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
}

void PresentationDialog::hideEvent(QHideEvent* e) {
    QDialog::hideEvent(e);
    // Left to Qt, the focus goes wherever its window's chain leads, not to the button that opened it.
    if (popover_ && opener_ && opener_->isEnabled() && opener_->isVisible()) opener_->setFocus(Qt::PopupFocusReason);
}

void PresentationDialog::closeEvent(QCloseEvent* e) {
    if (closingFromGraph) {
        e->accept();
        return;
    }
    e->ignore();
    reject();
}

}  // namespace platform::host
