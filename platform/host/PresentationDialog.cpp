#include "platform/host/PresentationDialog.h"

#include <QCloseEvent>

#include "platform/host/Canvas.h"

namespace platform::host {

PresentationDialog::PresentationDialog(QWidget* parent, const CoreRef& core, bool popover)
    : QDialog(parent, popover ? Qt::Popup : Qt::Dialog), canvas(new Canvas(core, this, true)), core_(core) {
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

void PresentationDialog::closeEvent(QCloseEvent* e) {
    if (closingFromGraph) {
        e->accept();
        return;
    }
    e->ignore();
    reject();
}

}  // namespace platform::host
