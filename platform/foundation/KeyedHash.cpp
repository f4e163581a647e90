#include "platform/foundation/KeyedHash.h"

#include <sys/auxv.h>
#include <sys/random.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace platform {

namespace {

struct Key {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
};

std::uint64_t loadLittle(const std::uint8_t* p, std::size_t n) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < n; ++i) word |= std::uint64_t{p[i]} << (8 * i);
    return word;
}

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    explicit SipState(const Key& key)
        : v0(key.k0 ^ 0x736f6d6570736575ULL),
          v1(key.k1 ^ 0x646f72616e646f6dULL),
          v2(key.k0 ^ 0x6c7967656e657261ULL),
          v3(key.k1 ^ 0x7465646279746573ULL) {}

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }
    void absorb(std::uint64_t word) {
        v3 ^= word;
        round();
        v0 ^= word;
    }
};

std::uint64_t sipHash13(const Key& key, const std::uint8_t* data, std::size_t size) {
    SipState s(key);
    const std::size_t whole = size & ~std::size_t{7};
    for (std::size_t i = 0; i < whole; i += 8) s.absorb(loadLittle(data + i, 8));
    s.absorb(loadLittle(data + whole, size - whole) | std::uint64_t{size} << 56);
    s.v2 ^= 0xff;
    for (int i = 0; i < 3; ++i) s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

bool drawKey(Key& key) {
    std::uint8_t bytes[16];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        // Never waits: a generator not yet ready at boot falls back below rather than hold a parse.
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, GRND_NONBLOCK);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    key = {loadLittle(bytes, 8), loadLittle(bytes + 8, 8)};
    return true;
}

/// What varies from one start to the next without the generator, hashed under two fixed keys.
Key madeKey() {
    std::uint64_t parts[8]{};
    const auto atStart = getauxval(AT_RANDOM);  // the address of 16 random bytes, or 0
    if (atStart != 0) std::memcpy(parts, reinterpret_cast<const void*>(atStart), 16);  // NOLINT: an address
    parts[2] = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    parts[3] = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    parts[4] = static_cast<std::uint64_t>(::getpid());
    parts[5] = reinterpret_cast<std::uintptr_t>(&parts);        // the stack's place
    parts[6] = reinterpret_cast<std::uintptr_t>(&madeKey);      // the program's place
    parts[7] = reinterpret_cast<std::uintptr_t>(&std::memcpy);  // the C library's place
    const auto* data = reinterpret_cast<const std::uint8_t*>(parts);
    return {sipHash13({0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL}, data, sizeof parts),
            sipHash13({0x1716151413121110ULL, 0x1f1e1d1c1b1a1918ULL}, data, sizeof parts)};
}

const Key& processKey() {
    static const Key key = [] {
        Key drawn;
        return drawKey(drawn) ? drawn : madeKey();
    }();
    return key;
}

}  // namespace

std::uint64_t keyedHash(std::span<const std::uint8_t> bytes) noexcept {
    return sipHash13(processKey(), bytes.data(), bytes.size());
}

std::uint64_t keyedHash(std::string_view bytes) noexcept {
    return sipHash13(processKey(), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace platform
