#pragma once
// The sheet in which the owner names a new tripwire decoy, as a pure layout: the name field, the example
// names, the problem, "Choose where to put it…" (and Return) while the trimmed name is not empty, and
// "Cancel" (also Escape). The field shows only the name it is given; every edit goes to `setName`.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/View.h"

namespace vestagon {

inline constexpr const char* exampleDecoyNames[] = {"Bank details", "Passwords", "Passport scan"};

struct TripwireLayout {
    struct State {
        std::string name;
        std::optional<std::string> problem;
    };
    struct Actions {
        std::function<void(std::string)> setName;
        std::function<void()> choosePlace;
        std::function<void()> cancel;
    };

    State state;
    Actions actions;

    /// What assistive technology calls the name field.
    static constexpr const char* fieldLabel = "Decoy name";
    static constexpr const char* explanation =
        "Name your decoy (for example Bank details) and choose where to put it. If anyone opens it while Vestagon is "
        "on, you'll see who.";

    /// The name without white space or line ends at either end; used only to tell whether there is a name.
    static std::string trimmed(std::string_view name);

    platform::ui::View body() const;
};

}  // namespace vestagon
