#include <gtest/gtest.h>

#include <clocale>
#include <limits>

#include "platform/foundation/Json.h"

using namespace platform;

namespace {

const Json kRecord = Json::parse(R"({
    "name": "Mac", "none": null, "on": true, "count": -3, "big": 18446744073709551615,
    "whole": 5.0, "half": 5.5, "list": [1, 2], "map": {"a": 1}
})");

TEST(JsonRead, TellsMissingNullWrongTypeAndPresentApart) {
    EXPECT_TRUE(readString(kRecord, "absent").missing());
    EXPECT_TRUE(readString(kRecord, "none").isNull());
    EXPECT_TRUE(readString(kRecord, "on").wrongType());
    EXPECT_EQ(*readString(kRecord, "name"), "Mac");

    EXPECT_EQ(*readBool(kRecord, "on"), true);
    EXPECT_TRUE(readBool(kRecord, "count").wrongType());

    EXPECT_EQ(*readInt(kRecord, "count"), -3);
    EXPECT_EQ(*readInt(kRecord, "whole"), 5);                // an integral floating number is an integer
    EXPECT_TRUE(readInt(kRecord, "half").wrongType());
    EXPECT_TRUE(readInt(kRecord, "big").wrongType());        // does not fit
    EXPECT_EQ(*readUInt64(kRecord, "big"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE(readUInt64(kRecord, "count").wrongType());   // negative

    EXPECT_EQ(*readDouble(kRecord, "count"), -3.0);          // an integer reads as a double
    EXPECT_EQ(*readDouble(kRecord, "half"), 5.5);
    EXPECT_TRUE(readDouble(kRecord, "name").wrongType());

    EXPECT_EQ(readArray(kRecord, "list")->size(), 2u);
    EXPECT_TRUE(readArray(kRecord, "map").wrongType());
    EXPECT_EQ(readObject(kRecord, "map")->at("a"), 1);
    EXPECT_TRUE(readObject(kRecord, "none").absent());

    EXPECT_TRUE(readString(Json::array(), "name").missing());  // not an object
    EXPECT_EQ(readString(kRecord, "absent").valueOr("Mac"), "Mac");
}

TEST(JsonWrite, NumbersAsThePlatformWroteThem) {
    const std::pair<double, const char*> cases[] = {
        {789296400.0, "789296400"}, {0.25, "0.25"}, {-0.0, "0"},       {-12.0, "-12"},
        {0.1, "0.1"},               {1e300, "1e+300"}, {789296400.5, "789296400.5"},
    };
    // A locale with a decimal comma must not change the text.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const auto& [value, text] : cases) EXPECT_EQ(dump(jsonNumber(value)), text) << value;
    std::setlocale(LC_NUMERIC, saved.c_str());

    EXPECT_TRUE(jsonNumber(std::numeric_limits<double>::quiet_NaN()).is_null());
    EXPECT_EQ(dump(Json(std::numeric_limits<std::uint64_t>::max())), "18446744073709551615");
}

TEST(JsonWrite, KeepsOrderAndLeavesAbsentOptionalsOut) {
    std::optional<std::string> none;
    std::optional<double> at = 789296400.0;
    auto json = JsonWriter()
                    .add("zeta", "z")
                    .add("missing", none)
                    .add("alpha", 1)
                    .add("at", at)
                    .add("nested", JsonWriter().add("b", true).add("a", 0.5).json())
                    .json();
    EXPECT_EQ(dump(json), R"({"zeta":"z","alpha":1,"at":789296400,"nested":{"b":true,"a":0.5}})");
    EXPECT_EQ(dumpSortedKeys(json), R"({"alpha":1,"at":789296400,"nested":{"a":0.5,"b":true},"zeta":"z"})");
    EXPECT_EQ(parseJson(dump(json)), json);
    EXPECT_FALSE(parseJson("{\"a\":"));
    EXPECT_FALSE(parseJson("{} {}"));
}

TEST(JsonObject, KeepsOrderThroughGrowthAndErasureAndMovesMembersAsItGrows) {
    Json object = Json::object();
    object["first"] = Json::array({1, 2});
    const Json* nested = &object["first"][0];
    for (int i = 0; i < 100; ++i) object["k" + std::to_string(i)] = i;
    // Growing moved the member: the array it holds is the same one, not a copy.
    EXPECT_EQ(&object["first"][0], nested);

    object.erase("k0");
    object.erase("first");
    object["k5"] = "again";  // a key already there keeps its place
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    ASSERT_EQ(keys.size(), 99u);
    EXPECT_EQ(keys.front(), "k1");
    EXPECT_EQ(keys[4], "k5");
    EXPECT_EQ(object["k5"], "again");
    EXPECT_EQ(keys.back(), "k99");

    // A key given twice in a text: the later value, in the first one's place.
    EXPECT_EQ(dump(*parseJson(R"({"a":1,"b":2,"a":3})")), R"({"a":3,"b":2})");
}

}  // namespace
