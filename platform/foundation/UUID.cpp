#include "platform/foundation/UUID.h"

#include <openssl/rand.h>
#include <sys/random.h>

#include <cstdio>
#include <cstdlib>

#include "platform/foundation/KeyedHash.h"

namespace platform {

namespace {

bool systemRandom(std::uint8_t* out, std::size_t length) {
    std::size_t got = 0;
    while (got < length) {
        ssize_t n = getrandom(out + got, length - got, 0);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

std::string text(const UUID::Bytes& bytes, const char* digits) {
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0f];
    }
    return out;
}

int hexValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

}  // namespace

UUID UUID::random() {
    Bytes bytes{};
    // OpenSSL's generator first; the kernel's directly if OpenSSL cannot draw.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1 && !systemRandom(bytes.data(), bytes.size())) {
        std::fputs("platform: no random bytes for a new identifier\n", stderr);
        std::abort();
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    return UUID(bytes);
}

std::optional<UUID> UUID::parse(std::string_view s) {
    if (s.size() != 36) return std::nullopt;
    Bytes bytes{};
    std::size_t pos = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            if (s[pos] != '-') return std::nullopt;
            ++pos;
        }
        int hi = hexValue(s[pos]);
        int lo = hexValue(s[pos + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[i] = static_cast<std::uint8_t>(hi << 4 | lo);
        pos += 2;
    }
    return UUID(bytes);
}

std::string UUID::uuidString() const { return text(bytes_, "0123456789ABCDEF"); }
std::string UUID::lowercased() const { return text(bytes_, "0123456789abcdef"); }

}  // namespace platform

std::size_t std::hash<platform::UUID>::operator()(const platform::UUID& id) const noexcept {
    // Ids come from stored files too: keyed, so that none can be crafted to crowd one bucket of a table.
    return static_cast<std::size_t>(platform::keyedHash(id.bytes()));
}
