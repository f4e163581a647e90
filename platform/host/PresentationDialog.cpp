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
