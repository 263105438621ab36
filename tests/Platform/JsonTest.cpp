/*
 * Checks platform::JSONObject, which parses a document whose root is a dictionary or an array and
 * hands out a dictionary's string values. The first cases use UTF-8; the parametrised ones pass
 * the same kind of text through encoded, which turns code points into UTF-16 or UTF-32 bytes.
 * Input that is no well-formed document has to give an empty optional.
 */
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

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
    // A number and a null give nil like a missing key, whereas the empty string before them is a
    // value of its own.
    EXPECT_EQ(json->stringForKey("n"), std::nullopt);
    EXPECT_EQ(json->stringForKey("nothing"), std::nullopt);
    EXPECT_EQ(json->stringForKey("missing"), std::nullopt);
}

TEST(JSONObject, ArrayIsNoDictionary) {
    const auto json = platform::JSONObject::fromData(R"(["ApkPackageName"])");
    ASSERT_TRUE(json.has_value());
    EXPECT_FALSE(json->isDictionary());
    // The name occurs in the array as an element, not as a key, so asking for it gives nil.
    EXPECT_EQ(json->stringForKey("ApkPackageName"), std::nullopt);
}

class NotAJsonContainer : public testing::TestWithParam<std::string> {};

TEST_P(NotAJsonContainer, GivesNothing) {
    EXPECT_FALSE(platform::JSONObject::fromData(GetParam()).has_value());
}

// The rows hold an empty input, roots that are no container, an unclosed dictionary, two documents
// in a row, a byte that is not UTF-8 and single quotes. The last has text after a zero byte; the s
// suffix keeps it, and a parser that stopped at the zero would wrongly accept it.
INSTANTIATE_TEST_SUITE_P(Table, NotAJsonContainer,
                         testing::Values(""s, "\"text\""s, "3"s, "null"s, "{"s, "{} {}"s,
                                         "{\"a\": \"\xFF\"}"s, "{'a': 1}"s, "{\"a\": 1}\0{"s));

// The text's code points in UTF-16 or UTF-32, in either byte order, with a
// byte order mark or without; units are not checked, so that ill-formed
// text can be written too.
std::string encoded(const std::u32string& text, std::size_t unitSize, bool bigEndian, bool mark) {
    std::vector<char32_t> units;
    if (mark) {
        // The mark takes the same path as the text, so its byte order comes out right by itself:
        // FE FF in big-endian UTF-16, FF FE in little-endian.
        units.push_back(0xFEFF);
    }
    for (const char32_t c : text) {
        // UTF-16 splits a code point above U+FFFF into two units. U+1F3AE less 0x10000 is 0xF3AE;
        // its upper ten bits, 0x3C, give D83C and its lower ten, 0x3AE, give DFAE. The
        // out-of-range value 0x110000 becomes DC00 DC00, which is ill-formed too.
        if (unitSize == 2 && c > 0xFFFF) {
            units.push_back(0xD800 + ((c - 0x10000) >> 10));
            units.push_back(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            units.push_back(c);
        }
    }
    std::string bytes;
    for (const char32_t unit : units) {
        for (std::size_t k = 0; k < unitSize; ++k) {
            // The shift picks the byte for position k. With two-byte units, big-endian order takes
            // shifts 8 and 0, little-endian order 0 and 8.
            const std::size_t shift = 8 * (bigEndian ? unitSize - 1 - k : k);
            bytes.push_back(static_cast<char>((unit >> shift) & 0xFF));
        }
    }
    return bytes;
}

struct EncodingCase {
    std::string name;
    std::size_t unitSize;
    bool bigEndian;
    bool mark;

    friend std::ostream& operator<<(std::ostream& out, const EncodingCase& c) {
        return out << c.name;
    }
};

class JsonEncoding : public testing::TestWithParam<EncodingCase> {
protected:
    std::string encode(const std::u32string& text) const {
        return encoded(text, GetParam().unitSize, GetParam().bigEndian, GetParam().mark);
    }
};

TEST_P(JsonEncoding, IsReadLikeUtf8) {
    // White space before the brace means that the encoding can't be found by looking for a brace
    // at the start. U+1F3AE needs a surrogate pair in UTF-16 and must come back as four UTF-8
    // bytes.
    const auto json = platform::JSONObject::fromData(
        encode(U"\n {\"ApkPackageName\": \"com.example.g\u00E4me\U0001F3AE\", \"n\": [1]}"));
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ(json->stringForKey("ApkPackageName"), "com.example.g\xC3\xA4me\xF0\x9F\x8E\xAE");
    // Without a mark this is a very short input, four bytes in UTF-16, and the encoding still has
    // to be recognised.
    const auto array = platform::JSONObject::fromData(encode(U"[]"));
    ASSERT_TRUE(array.has_value());
    EXPECT_FALSE(array->isDictionary());
}

TEST_P(JsonEncoding, IllFormedTextGivesNothing) {
    // The rows hold a high surrogate alone, a low one alone, a high one followed by a letter, a
    // value past U+10FFFF, an unclosed dictionary and text after a zero unit.
    for (const std::u32string& text :
         {U"{\"a\": \"\xD800\"}"s, U"{\"a\": \"\xDC00x\"}"s, U"{\"a\": \"\xD800x\"}"s,
          U"{\"a\": \"\x110000\"}"s, U"{\"a\": 1"s, U"{\"a\": 1}\0{"s}) {
        EXPECT_FALSE(platform::JSONObject::fromData(encode(text)).has_value())
            << testing::PrintToString(encode(text));
    }
    // One byte is added after encoding, so the length is no longer a multiple of the unit size,
    // although the document before it is complete.
    EXPECT_FALSE(platform::JSONObject::fromData(encode(U"{}") + "\n").has_value());
}

INSTANTIATE_TEST_SUITE_P(Table, JsonEncoding,
                         testing::Values(EncodingCase{"Utf16LittleEndian", 2, false, false},
                                         EncodingCase{"Utf16BigEndian", 2, true, false},
                                         EncodingCase{"Utf16LittleEndianWithMark", 2, false, true},
                                         EncodingCase{"Utf16BigEndianWithMark", 2, true, true},
                                         EncodingCase{"Utf32LittleEndian", 4, false, false},
                                         EncodingCase{"Utf32BigEndian", 4, true, false},
                                         EncodingCase{"Utf32LittleEndianWithMark", 4, false, true},
                                         EncodingCase{"Utf32BigEndianWithMark", 4, true, true}),
                         [](const auto& info) { return info.param.name; });

TEST(JSONObject, Utf8MayBeginWithAByteOrderMark) {
    // EF BB BF is the mark in UTF-8. It must be skipped and not be taken for a part of the
    // document.
    const auto json = platform::JSONObject::fromData("\xEF\xBB\xBF{\"ApkPackageName\": \"x\"}");
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ(json->stringForKey("ApkPackageName"), "x");
}

} // namespace
