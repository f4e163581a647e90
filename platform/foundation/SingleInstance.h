#pragma once
// The one running copy per user: an exclusive lock on "instance.lock" in the user's runtime folder
// ($XDG_RUNTIME_DIR/Vestagon; without one, "tmp" in the Application Support folder), taken before the
// program reads anything of its own.
//
//   platform::SingleInstance instance;
//   if (instance.state() == platform::SingleInstance::State::heldElsewhere) return 0;  // another copy runs
//
// The lock is held for the life of the object; the kernel lets it go when the process ends, however it
// ends, so a crashed copy never blocks the next start. The descriptor is closed across exec. A lock that
// cannot be taken at all (no folder, no file) is reported as unavailable: the caller decides.
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

class SingleInstance {
public:
    enum class State { held, heldElsewhere, unavailable };

    /// Takes the lock in `folder` (made 0700 when missing), or in the runtime folder when none is given.
    explicit SingleInstance(std::optional<std::filesystem::path> folder = std::nullopt);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    State state() const { return state_; }
    /// Why the lock is unavailable (an error's text); empty otherwise.
    const std::string& problem() const { return problem_; }

private:
    int fd_ = -1;
    State state_ = State::unavailable;
    std::string problem_;
};

}  // namespace platform
