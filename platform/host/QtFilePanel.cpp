#include "platform/host/QtFilePanel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QWidget>

namespace platform::host {

namespace {

/// The window the panel belongs to: the active one, else the first of ours that is shown.
QWidget* frontWindow() {
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow()) return w;
    return nullptr;
}

/// Qt's own file dialog, extended so that a choice may mix files and folders: "choose" takes the rows
/// selected in the list as they are, a folder included, instead of opening the folder.
class MixedFileDialog final : public QFileDialog {
public:
    MixedFileDialog(QWidget* parent, bool mixed) : QFileDialog(parent), mixed_(mixed) {}

    QStringList chosen;

    void accept() override {
        if (mixed_) {
            QStringList paths = selectedRows();
            if (!paths.isEmpty()) {
                chosen = paths;
                QDialog::accept();  // NOLINT(bugprone-parent-virtual-call): QFileDialog's would open the folder
                return;
            }
        }
        QFileDialog::accept();
        if (result() == QDialog::Accepted) chosen = selectedFiles();
    }

private:
    QStringList selectedRows() const {
        QStringList paths;
        for (auto* view : findChildren<QAbstractItemView*>()) {
            if (!view->isVisible() || !view->selectionModel()) continue;
            for (const QModelIndex& index : view->selectionModel()->selectedRows(0)) {
                QString path = index.data(QFileSystemModel::FilePathRole).toString();
                if (!path.isEmpty() && !paths.contains(path)) paths << path;
            }
        }
        return paths;
    }

    bool mixed_;
};

}  // namespace

std::optional<std::vector<std::string>> QtFilePanel::runModal(const ui::OpenPanelOptions& options) {
    QWidget* owner = frontWindow();
    if (owner) {
        owner->raise();
        owner->activateWindow();
    }
    const bool mixed = options.canChooseFiles && options.canChooseDirectories;
    MixedFileDialog dialog(owner, mixed);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ReadOnly, !options.canCreateDirectories);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (options.canChooseDirectories && !options.canChooseFiles) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dialog.setFileMode(options.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (mixed)
        for (auto* view : dialog.findChildren<QAbstractItemView*>())
            view->setSelectionMode(options.allowsMultipleSelection ? QAbstractItemView::ExtendedSelection
                                                                   : QAbstractItemView::SingleSelection);
    if (!options.nameFilters.empty()) {
        QStringList filters;
        for (const auto& f : options.nameFilters) filters << QString::fromStdString(f);
        dialog.setNameFilter(filters.join(' '));
    }
    if (options.directory)
        dialog.setDirectory(QString::fromStdString(*options.directory));
    else
        dialog.setDirectory(lastFolder_.empty() ? QDir::homePath() : QString::fromStdString(lastFolder_));
    if (!options.prompt.empty()) dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(options.prompt));
    if (!options.message.empty()) {
        // The message goes in a row of its own under the files.
        auto* label = new QLabel(QString::fromStdString(options.message), &dialog);
        label->setWordWrap(true);
        label->setObjectName("panelMessage");
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
        } else if (dialog.layout()) {
            dialog.layout()->addWidget(label);
        }
    }
    if (mixed && !options.prompt.empty()) {
        // Qt names the button "Open" while a folder is selected (it would go into it); here it chooses the
        // folder, so the button keeps the prompt.
        const QString prompt = QString::fromStdString(options.prompt);
        auto keepPrompt = [&dialog, prompt] {
            if (auto* box = dialog.findChild<QDialogButtonBox*>())
                if (QPushButton* accept = box->button(QDialogButtonBox::Open)) accept->setText(prompt);
        };
        for (auto* view : dialog.findChildren<QAbstractItemView*>())
            if (view->selectionModel())
                QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, &dialog, keepPrompt);
    }
    dialog.setWindowModality(Qt::ApplicationModal);
    if (willRun) willRun(dialog);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (!options.directory) lastFolder_ = dialog.directory().absolutePath().toStdString();
    if (!accepted) return std::nullopt;
    std::vector<std::string> out;
    for (const QString& path : dialog.chosen) out.push_back(path.toStdString());
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace platform::host
