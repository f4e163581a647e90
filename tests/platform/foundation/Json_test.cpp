#include <gtest/gtest.h>

#include <clocale>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Json.h"
#include "tests/support/CraftedCollisions.h"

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
    EXPECT_EQ(*readInt(kRecord, "whole"), 5);  // an integral floating number is an integer
    EXPECT_TRUE(readInt(kRecord, "half").wrongType());
    EXPECT_TRUE(readInt(kRecord, "big").wrongType());  // does not fit
    EXPECT_EQ(*readUInt64(kRecord, "big"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE(readUInt64(kRecord, "count").wrongType());  // negative

    EXPECT_EQ(*readDouble(kRecord, "count"), -3.0);  // an integer reads as a double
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
        {789296400.0, "789296400"},   {0.25, "0.25"}, {-0.0, "0"}, {-12.0, "-12"}, {0.1, "0.1"}, {1e300, "1e+300"},
        {789296400.5, "789296400.5"},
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

TEST(JsonParse, ATextNestedPastTheBoundIsRefusedBeforeItIsParsed) {
    auto nested = [](const std::string& open, const std::string& close, int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += open;
        text += "1";
        for (int i = 0; i < levels; ++i) text += close;
        return text;
    };
    struct Case {
        const char* name;
        std::string text;
        bool parses;
    };
    const Case cases[] = {
        {"arrays at the bound", nested("[", "]", 512), true},
        {"arrays one past it", nested("[", "]", 513), false},
        {"objects one past it", nested(R"({"a":)", "}", 513), false},
        {"arrays 200,000 deep", nested("[", "]", 200'000), false},
        {"brackets inside a string", R"({"a":")" + std::string(10'000, '[') + R"(\"{"})", true},
        {"a deep member after a shallow one", R"({"a":1,"b":)" + nested("[", "]", 20'000) + "}", false},
    };
    for (const Case& c : cases) EXPECT_EQ(parseJson(c.text).has_value(), c.parses) << c.name;
}

// The bound holds only when every reader comes through parseJson: a direct call to the library's parser in
// the program's sources would read a hostile text unbounded.
TEST(JsonParse, NoProgramSourceCallsTheLibraryParserDirectly) {
    const std::filesystem::path root = VESTAGON_SOURCE_DIR;
    const char* const directCalls[] = {"json::parse(",    "Json::parse(",   "sax_parse(",   "::from_cbor(",
                                       "::from_msgpack(", "::from_ubjson(", "::from_bson(", "::from_bjdata("};
    std::vector<std::string> callers;
    for (const char* folder : {"Kestrane", "KestraneWidgets", "platform", "shared", "tools"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            if (entry.path() == root / "platform/foundation/Json.cpp") continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string source = text.str();
            for (const char* call : directCalls)
                if (source.find(call) != std::string::npos) {
                    callers.push_back(entry.path().lexically_relative(root).string());
                    break;
                }
        }
    }
    EXPECT_EQ(callers, std::vector<std::string>{}) << "read through platform::parseJson instead";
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

TEST(JsonObject, ALargeObjectFindsEveryMemberThroughChangesCopiesAndMoves) {
    // Past the size where members are found through an index: every road that changes the members keeps
    // finding them right, in order, with a key given twice keeping its first place.
    std::string text = "{";
    for (int i = 0; i < 300; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    text += R"(,"k7":"again"})";
    auto parsed = parseJson(text);
    ASSERT_TRUE(parsed);
    Json object = std::move(*parsed);
    ASSERT_EQ(object.size(), 300u);
    EXPECT_EQ(object["k7"], "again");
    object["k7"] = 7;
    EXPECT_EQ(object.begin().key(), "k0");
    for (int i = 0; i < 300; ++i) ASSERT_EQ(findMember(object, "k" + std::to_string(i))->get<int>(), i);

    // Erasing moves the later members up: each is still found, the erased ones are not.
    for (int i = 0; i < 300; i += 3) object.erase("k" + std::to_string(i));
    for (int i = 1; i < 300; i += 3) ASSERT_EQ(object.at("k" + std::to_string(i)), i) << i;
    EXPECT_FALSE(object.contains("k99"));
    object["k99"] = "back";
    EXPECT_EQ((--object.end()).key(), "k99");

    // A copy and a moved-to object find what the original held; the moved-from object starts empty.
    Json copy = object;
    Json moved = std::move(object);
    EXPECT_EQ(copy, moved);
    EXPECT_EQ(copy.at("k100"), 100);
    EXPECT_EQ(moved.at("k99"), "back");
    object = Json::object();
    for (int i = 0; i < 40; ++i) object["n" + std::to_string(i)] = i;
    EXPECT_EQ(object.size(), 40u);
    EXPECT_EQ(object.at("n39"), 39);
    EXPECT_FALSE(object.contains("k100"));

    // Members made from a range of others, then cleared and filled again.
    const auto& held = copy.get_ref<const Json::object_t&>();
    Json::object_t members(held.begin(), held.end());
    EXPECT_EQ(members.find(std::string("k100"))->second, 100);
    EXPECT_EQ(members.find(std::string("nothing")), members.end());
    members.clear();
    members.emplace(std::string("one"), Json(1));
    EXPECT_EQ(members.count(std::string("one")), 1u);
}

/// A key that counts the comparisons made with it: the work of finding members, whatever the machine.
struct CountedKey {
    std::string text;
    static inline std::size_t comparisons = 0;

    bool operator==(const CountedKey& other) const {
        ++comparisons;
        return text == other.text;
    }
    operator std::string_view() const { return text; }
};

// Keys anyone can craft to share one hash of the standard library's: a table of them, under that fixed hash,
// compares each new key with every one before it.
TEST(JsonObject, KeysCraftedToShareOneHashAreFoundWithAsFewComparisonsAsOrdinaryOnes) {
    const std::size_t n = 4'000;
    const auto crafted = testsupport::keysSharingOneStringHash(n);
    for (const auto& key : crafted) ASSERT_EQ(std::hash<std::string>{}(key), std::hash<std::string>{}(crafted[0]));
    auto comparisonsOf = [](const std::vector<std::string>& keys) {
        CountedKey::comparisons = 0;
        JsonMembers<CountedKey, int> members;
        for (std::size_t i = 0; i < keys.size(); ++i) members.emplace(CountedKey{keys[i]}, static_cast<int>(i));
        for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(members.at(CountedKey{keys[i]}), static_cast<int>(i));
        return CountedKey::comparisons;
    };
    const std::size_t ordinary = comparisonsOf(testsupport::ordinaryKeys(n));
    EXPECT_LE(comparisonsOf(crafted), 2 * ordinary) << ordinary << " for ordinary keys";
}

TEST(JsonParse, KeysCraftedToShareOneHashParseInTheTimeOfOrdinaryOnes) {
    const std::size_t n = 8'000;
    const std::string crafted = testsupport::jsonObjectOf(testsupport::keysSharingOneStringHash(n));
    const std::string ordinary = testsupport::jsonObjectOf(testsupport::ordinaryKeys(n));
    auto secondsOf = [n](const std::string& text) {
        return testsupport::leastThreadSeconds(3, [&] {
            auto json = parseJson(text);
            ASSERT_TRUE(json);
            EXPECT_EQ(json->size(), n);
        });
    };
    // Linear, the two take about the same; a bound this loose holds on a busy machine and under the sanitizers,
    // where a quadratic parse takes tens of times longer.
    const double ordinarySeconds = secondsOf(ordinary);
    EXPECT_LT(secondsOf(crafted), 4 * ordinarySeconds) << ordinarySeconds << " s for ordinary keys";
}

}  // namespace
