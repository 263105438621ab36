/*
 * Compares appendJsonEscaped with a plain byte-by-byte statement of the escaping rule. Some tests
 * spell out the expected text, while the exhaustive and random ones build it with expectedEscape
 * and compare whole strings. Quote, backslash and the bytes below 0x20 are escaped; everything
 * else must come through unchanged, bytes from 0x80 up included.
 */
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "RemoteLog/JsonEscape.h"

namespace {

using namespace std::string_literals;

std::string escaped(std::string_view text) {
    std::string out;
    log4cplus::appendJsonEscaped(out, text);
    return out;
}

// One byte at a time, the way the rule reads.
std::string expectedEscape(unsigned char byte) {
    switch (byte) {
    case '"':
        return "\\\"";
    case '\\':
        return "\\\\";
    case '\b':
        return "\\b";
    case '\t':
        return "\\t";
    case '\n':
        return "\\n";
    case '\f':
        return "\\f";
    case '\r':
        return "\\r";
    default:
        break;
    }
    if (byte < 0x20) {
        char text[7];
        std::snprintf(text, sizeof text, "\\u%04x", byte);
        return text;
    }
    return std::string(1, static_cast<char>(byte));
}

TEST(JsonEscape, EveryControlByteInOrder) {
    std::string controls;
    for (int byte = 0; byte < 0x20; ++byte) {
        controls += static_cast<char>(byte);
    }
    EXPECT_EQ(escaped(controls), "\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007"
                                 "\\b\\t\\n\\u000b\\f\\r\\u000e\\u000f"
                                 "\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017"
                                 "\\u0018\\u0019\\u001a\\u001b\\u001c\\u001d\\u001e\\u001f");
}

TEST(JsonEscape, BytesFromBlankUpAreCopied) {
    std::string text;
    for (int byte = 0x20; byte < 0x100; ++byte) {
        // These two are the only bytes from 0x20 up that get an escape, so the rest must equal the
        // input. The solidus is checked again below because JSON permits escaping it, but here it
        // stays plain.
        if (byte != '"' && byte != '\\') {
            text += static_cast<char>(byte);
        }
    }
    EXPECT_EQ(escaped(text), text);
    EXPECT_EQ(escaped("\"\\/"), "\\\"\\\\/");
}

TEST(JsonEscape, AppendsToWhatIsThere) {
    std::string out = "head:";
    log4cplus::appendJsonEscaped(out, "a\"b");
    log4cplus::appendJsonEscaped(out, "");
    EXPECT_EQ(out, "head:a\\\"b");
}

// The scan reads whole words and a padded tail: put every byte value at every
// position of texts up to a few words long.
TEST(JsonEscape, EveryByteAtEveryPosition) {
    // 41 is one more than five times eight, so the lengths cover every remainder of an eight-byte
    // word, with the special byte in the first, middle and last place.
    for (std::size_t length = 1; length <= 41; ++length) {
        for (std::size_t position = 0; position < length; ++position) {
            for (int byte = 0; byte < 0x100; ++byte) {
                std::string text(length, 'x');
                text[position] = static_cast<char>(byte);
                const std::string expected = std::string(position, 'x') +
                                             expectedEscape(static_cast<unsigned char>(byte)) +
                                             std::string(length - position - 1, 'x');
                ASSERT_EQ(escaped(text), expected)
                    << "length " << length << ", position " << position << ", byte " << byte;
            }
        }
    }
}

TEST(JsonEscape, RandomBytesMatchByteRule) {
    // The fixed seed repeats the same bytes on every run, so a failing round can be run again.
    std::mt19937 random(20231114);
    std::uniform_int_distribution<int> byteOf(0, 255);
    for (int round = 0; round < 200; ++round) {
        // Lengths go 0, 37, 74 and so on up to 7363. As 37 is odd, they do not settle on one
        // alignment.
        std::string text(static_cast<std::size_t>(round * 37), '\0');
        for (char& c : text) {
            c = static_cast<char>(byteOf(random));
        }
        std::string expected;
        for (const char c : text) {
            expected += expectedEscape(static_cast<unsigned char>(c));
        }
        ASSERT_EQ(escaped(text), expected) << "round " << round;
    }
}

TEST(JsonEscape, RunsOfEscapes) {
    std::string quotes;
    for (int i = 0; i < 40; ++i) {
        quotes += "\\\"";
    }
    EXPECT_EQ(escaped(std::string(40, '"')), quotes);
    EXPECT_EQ(escaped("\r\n\r\n"s), "\\r\\n\\r\\n");
    // The s suffix keeps the length of 2; as a plain C string this text would end at its first
    // zero byte.
    EXPECT_EQ(escaped("\0\0"s), "\\u0000\\u0000");
}

} // namespace
