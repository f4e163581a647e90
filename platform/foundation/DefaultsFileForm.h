#pragma once
// The JSON form of a defaults suite's file and of each value in it.
//
// Booleans, integers, doubles, texts, arrays and dictionaries are plain JSON. Bytes, dates and doubles
// JSON cannot hold are one-member objects: {"$data": base64}, {"$date": seconds since 2001},
// {"$double": "nan"|"inf"|"-inf"}. A dictionary that could be mistaken for one of these is wrapped as
// {"$dict": {...}}. Doubles are written with a point or exponent, so they read back as doubles.
#include <optional>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/Json.h"

namespace platform::defaultsfile {

/// Whether `value` nests no deeper than `levels`; descends at most that far.
bool nestsWithin(const DefaultsValue& value, int levels);
/// The suite file's dictionary; none, with `problem` set, when it is not JSON, not a dictionary, or nests past
/// Defaults::maxNesting.
std::optional<Json> parseSuiteFile(const Data& bytes, std::string* problem);
Json encode(const DefaultsValue& value);
/// None for a value this build cannot read.
std::optional<DefaultsValue> decode(const Json& json);

}  // namespace platform::defaultsfile
