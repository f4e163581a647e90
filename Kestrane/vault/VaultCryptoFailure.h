#pragma once
// The vault seal's own errors.
#include <exception>

namespace vestagon::VaultCrypto {

enum class Failure {
    badKey,        // a recipient key is not a valid uncompressed P-256 public key
    noRecipients,  // no recipient key was given
};

/// Thrown by `seal` and `recipientKey` for their own errors; errors of the crypto layer arrive as
/// platform::crypto::CryptoError instead.
class Error : public std::exception {
public:
    explicit Error(Failure failure) noexcept : failure_(failure) {}
    Failure failure() const noexcept { return failure_; }
    const char* what() const noexcept override {
        return failure_ == Failure::badKey ? "bad recipient key" : "no recipients";
    }

private:
    Failure failure_;
};

}  // namespace vestagon::VaultCrypto
