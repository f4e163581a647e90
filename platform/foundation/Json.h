#pragma once
// JSON on nlohmann's basic_json with object members kept in order (JsonMembers): readers that tell a missing
// key, a null and a wrong type apart, and writers that keep a fixed key order and write numbers the way the
// platform's encoder did.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/foundation/JsonMembers.h"

namespace platform {

using Json = nlohmann::basic_json<JsonMembers>;

/// What a reader found.
enum class JsonState { missing, null, wrongType, present };

template <class T>
struct [[nodiscard]] JsonRead {
    JsonState state = JsonState::missing;
    std::optional<T> value;  // set exactly when present

    bool present() const { return state == JsonState::present; }
    bool missing() const { return state == JsonState::missing; }
    bool isNull() const { return state == JsonState::null; }
    bool wrongType() const { return state == JsonState::wrongType; }
    /// Missing or null: what tolerant readers treat as "not given".
    bool absent() const { return state == JsonState::missing || state == JsonState::null; }
    explicit operator bool() const { return present(); }
    const T& operator*() const { return *value; }
    const T* operator->() const { return &*value; }
    T valueOr(T fallback) const { return value ? *value : std::move(fallback); }
};

// Readers of one value. Integers: a JSON integer in range, or a floating number with no fraction that fits;
// a double reads from any JSON number. Arrays and objects are copied out.
JsonRead<std::string> readString(const Json& value);
JsonRead<bool> readBool(const Json& value);
JsonRead<std::int64_t> readInt(const Json& value);
JsonRead<std::uint64_t> readUInt64(const Json& value);
JsonRead<double> readDouble(const Json& value);
JsonRead<Json> readArray(const Json& value);
JsonRead<Json> readObject(const Json& value);

// Readers of a member of an object; `object` that is not an object reads as missing.
JsonRead<std::string> readString(const Json& object, std::string_view key);
JsonRead<bool> readBool(const Json& object, std::string_view key);
JsonRead<std::int64_t> readInt(const Json& object, std::string_view key);
JsonRead<std::uint64_t> readUInt64(const Json& object, std::string_view key);
JsonRead<double> readDouble(const Json& object, std::string_view key);
JsonRead<Json> readArray(const Json& object, std::string_view key);
JsonRead<Json> readObject(const Json& object, std::string_view key);

/// The member under `key`, or null when `object` is no object or lacks it.
const Json* findMember(const Json& object, std::string_view key);

/// A double as the platform's encoder wrote it: integral values as integers (789296400.0 → 789296400),
/// others as the shortest text that reads back the same (0.25). Non-finite values become null.
Json jsonNumber(double value);

/// Builds an object member by member in the order written; absent optionals are left out.
class JsonWriter {
public:
    JsonWriter() : object_(Json::object()) {}

    JsonWriter& add(std::string_view key, Json value) {
        object_[std::string(key)] = std::move(value);
        return *this;
    }
    JsonWriter& add(std::string_view key, double value) { return add(key, jsonNumber(value)); }
    JsonWriter& add(std::string_view key, float value) { return add(key, jsonNumber(value)); }
    JsonWriter& add(std::string_view key, const char* value) { return add(key, Json(value)); }
    JsonWriter& add(std::string_view key, std::string_view value) { return add(key, Json(std::string(value))); }
    JsonWriter& add(std::string_view key, const std::string& value) { return add(key, Json(value)); }
    template <class T>
    JsonWriter& add(std::string_view key, const std::optional<T>& value) {
        if (value) add(key, *value);
        return *this;
    }
    template <class T>
    requires(std::is_integral_v<T>) JsonWriter& add(std::string_view key, T value) { return add(key, Json(value)); }

    const Json& json() const& { return object_; }
    Json json() && { return std::move(object_); }

private:
    Json object_;
};

/// Compact text, members in their stored order. Invalid UTF-8 in strings is replaced rather than thrown on.
std::string dump(const Json& value);
/// Compact text with every object's keys in sorted order: a stable form for comparing two values.
std::string dumpSortedKeys(const Json& value);
/// Parses text; none when it is not one JSON value or nests past 512 levels. The program's one JSON reader.
/// A key given twice in an object keeps its later value, in its first place.
std::optional<Json> parseJson(std::string_view text);

/// For tests: while one of these lives, counts the texts parseJson reads on the thread that made it and on
/// the others, so that a test can tell where an answer was read. One at a time, kept until the work it
/// watches has ended.
class ScopedJsonParseCount {
public:
    ScopedJsonParseCount();
    ~ScopedJsonParseCount();
    ScopedJsonParseCount(const ScopedJsonParseCount&) = delete;
    ScopedJsonParseCount& operator=(const ScopedJsonParseCount&) = delete;

    std::size_t onThisThread() const { return here_.load(); }
    std::size_t onOtherThreads() const { return elsewhere_.load(); }

    /// Counts one parse on the calling thread (parseJson's part).
    void count();

private:
    std::thread::id owner_;
    std::atomic<std::size_t> here_{0};
    std::atomic<std::size_t> elsewhere_{0};
};

/// True when no array or object in `value` lies more than `levels` deep (a scalar is 0 deep, [] is 1). Walks
/// without recursion, so that a hostile file cannot exhaust the stack here; readers that recurse check first.
bool nestsWithin(const Json& value, int levels);

}  // namespace platform
