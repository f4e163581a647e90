#pragma once
// The value model of the PIN field: the digits typed so far, the refusal shown under the dots, whether a
// check runs, and the counters that make the dots shake and the field take the focus.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vestagon {

struct PinEntry {
    /// The accepted characters so far (UTF-8), at most six.
    std::string digits;
    std::optional<std::string> message;
    bool busy = false;
    /// Refusals with a message shown so far; the dots' sideways offset follows it.
    int shakes = 0;
    /// Every increment asks the field to take the keyboard focus.
    int focusRequests = 0;
    /// The dots left filled after an acceptance, until something is typed again; the digits are gone.
    std::size_t acceptedDots = 0;

    /// Takes the field's new contents: keeps the first six characters that are numbers in any script,
    /// clears the message when a character was added (and the dots of an acceptance when any is typed), and answers the
    /// six digits when they have just become six (the same six again answer none).
    std::optional<std::string> accept(std::string_view text);

    /// The number of characters in `digits`.
    std::size_t count() const;

    bool operator==(const PinEntry&) const = default;
};

/// The characters of `text` (grapheme clusters) that are numbers, in order, the first `limit` of them,
/// and how many that is.
std::pair<std::string, std::size_t> numberCharacters(std::string_view text, std::size_t limit);

}  // namespace vestagon
