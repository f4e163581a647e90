#pragma once
// The open panel: a modal window in which the person chooses files or folders to hand to the program.
//
//   platform::ui::OpenPanelOptions options{.canChooseFiles = true, .canChooseDirectories = true,
//                                          .allowsMultipleSelection = true, .prompt = "Watch"};
//   if (auto chosen = platform::ui::filePanel()->runModal(options)) for (auto& path : *chosen) add(path);
//
// The host installs the live panel (platform/host/QtFilePanel.h); tests install a scripted one. With none
// installed every panel reads as cancelled, and the first one says so in the log. Main actor; runModal
// returns once the panel is closed.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {

struct OpenPanelOptions {
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    bool canCreateDirectories = false;
    /// The title of the button that chooses.
    std::string prompt;
    /// A sentence shown above the files; empty shows none.
    std::string message;
    /// The folder it opens in; none: where the panel was last, the home folder at first.
    std::optional<std::string> directory = std::nullopt;
    /// Name patterns of the files offered ("*.desktop"); empty offers every file.
    std::vector<std::string> nameFilters = {};
};

class FilePanel {
public:
    virtual ~FilePanel() = default;
    /// Brings the program's window to the front, then runs the panel modally. The chosen paths in the order
    /// the panel gives them; none when cancelled.
    virtual std::optional<std::vector<std::string>> runModal(const OpenPanelOptions& options) = 0;
};

/// The installed panel.
std::shared_ptr<FilePanel> filePanel();
/// Installs `panel` for the rest of the process (nullptr: none).
void installFilePanel(std::shared_ptr<FilePanel> panel);

/// Installs `panel` for the life of the object, then puts the previous one back (tests).
class ScopedFilePanel {
public:
    explicit ScopedFilePanel(std::shared_ptr<FilePanel> panel) : previous_(filePanel()) {
        installFilePanel(std::move(panel));
    }
    ~ScopedFilePanel() { installFilePanel(previous_); }
    ScopedFilePanel(const ScopedFilePanel&) = delete;
    ScopedFilePanel& operator=(const ScopedFilePanel&) = delete;

private:
    std::shared_ptr<FilePanel> previous_;
};

}  // namespace platform::ui
