#pragma once
// Universally unique identifiers: random (version 4) ones, written upper case by default.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class UUID {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    /// The nil identifier (all zero); use random() for a new one.
    UUID() = default;
    explicit UUID(const Bytes& bytes) : bytes_(bytes) {}

    /// A new random identifier from the system's secure random source. Aborts the process when no
    /// random bytes can be had at all, rather than hand out a guessable identifier.
    static UUID random();
    /// Reads "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" in either case; anything else gives none.
    static std::optional<UUID> parse(std::string_view text);

    /// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
    std::string uuidString() const;
    /// "e621e1f8-c36c-495a-93fc-0c247a3e6e5f".
    std::string lowercased() const;

    const Bytes& bytes() const { return bytes_; }

    bool operator==(const UUID&) const = default;
    auto operator<=>(const UUID&) const = default;

private:
    Bytes bytes_{};
};

}  // namespace platform

/// Keyed per process (KeyedHash.h): values differ from one run to the next.
template <>
struct std::hash<platform::UUID> {
    std::size_t operator()(const platform::UUID& id) const noexcept;
};
