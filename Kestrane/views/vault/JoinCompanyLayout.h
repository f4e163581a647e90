#pragma once
// The join sheet's three steps as a pure layout: the code step, the preview of the organisation the code
// names with what its security team will and won't see, and the outcome of the join. The step follows from
// which of `preview` and `outcome` are set; there is no way back. Nothing here reads the vault or the
// account: JoinCompanyView fills the State and runs the requests. Organisation names and sentences are
// shown as plain text.
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct JoinCompanyLayout {
    struct State {
        /// The invite code exactly as typed.
        std::string code;
        /// The name of the organisation the code names, once looked up.
        std::optional<std::string> preview;
        /// Set once joined: whether the service answered that this computer already shares ("active").
        std::optional<bool> alreadyShared;
        std::string computerName;
        bool busy = false;
        std::optional<std::string> problem;
        /// The retention of the current keys, 30 without them.
        long long retentionDays = 30;
        std::optional<std::string> email;
    };
    struct Actions {
        std::function<void(std::string)> editCode;
        std::function<void(std::string)> editComputerName;
        /// "Continue" or Return in the code field.
        std::function<void()> lookup;
        std::function<void()> join;
        std::function<void()> close;
    };

    State state;
    Actions actions;

    platform::ui::View body() const;

private:
    platform::ui::View codeStep() const;
    platform::ui::View previewStep(const std::string& name) const;
    platform::ui::View outcomeStep(const std::string& name, bool active) const;
    platform::ui::View problemLine() const;
};

}  // namespace vestagon
