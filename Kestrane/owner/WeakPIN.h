#pragma once
// The PINs refused when one is chosen: runs, repeats and the commonest choices.
#include <array>
#include <string_view>

namespace vestagon {

inline constexpr std::array<std::string_view, 12> weakPINList{"112233", "123321", "111222", "147258",
                                                              "159753", "102030", "789456", "147852",
                                                              "159357", "753951", "951753", "258369"};

/// True for a PIN with a character that is no digit (digits of every script count), equal digits, a run up
/// or down by one, a repeated pair or triple, or a PIN of weakPINList.
bool isWeakPIN(std::string_view pin);

}  // namespace vestagon
