#pragma once
// The live open panel: the host's own dialog on Qt's non-native file dialog, so that one choice can hold
// files and folders together (the desktop's usual choosers pick either files or folders). Before the panel
// runs, the program's front window is raised and activated; the panel is modal to it.
//
//   platform::ui::installFilePanel(std::make_shared<platform::host::QtFilePanel>());
//
// Needs a QApplication; main actor.
#include <functional>
#include <string>

#include "platform/ui/FilePanel.h"

class QFileDialog;

namespace platform::host {

class QtFilePanel final : public ui::FilePanel {
public:
    /// Called with the dialog once it is set up, just before it runs (tests drive it from here).
    std::function<void(QFileDialog&)> willRun;

    std::optional<std::vector<std::string>> runModal(const ui::OpenPanelOptions& options) override;

private:
    /// Where the last panel without a folder of its own was left; empty: none yet, and the home folder is where
    /// one opens (the program's working folder is wherever it was started from).
    std::string lastFolder_;
};

}  // namespace platform::host
