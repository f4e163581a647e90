#pragma once
// Keys and ids crafted to share one hash under the unkeyed hashes the program's tables once used, as anyone
// who reads the program can make them: written into a settings file, an answer or state.json, n of them cost
// n² to put in such a table. Tests and benchmarks compare what they cost with ordinary ones of the same shape.
//
//   auto keys = testsupport::keysSharingOneStringHash(16'000);   // one std::hash<std::string> for all
//   auto names = testsupport::namesSharingOneStringHash("/home/ann/Downloads/", 16'000);   // for their paths
//   auto text = testsupport::jsonObjectOf(keys);                  // {"...":0,"...":1,...}
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/UUID.h"

namespace testsupport {

namespace crafted {

// libstdc++'s string hash (_Hash_bytes, 64 bits, seed 0xc70f6907): h = seed ^ length * m; for each 8-byte
// word w, h = (h ^ mix(w * m) * m) * m; then the tail and two final mixes. Each step can be undone, so for
// any first word there is one second word that brings h to a chosen value: every key of 16 bytes made so
// ends with one hash.
inline constexpr std::uint64_t mul = 0xc6a4a7935bd1e995ULL;
inline constexpr std::uint64_t seed = 0xc70f6907ULL;

constexpr std::uint64_t shiftMix(std::uint64_t v) { return v ^ (v >> 47); }  // its own inverse

constexpr std::uint64_t inverseOf(std::uint64_t odd) {
    std::uint64_t x = odd;  // right in 3 bits; each step doubles them
    for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
    return x;
}

/// A deterministic stream of words (splitmix64), for ordinary keys and ids.
struct Words {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
};

/// The first word of the n-th key: 8 printable characters, distinct for every n below 64^7.
inline std::uint64_t firstWord(std::uint64_t n) {
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_";
    char text[8] = {'k'};
    for (int i = 1; i < 8; ++i, n /= 64) text[i] = digits[n % 64];
    std::uint64_t word;
    std::memcpy(&word, text, 8);
    return word;
}

inline std::string keyOf(std::uint64_t first, std::uint64_t second) {
    std::string key(16, '\0');
    std::memcpy(key.data(), &first, 8);
    std::memcpy(key.data() + 8, &second, 8);
    return key;
}

constexpr std::uint64_t notASCII = 0x8080808080808080ULL;

/// `count` distinct keys, each `head` (a multiple of 8 bytes) and then 16 bytes whose second 8 `keep` accepts,
/// on which std::hash<std::string> gives one value: the state after `head` and the first word is brought to
/// one value by the second.
template <class Keep>
std::vector<std::string> keysAfter(const std::string& head, std::size_t count, Keep keep) {
    constexpr std::uint64_t unmul = inverseOf(mul);
    std::uint64_t start = seed ^ ((head.size() + 16) * mul);
    for (std::size_t at = 0; at + 8 <= head.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, head.data() + at, 8);
        start = (start ^ shiftMix(word * mul) * mul) * mul;
    }
    const std::uint64_t wanted = 0x5eed5eed5eed5eedULL * unmul;  // h after the second word, times m⁻¹
    std::vector<std::string> keys;
    keys.reserve(count);
    for (std::uint64_t n = 0; keys.size() < count; ++n) {
        const std::uint64_t first = firstWord(n);
        const std::uint64_t h = (start ^ shiftMix(first * mul) * mul) * mul;
        const std::uint64_t second = shiftMix((wanted ^ h) * unmul) * unmul;
        if (keep(second)) keys.push_back(head + keyOf(first, second));
    }
    return keys;
}

}  // namespace crafted

/// `count` distinct keys of 16 ASCII characters (control characters among them) on which
/// std::hash<std::string> gives one value.
inline std::vector<std::string> keysSharingOneStringHash(std::size_t count) {
    // One first word in 256 has an ASCII second word.
    return crafted::keysAfter({}, count, [](std::uint64_t second) { return (second & crafted::notASCII) == 0; });
}

