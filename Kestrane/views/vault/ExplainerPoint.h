#pragma once
// The dot-and-text bullet of the vault's screens: a small accent dot beside an optional title and a text,
// both shown exactly as given. With a title the text drops to the subhead font; without one it is body text.
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct ExplainerPoint {
    std::optional<std::string> title;
    std::string text;

    /// A point without a title.
    explicit ExplainerPoint(std::string text) : text(std::move(text)) {}
    ExplainerPoint(std::optional<std::string> title, std::string text)
        : title(std::move(title)), text(std::move(text)) {}

    platform::ui::View body() const;
};

}  // namespace vestagon
