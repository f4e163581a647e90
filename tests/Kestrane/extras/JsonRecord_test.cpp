#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "Kestrane/extras/JsonRecord.h"
#include "platform/foundation/UUID.h"

using platform::Json;
using vestagon::JsonRecord;

namespace {

/// Reads a record shaped like the list files' ones: two required members, one parsed, and two optional.
bool readsWhole(const std::string& text) {
    Json json = *platform::parseJson(text);
    JsonRecord record(json);
    record.string("id", platform::UUID::parse);
    record.number("at");
    record.optionalString("note");
    record.optionalNumber("size");
    return record.ok();
}

TEST(JsonRecord, TheFirstMemberThatCantBeReadFailsTheWholeRecord) {
    const char* id = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    const std::string good = std::string(R"({"id":")") + id + R"(","at":5)";
    const std::tuple<const char*, std::string, bool> cases[] = {
        {"every member", (good + R"(,"note":"n","size":1})"), true},
        {"optional ones missing", (good + "}"), true},
        {"optional ones null", (good + R"(,"note":null,"size":null})"), true},
        {"an optional one of another type", (good + R"(,"note":3})"), false},
        {"a required one missing", R"({"at":5})", false},
        {"a required one null", R"({"id":null,"at":5})", false},
        {"a required one not understood", R"({"id":"not an id","at":5})", false},
        {"a required number as text", (std::string(R"({"id":")") + id + R"(","at":"5"})"), false},
        {"not an object", R"([1,2])", false},
    };
    for (const auto& [name, json, whole] : cases) EXPECT_EQ(readsWhole(json), whole) << name;
}

TEST(JsonRecord, AfterAFailureEveryReadAnswersNone) {
    Json json = *platform::parseJson(R"({"at":"late","id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","note":"n"})");
    JsonRecord record(json);
    EXPECT_FALSE(record.number("at"));
    EXPECT_FALSE(record.string("id", platform::UUID::parse)) << "a failed record reads nothing more";
    EXPECT_FALSE(record.optionalString("note"));
    EXPECT_FALSE(record.ok());
}

}  // namespace
