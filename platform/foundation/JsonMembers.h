#pragma once
// The members of a JSON object in the order they were added. The keys are stored as plain (not const)
// strings, so that the vector moves its members when it grows; with const keys it has to copy every member,
// and every value nested under it, at each growth.
//
// A large object also keeps an index from each key's hash to its place, so that finding a member, and so
// adding one (which first looks for its key), costs the same at any size: parsing an object of n members
// is linear in n, not quadratic. The hash is keyed per process (KeyedHash.h): with the standard library's
// fixed one, keys crafted to share a hash made a hostile text's parse quadratic again. Small objects, the
// usual case, are searched in order and keep no index. Only changes touch the index, never a lookup, so
// that readers on several threads may share an object as they could before.
//
// A key given twice in a parsed text keeps the later value, in the first one's place: the parser stores
// each value through operator[], which finds the member already there.
#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/foundation/KeyedHash.h"

namespace platform {

template <class Key, class K>
concept JsonKeyLike = requires(const Key& stored, const K& key) {
    { stored == key } -> std::convertible_to<bool>;
    std::string_view(key);
};

template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
struct JsonMembers : std::vector<std::pair<Key, T>,
                                 typename std::allocator_traits<Allocator>::template rebind_alloc<std::pair<Key, T>>> {
    using Container = std::vector<std::pair<Key, T>,
                                  typename std::allocator_traits<Allocator>::template rebind_alloc<std::pair<Key, T>>>;
    using key_type = Key;
    using mapped_type = T;
    using iterator = typename Container::iterator;
    using const_iterator = typename Container::const_iterator;
    using size_type = typename Container::size_type;
    using value_type = typename Container::value_type;
    using key_compare = std::equal_to<>;

    JsonMembers() noexcept = default;
    template <class It>
    JsonMembers(It first, It last) : Container(first, last) {
        if (this->size() >= kIndexFrom) makeIndex();
    }
    JsonMembers(std::initializer_list<value_type> init) : Container(init) {
        if (this->size() >= kIndexFrom) makeIndex();
    }
    JsonMembers(const JsonMembers&) = default;
    JsonMembers& operator=(const JsonMembers&) = default;
    // A moved-from object is empty and keeps no index that could match members added later.
    JsonMembers(JsonMembers&& other) noexcept
        : Container(std::move(other)), index_(std::move(other.index_)), indexed_(std::exchange(other.indexed_, 0)) {
        other.index_.clear();
    }
    JsonMembers& operator=(JsonMembers&& other) noexcept {
        Container::operator=(std::move(other));
        index_ = std::move(other.index_);
        indexed_ = std::exchange(other.indexed_, 0);
        other.index_.clear();
        return *this;
    }
    ~JsonMembers() = default;

    template <class K>
    requires JsonKeyLike<Key, K> iterator find(const K& key) { return this->begin() + place(key); }
    template <class K>
    requires JsonKeyLike<Key, K> const_iterator find(const K& key)
    const { return this->begin() + place(key); }
    template <class K>
    requires JsonKeyLike<Key, K> size_type count(const K& key)
    const { return find(key) == this->end() ? 0 : 1; }

    /// Adds the member unless the key is taken, as with a map: then the member already there is returned as
    /// it was.
    template <class K>
    requires JsonKeyLike<Key, K> std::pair<iterator, bool> emplace(K&& key, T&& value) {
        if (auto it = find(key); it != this->end()) return {it, false};
        std::uint64_t hash = hashOf(key);
        Container::emplace_back(std::forward<K>(key), std::move(value));
        added(hash);
        return {std::prev(this->end()), true};
    }

    template <class K>
    requires JsonKeyLike<Key, K> T& operator[](K&& key) { return emplace(std::forward<K>(key), T{}).first->second; }
    template <class K>
    requires JsonKeyLike<Key, K>
    const T& operator[](const K& key) const { return at(key); }

    template <class K>
    requires JsonKeyLike<Key, K> T& at(const K& key) {
        auto it = find(key);
        if (it == this->end()) throw std::out_of_range("key not found");
        return it->second;
    }
    template <class K>
    requires JsonKeyLike<Key, K>
    const T& at(const K& key) const {
        auto it = find(key);
        if (it == this->end()) throw std::out_of_range("key not found");
        return it->second;
    }

    template <class K>
    requires JsonKeyLike<Key, K> size_type erase(const K& key) {
        auto it = find(key);
        if (it == this->end()) return 0;
        erase(it);
        return 1;
    }
    // Members after an erased one move up a place, so the index is made again (erasing moves them all anyway).
    iterator erase(iterator pos) {
        auto at = pos - this->begin();
        Container::erase(pos);
        remadeIndex();
        return this->begin() + at;
    }
    iterator erase(iterator first, iterator last) {
        auto at = first - this->begin();
        Container::erase(first, last);
        remadeIndex();
        return this->begin() + at;
    }
    void clear() noexcept {
        Container::clear();
        forgetIndex();
    }

    std::pair<iterator, bool> insert(value_type&& member) {
        return emplace(std::move(member.first), std::move(member.second));
    }
    std::pair<iterator, bool> insert(const value_type& member) {
        if (auto it = find(member.first); it != this->end()) return {it, false};
        Container::push_back(member);
        added(hashOf(member.first));
        return {std::prev(this->end()), true};
    }
    template <std::input_iterator It>
    void insert(It first, It last) {
        for (; first != last; ++first) insert(value_type(*first));
    }

private:
    static constexpr size_type kIndexFrom = 16;

    // The map-like operator[] above hides the vector's.
    const value_type& memberAt(size_type i) const { return Container::operator[](i); }

    template <class K>
    static std::uint64_t hashOf(const K& key) {
        return keyedHash(std::string_view(key));
    }

    /// The place of `key`, or size() when no member has it.
    template <class K>
    size_type place(const K& key) const {
        const size_type n = this->size();
        if (n < kIndexFrom || indexed_ != n) {
            for (size_type i = 0; i < n; ++i)
                if (memberAt(i).first == key) return i;
            return n;
        }
        auto [first, last] = index_.equal_range(hashOf(key));
        for (; first != last; ++first)
            if (memberAt(first->second).first == key) return first->second;
        return n;
    }

    void makeIndex() {
        index_.clear();
        index_.reserve(this->size());
        for (size_type i = 0; i < this->size(); ++i) index_.emplace(hashOf(memberAt(i).first), i);
        indexed_ = this->size();
    }

    /// Keeps the index whole after a member was appended, making it when the object grows large.
    void added(std::uint64_t hash) {
        if (indexed_ >= kIndexFrom && indexed_ + 1 == this->size()) {
            index_.emplace(hash, indexed_);
            ++indexed_;
        } else if (this->size() >= kIndexFrom) {
            makeIndex();
        }
    }

    void remadeIndex() {
        if (this->size() >= kIndexFrom)
            makeIndex();
        else
            forgetIndex();
    }

    void forgetIndex() noexcept {
        index_.clear();
        indexed_ = 0;
    }

    std::unordered_multimap<std::uint64_t, size_type> index_;
    size_type indexed_ = 0;  // members the index covers; it serves only while this equals size()
};

}  // namespace platform