/// `count` distinct keys of the same shape as keysSharingOneStringHash's (16 ASCII characters, control
/// characters among them) whose hashes are as spread as any.
inline std::vector<std::string> ordinaryKeys(std::size_t count) {
    crafted::Words words{count};
    std::vector<std::string> keys;
    keys.reserve(count);
    for (std::uint64_t n = 0; n < count; ++n)
        keys.push_back(crafted::keyOf(crafted::firstWord(n), words.next() & ~crafted::notASCII));
    return keys;
}

/// `count` distinct file names that make, each after `prefix` (a folder's path with its slash), paths on which
/// std::hash<std::string> gives one value, as anyone who may write in the folder can name files: letters up to
/// the prefix's next multiple of 8 bytes, then 16 ASCII characters (control characters among them), never a
/// NUL or a slash.
inline std::vector<std::string> namesSharingOneStringHash(const std::string& prefix, std::size_t count) {
    const std::string head = prefix + std::string((8 - prefix.size() % 8) % 8, 'p');
    auto nameable = [](std::uint64_t word) {
        for (int i = 0; i < 8; ++i, word >>= 8)
            if ((word & 0xff) == 0 || (word & 0xff) == '/' || (word & 0x80) != 0) return false;
        return true;
    };
    auto names = crafted::keysAfter(head, count, nameable);
    for (auto& name : names) name.erase(0, prefix.size());
    return names;
}

/// `count` distinct file names of the same shape as namesSharingOneStringHash's, whose paths' hashes are as
/// spread as any.
inline std::vector<std::string> ordinaryNames(const std::string& prefix, std::size_t count) {
    const std::string pad((8 - prefix.size() % 8) % 8, 'p');
    std::vector<std::string> names;
    names.reserve(count);
    for (auto& key : ordinaryKeys(count)) {
        for (auto& c : key)
            if (c == '\0' || c == '/') c = '_';
        names.push_back(pad + key);
    }
    return names;
}

/// `count` distinct ids on which the unlock ids' unkeyed hash (the first 8 bytes xor the last 8 times the
/// golden ratio's constant) gives one value, so that they all start their search at one slot.
inline std::vector<platform::UUID> idsSharingOneHash(std::size_t count) {
    std::vector<platform::UUID> ids;
    ids.reserve(count);
    for (std::uint64_t n = 0; n < count; ++n) {
        const std::uint64_t last = n * 0x100000001b3ULL + 1;
        const std::uint64_t first = 0x5eed5eed5eed5eedULL ^ (last * 0x9E3779B97F4A7C15ULL);
        platform::UUID::Bytes bytes;
        std::memcpy(bytes.data(), &first, 8);
        std::memcpy(bytes.data() + 8, &last, 8);
        ids.emplace_back(bytes);
    }
    return ids;
}

/// `count` ids from a fixed stream, as spread as random ones.
inline std::vector<platform::UUID> ordinaryIds(std::size_t count) {
    crafted::Words words{count};
    std::vector<platform::UUID> ids;
    ids.reserve(count);
    for (std::size_t n = 0; n < count; ++n) {
        const std::uint64_t first = words.next(), last = words.next();
        platform::UUID::Bytes bytes;
        std::memcpy(bytes.data(), &first, 8);
        std::memcpy(bytes.data() + 8, &last, 8);
        ids.emplace_back(bytes);
    }
    return ids;
}

/// {"<key 0>":0,"<key 1>":1,...}, control characters, quotes and backslashes escaped.
inline std::string jsonObjectOf(const std::vector<std::string>& keys) {
    std::string text = "{";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) text += ',';
        text += '"';
        for (char c : keys[i]) {
            if (c == '"' || c == '\\') {
                text += '\\';
                text += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                text += escaped;
            } else {
                text += c;
            }
        }
        text += "\":" + std::to_string(i);
    }
    return text + "}";
}

/// The least CPU time of this thread, in seconds, that `work` took over `rounds` runs: what a machine busy
/// with other programs does not add to.
template <class F>
double leastThreadSeconds(int rounds, F&& work) {
    auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    double least = std::numeric_limits<double>::infinity();
    for (int i = 0; i < rounds; ++i) {
        const double start = now();
        work();
        least = std::min(least, now() - start);
    }
    return least;
}

}  // namespace testsupport
