#pragma once
// Reading one record of a JSON list file, member by member, where a record that can't be read is failed
// as a whole and once: the first member that is missing, of the wrong type or not understood fails it, and
// every read after that answers none. The caller checks ok() once, after the last read.
//
//     JsonRecord record(element);
//     auto id = record.string("id", UUID::parse);          // required, and parsed
//     auto note = record.optionalString("note");           // missing or null: none, and not a failure
//     if (!record.ok()) return std::nullopt;                // every required value is there
//
// Used by the files of the extras (the unlock log, the watch list); it reads, it does not log.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/foundation/Json.h"

namespace vestagon {

class JsonRecord {
public:
    /// A record that is no JSON object is failed at once.
    explicit JsonRecord(const platform::Json& record) : record_(record), ok_(record.is_object()) {}

    /// True while every read so far found what it asked for.
    bool ok() const { return ok_; }

    // Required members: missing, null or of another type fails the record.
    std::optional<std::string> string(std::string_view key) { return required(platform::readString(record_, key)); }
    std::optional<double> number(std::string_view key) { return required(platform::readDouble(record_, key)); }
    std::optional<std::int64_t> integer(std::string_view key) { return required(platform::readInt(record_, key)); }
    /// A required string made into a value by `parse`; none from `parse` fails the record.
    template <class Parse>
    auto string(std::string_view key, Parse parse) -> decltype(parse(std::string())) {
        auto text = string(key);
        if (!text) return std::nullopt;
        return understood(parse(*text));
    }

    // Optional members: missing or null is none; another type fails the record.
    std::optional<std::string> optionalString(std::string_view key) {
        return optional(platform::readString(record_, key));
    }
    std::optional<double> optionalNumber(std::string_view key) { return optional(platform::readDouble(record_, key)); }
    /// An optional string made into a value by `parse`; none from `parse` fails the record.
    template <class Parse>
    auto optionalString(std::string_view key, Parse parse) -> decltype(parse(std::string())) {
        auto text = optionalString(key);
        if (!text) return std::nullopt;
        return understood(parse(*text));
    }

private:
    template <class T>
    std::optional<T> required(const platform::JsonRead<T>& read) {
        if (!ok_ || !read) return fail<T>();
        return read.value;
    }
    template <class T>
    std::optional<T> optional(const platform::JsonRead<T>& read) {
        if (!ok_ || read.absent()) return std::nullopt;
        if (!read) return fail<T>();
        return read.value;
    }
    template <class Value>
    Value understood(Value value) {
        if (!value) ok_ = false;
        return value;
    }
    template <class T>
    std::optional<T> fail() {
        ok_ = false;
        return std::nullopt;
    }

    const platform::Json& record_;
    bool ok_;
};

}  // namespace vestagon
