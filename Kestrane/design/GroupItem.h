#pragma once
// The row model panes describe the rows of a group with, and the tone of a state word.
#include <optional>
#include <string>

namespace vestagon {

enum class ReadinessTone { ready, attention, neutral };

struct GroupItem {
    /// The row's identity within its group.
    std::string id;
    std::optional<std::string> symbol = std::nullopt;
    std::string title;
    std::optional<std::string> sub = std::nullopt;
    /// The text of the row's trailing content.
    std::optional<std::string> value = std::nullopt;
    /// The tone of a state word, when the pane shows the value as one.
    std::optional<ReadinessTone> tone = std::nullopt;
    /// The row opens something when clicked: it gets an action and a chevron.
    bool opens = false;

    bool operator==(const GroupItem&) const = default;
};

}  // namespace vestagon
