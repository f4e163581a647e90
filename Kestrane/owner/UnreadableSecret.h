#pragma once
// The sentences that explain why a secret can't be read from the keychain.
#include <optional>
#include <string>

#include "platform/security/Keychain.h"

namespace vestagon {

enum class UnreadableSecret { pin, answer, both };

/// The sentence and the hint: "Vestagon can't read your PIN right now. Try again."
std::string secretUnreadableRetryMessage(UnreadableSecret which, bool allowHint);
/// The sentence, why it matters for turning Vestagon off, and the hint.
std::string secretReadProblem(UnreadableSecret which, bool allowHint);
/// "Still can't read it." or "Still can't read it (code -25308).".
std::string stillUnreadableMessage(std::optional<platform::OSStatus> status);

}  // namespace vestagon
