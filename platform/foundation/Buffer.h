#pragma once
// Bytes that grow without being zero-filled: for output that a writer then fills whole (a cipher's), which
// a Data would write twice, once with zeros. Compares with a Data by its bytes.
//
//     Buffer out;
//     out.resize(n);   // n bytes of no value, not even zero
//     encrypt(in, out.data());
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/foundation/Data.h"

namespace platform {

/// Constructs elements given no value as default-initialised, which leaves bytes as they are.
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <class U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}

    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using Buffer = std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>>;

inline bool operator==(const Buffer& a, const Data& b) { return std::ranges::equal(a, b); }

}  // namespace platform
