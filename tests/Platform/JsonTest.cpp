#include <string>

#include <gtest/gtest.h>

#include "Platform/Json.h"

namespace {

using namespace std::string_literals;

TEST(JSONObject, DictionaryGivesItsStringValues) {
    const auto json = platform::JSONObject::fromData(
        R"({"ApkPackageName": "com.example.game", "n": 3, "nothing": null, "e": ""})");
    ASSERT_TRUE(json.has_value());
    EXPECT_TRUE(json->isDictionary());
    EXPECT_EQ(json->stringForKey("ApkPackageName"), "com.example.game");
    EXPECT_EQ(json->stringForKey("e"), "");
    EXPECT_EQ(json->stringForKey("n"), std::nullopt);
    EXPECT_EQ(json->stringForKey("nothing"), std::nullopt);
    EXPECT_EQ(json->stringForKey("missing"), std::nullopt);
}

TEST(JSONObject, ArrayIsNoDictionary) {
    const auto json = platform::JSONObject::fromData(R"(["ApkPackageName"])");
    ASSERT_TRUE(json.has_value());
    EXPECT_FALSE(json->isDictionary());
    EXPECT_EQ(json->stringForKey("ApkPackageName"), std::nullopt);
}

class NotAJsonContainer : public testing::TestWithParam<std::string> {};

TEST_P(NotAJsonContainer, GivesNothing) {
    EXPECT_FALSE(platform::JSONObject::fromData(GetParam()).has_value());
}

INSTANTIATE_TEST_SUITE_P(Table, NotAJsonContainer,
                         testing::Values(""s, "\"text\""s, "3"s, "null"s, "{"s, "{} {}"s,
                                         "{\"a\": \"\xFF\"}"s, "{'a': 1}"s));

} // namespace
