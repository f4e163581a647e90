#pragma once
// Checking a typed PIN or secret answer, with the escalating wrong-try lock. The counter and the lock live
// in the standard user defaults under a prefix ("guard.pin" or "guard.answer"): ".failures",
// ".lockedUntil" (wall clock, seconds since 1970), ".lockedUntilUptime" (uptime clock) and ".boot" (the
// boot time when the lock was set). Within one boot the lock follows whichever clock says more, so setting
// the clock forward can't shorten it; after a restart only the wall clock counts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vestagon {

enum class SecretMatch;  // SecretRecord.h

/// The outcome of checkPIN and checkAnswer.
class SecretCheck {
public:
    enum class Case { locked, match, wrong, unreadable, noRecord };

    /// Locked for a positive whole number of seconds.
    static SecretCheck locked(std::int64_t seconds) { return SecretCheck(Case::locked, seconds); }
    static SecretCheck match() { return SecretCheck(Case::match, 0); }
    static SecretCheck wrong() { return SecretCheck(Case::wrong, 0); }
    static SecretCheck unreadable() { return SecretCheck(Case::unreadable, 0); }
    /// No record is stored: nothing can match, and nothing is counted.
    static SecretCheck noRecord() { return SecretCheck(Case::noRecord, 0); }

    Case kind() const { return case_; }
    /// The seconds left of a lock (locked only).
    std::int64_t seconds() const { return seconds_; }

    bool operator==(const SecretCheck&) const = default;

private:
    SecretCheck(Case c, std::int64_t seconds) : case_(c), seconds_(seconds) {}
    Case case_;
    std::int64_t seconds_;
};

/// Checks `pin` against ("guard.pin", "owner"); wrong tries count under `prefix`.
SecretCheck checkPIN(const std::string& prefix, const std::string& pin);
/// Checks normaliseAnswer(`answer`) against ("guard.answer", "owner"); wrong tries count under `prefix`.
SecretCheck checkAnswer(const std::string& prefix, const std::string& answer);

/// The check's answer while the secret is locked; none when a comparison may go ahead. Reads no keychain.
std::optional<SecretCheck> lockedCheck(std::string_view prefix);
/// What a comparison with the record comes to under `prefix`: a match clears the wrong tries, a wrong one is
/// counted and may set a lock. Reads no keychain.
SecretCheck settleCheck(std::string_view prefix, SecretMatch match);

/// The whole seconds left of the latest lock (0 when it has run out), or none when no lock was set.
std::optional<std::int64_t> lockoutRemaining(std::string_view prefix);
/// Removes the four wrong-try keys of the prefix.
void clearWrongTries(std::string_view prefix);
/// When the computer started, in whole seconds since 1970; 0 when unknown.
double bootTime();

}  // namespace vestagon
