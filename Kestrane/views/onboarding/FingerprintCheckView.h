#pragma once
// The first fingerprint check bound to owner verification: whether the reader can be used is asked on a worker
// as the view appears (its daemon may not answer), the check records the enrolled fingers through
// enrolFingerprint, and `done` is called only from the "Continue" buttons. The check's state lives in a shared
// box so a check ending after the view went writes there harmlessly.
#include <functional>
#include <memory>
#include <optional>

#include "Kestrane/owner/Biometry.h"
#include "platform/runtime/Published.h"
#include "platform/runtime/Task.h"
#include "platform/ui/View.h"

namespace vestagon {

struct FingerprintCheckView {
    class Box final : public platform::ObservableObject {
    public:
        /// Whether the reader can be used; none until the question has answered.
        platform::Published<std::optional<bool>> ready{this, std::nullopt};
        platform::Published<bool> passed{this, false};
        platform::Published<bool> failed{this, false};
        platform::Published<bool> checking{this, false};
        bool asking = false;  // the reader was asked
    };
    using Enrol = std::function<platform::Async<FingerprintEnrolment>(std::string reason)>;

    explicit FingerprintCheckView(std::function<void()> done, Enrol enrol = enrolFingerprint);

    std::function<void()> done;
    Enrol enrol;

    /// Asks whether the reader can be used, unless it was asked already.
    static void askReader(const std::shared_ptr<Box>& box);
    /// Starts a check unless one is under way.
    static void runFingerprintCheck(const std::shared_ptr<Box>& box, Enrol enrol);

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
