#include "platform/ui/FilePanel.h"

#include "platform/foundation/Logger.h"

namespace platform::ui {

namespace {

/// No window system to show a panel in: every panel is cancelled.
class NoFilePanel final : public FilePanel {
public:
    std::optional<std::vector<std::string>> runModal(const OpenPanelOptions&) override {
        if (!told_) platform::Logger("ui").error("file panel: none installed, so nothing can be chosen");
        told_ = true;
        return std::nullopt;
    }

private:
    bool told_ = false;
};

std::shared_ptr<FilePanel>& installed() {
    static std::shared_ptr<FilePanel> panel;
    return panel;
}

}  // namespace

std::shared_ptr<FilePanel> filePanel() {
    if (!installed()) installed() = std::make_shared<NoFilePanel>();
    return installed();
}

void installFilePanel(std::shared_ptr<FilePanel> panel) { installed() = std::move(panel); }

}  // namespace platform::ui
