#pragma once
// A hash for tables whose keys come from outside (a JSON text's keys, the ids in state.json): keyed with
// random bytes drawn once per process, so that nobody who reads the program can choose keys that share a
// slot and turn the filling of a table of n keys into n² work, as they can with the standard library's
// hashes (a fixed seed and an invertible mix).
//
// SipHash-1-3 under 16 bytes from the kernel's generator, drawn on first use. Should that draw fail, the key
// is made from the random bytes the kernel gives every program at its start, the clocks and the addresses:
// weaker, never fixed. Values differ from one run to the next: never store or send them. Any thread.
#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

/// SipHash-1-3 of `bytes` under the process's key.
std::uint64_t keyedHash(std::span<const std::uint8_t> bytes) noexcept;
std::uint64_t keyedHash(std::string_view bytes) noexcept;

}  // namespace platform
