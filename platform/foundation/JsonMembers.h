#pragma once
// The members of a JSON object in the order they were added. The keys are stored as plain (not const)
// strings, so that the vector moves its members when it grows; with const keys it has to copy every member,
// and every value nested under it, at each growth.
#include <algorithm>
#include <concepts>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace platform {

template <class Key, class K>
concept JsonKeyLike = requires(const Key& stored, const K& key) {
    { stored == key } -> std::convertible_to<bool>;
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
    JsonMembers(It first, It last) : Container(first, last) {}
    JsonMembers(std::initializer_list<value_type> init) : Container(init) {}

    template <class K>
    requires JsonKeyLike<Key, K> iterator find(const K& key) {
        return std::find_if(this->begin(), this->end(), [&](const value_type& m) { return m.first == key; });
    }
    template <class K>
    requires JsonKeyLike<Key, K> const_iterator find(const K& key)
    const {
        return std::find_if(this->begin(), this->end(), [&](const value_type& m) { return m.first == key; });
    }
    template <class K>
    requires JsonKeyLike<Key, K> size_type count(const K& key)
    const { return find(key) == this->end() ? 0 : 1; }

    /// Adds the member unless the key is taken; the first of two equal keys wins, as with a map.
    template <class K>
    requires JsonKeyLike<Key, K> std::pair<iterator, bool> emplace(K&& key, T&& value) {
        if (auto it = find(key); it != this->end()) return {it, false};
        Container::emplace_back(std::forward<K>(key), std::move(value));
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
        Container::erase(it);
        return 1;
    }
    iterator erase(iterator pos) { return Container::erase(pos); }
    iterator erase(iterator first, iterator last) { return Container::erase(first, last); }

    std::pair<iterator, bool> insert(value_type&& member) {
        return emplace(std::move(member.first), std::move(member.second));
    }
    std::pair<iterator, bool> insert(const value_type& member) {
        if (auto it = find(member.first); it != this->end()) return {it, false};
        Container::push_back(member);
        return {std::prev(this->end()), true};
    }
    template <std::input_iterator It>
    void insert(It first, It last) {
        for (; first != last; ++first) insert(value_type(*first));
    }
};

}  // namespace platform
