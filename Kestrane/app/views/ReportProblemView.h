#pragma once
// The "Report a problem" window's content (and the home view's report sheet): in review mode the owner sees
// the message, chooses whether the last crash summary goes with it and opens it with "Write the email"; in
// copy mode (no mail program) the owner copies the support address and the text by hand. A failed opening
// switches the window to copy mode instead of closing it.
#include <functional>
#include <optional>
#include <string>

#include "Kestrane/app/ProblemReport.h"
#include "Kestrane/upkeep/LastCrash.h"
#include "platform/ui/View.h"

namespace vestagon {

struct ReportProblemView {
    using Mode = ProblemReport::Mode;
    enum class Copied { text, address };

    /// What the view is built with: the window makers fill it with the program's own (an unset one does
    /// nothing: no mail opens, nothing is copied, the facts are empty).
    struct Parts {
        /// ProblemReport::openMail: tells whether the mail program took the message.
        std::function<void(bool includeCrash, ProblemReport::Opened opened)> openMail = {};
        /// Puts a text on the clipboard.
        std::function<void(const std::string&)> copy = {};
        /// The facts at this moment (the guard's current state included).
        std::function<ProblemReport::AboutComputer()> about = {};
    };

    Mode mode = Mode::review;
    bool includeCrash = true;
    std::optional<Copied> copied = std::nullopt;
    std::optional<LastCrash> crash = std::nullopt;
    std::function<void()> close = nullptr;
    Parts parts = {};

    /// The text shown and copied, for this choice of including the crash.
    std::string reportText(bool include) const;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
