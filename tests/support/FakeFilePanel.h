#pragma once
// An open panel the test scripts: each run answers the next scripted choice (none: cancelled) and records
// the options it was opened with. Installed while the object lives.
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/FilePanel.h"

namespace testsupport {

class FakeFilePanel final : public platform::ui::FilePanel {
public:
    /// The answers of the next runs, in order; a run with none left is cancelled.
    std::deque<std::optional<std::vector<std::string>>> answers;
    std::vector<platform::ui::OpenPanelOptions> opened;

    std::optional<std::vector<std::string>> runModal(const platform::ui::OpenPanelOptions& options) override {
        opened.push_back(options);
        if (answers.empty()) return std::nullopt;
        auto next = answers.front();
        answers.pop_front();
        return next;
    }
};

/// A scripted panel, installed for the life of the object.
class ScopedFakeFilePanel {
public:
    std::shared_ptr<FakeFilePanel> panel = std::make_shared<FakeFilePanel>();
    FakeFilePanel* operator->() { return panel.get(); }

private:
    platform::ui::ScopedFilePanel scope_{panel};
};

}  // namespace testsupport
