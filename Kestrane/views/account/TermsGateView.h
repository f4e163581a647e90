#pragma once
// The terms gate bound to the live terms: the owner confirms being 18 or over and agrees to the current
// terms. The settings window shows it in place of every other screen until the owner has agreed. It is
// the only writer of the agreement record: "Continue" records the newer of the built-in and the live
// version, then calls `done` once. The checkbox lives only as long as the gate.
#include <functional>
#include <memory>

#include "Kestrane/account/LiveTerms.h"
#include "platform/ui/View.h"

namespace vestagon {

struct TermsGateView {
    std::function<void()> done;
    /// The program's live terms; their defaults hold the agreement record.
    std::shared_ptr<LiveTerms> liveTerms;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
