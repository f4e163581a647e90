#pragma once
// The one-time invitation to set the web vault up, as a pure layout: the wordmark, a headline, two short
// paragraphs, the last request's sentence, "Set up my vault" and "Not now". VaultOfferView fills it.
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct VaultOfferLayout {
    struct State {
        bool busy = false;
        std::optional<std::string> problem;
    };
    struct Actions {
        std::function<void()> setUp;
        std::function<void()> close;
    };

    State state;
    Actions actions;

    platform::ui::View body() const;
};

}  // namespace vestagon
