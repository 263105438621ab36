/*
 * Checks the two functions that read a whole file. dataWithContentsOfFile gives the bytes as they
 * are, stringWithContentsOfFile gives them only when they are well-formed UTF-8, and both return
 * nil for a file that can't be read or exceeds the byte limit. Tables of valid and invalid texts
 * cover the encoding, a table of sizes covers the limit, and a DiagnosticCapture shows whether a
 * refusal for size was logged.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "DiagnosticCapture.h"
#include "Platform/FileReading.h"
#include "TempFolder.h"

namespace {

using namespace std::string_literals;

// 1048576 bytes, more than the files read with it here, so the limit plays no part in those cases.
constexpr std::size_t roomyLimit = 1 << 20;

class ValidUtf8File : public testing::TestWithParam<std::string> {};

TEST_P(ValidUtf8File, ReadsUnchanged) {
    TempFolder temp;
    const std::string path = temp.write("file", GetParam());
    EXPECT_EQ(platform::stringWithContentsOfFile(path, roomyLimit), GetParam());
}

// Besides plain texts, the rows hold sequences of two, three and four bytes, a zero byte, which
// the s suffix keeps, and the last code points of three and four bytes, U+FFFF and U+10FFFF. Line
// ends must not be converted.
INSTANTIATE_TEST_SUITE_P(Table, ValidUtf8File,
                         testing::Values(""s, "plain"s, "  blanks and line end\r\n"s,
                                         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE"s, "a\0b"s,
                                         "\xEF\xBF\xBF \xF4\x8F\xBF\xBF"s));

class InvalidUtf8File : public testing::TestWithParam<std::string> {};

TEST_P(InvalidUtf8File, GivesNilTextButItsBytes) {
    TempFolder temp;
    const std::string path = temp.write("file", GetParam());
    EXPECT_EQ(platform::stringWithContentsOfFile(path, roomyLimit), std::nullopt);
    // The same file is readable as bytes, so the nil above comes from the encoding and not from
    // the reading.
    EXPECT_EQ(platform::dataWithContentsOfFile(path), GetParam());
}

// The rows hold a byte that UTF-8 never uses, a sequence cut off by the end, overlong forms of the
// slash in two and three bytes, the surrogate U+D800, the value 0x110000 just past the last code
// point, a continuation byte on its own, a sequence broken by a blank and a Latin-1 letter.
INSTANTIATE_TEST_SUITE_P(Table, InvalidUtf8File,
                         testing::Values("\xFF"s, "ok \xC3"s, "\xC0\xAF"s, "\xE0\x80\xAF"s,
                                         "\xED\xA0\x80"s, "\xF4\x90\x80\x80"s, "\x80"s,
                                         "\xE2\x82 x"s, "caf\xE9"s));

TEST(FileReading, FolderOrMissingFileGivesNothing) {
    TempFolder temp;
    // On Linux a folder can be opened for reading and fails at the read itself, so an open that
    // works is not enough. Nil also keeps these cases apart from an empty file, which gives an
    // empty text.
    EXPECT_EQ(platform::stringWithContentsOfFile(temp.path(), roomyLimit), std::nullopt);
    EXPECT_EQ(platform::dataWithContentsOfFile(temp.path()), std::nullopt);
    EXPECT_EQ(platform::stringWithContentsOfFile(temp / "missing", roomyLimit), std::nullopt);
    EXPECT_EQ(platform::dataWithContentsOfFile(temp / "missing"), std::nullopt);
}

TEST(FileReading, ReadsALargeFileWhole) {
    TempFolder temp;
    const std::string content(300000, 'x');
    EXPECT_EQ(platform::stringWithContentsOfFile(temp.write("big", content), roomyLimit), content);
}

struct SizeCase {
    std::string name;
    std::uintmax_t size; // "x" bytes, then zero bytes (a sparse end) past 1 MiB
    std::size_t limit;
    bool read;
};

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // The search goes on one character after each hit, so overlapping matches count as well.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class FileOfSize : public testing::TestWithParam<SizeCase> {};

// A file above the limit counts as unreadable and the system log names it,
// once per read; one at the limit is read whole.
TEST_P(FileOfSize, IsReadOnlyUpToTheLimit) {
    TempFolder temp;
    // At most 1 MiB is really written. resize_file then extends the file with a hole, so the row
    // of 2^40 bytes takes up hardly any disk space.
    const std::string path =
        temp.write("file", std::string(std::min<std::uintmax_t>(GetParam().size, 1 << 20), 'x'));
    std::filesystem::resize_file(path, GetParam().size);
    palvorin::test::DiagnosticCapture systemLog;

    const auto data = platform::dataWithContentsOfFile(path, GetParam().limit);
    const auto text = platform::stringWithContentsOfFile(path, GetParam().limit);

    // The entry starts with the bracket that closes the log prefix and stops at the line end, so
    // it matches the whole message and nothing longer.
    const std::string entry = "] Not read: \"" + path + "\" is larger than " +
                              std::to_string(GetParam().limit) + " bytes\n";
    // Two entries are expected for a refused file because it was read twice, once by each
    // function.
    EXPECT_EQ(occurrences(systemLog.text(), entry), GetParam().read ? 0u : 2u) << systemLog.text();
    ASSERT_EQ(data.has_value(), GetParam().read);
    ASSERT_EQ(text.has_value(), GetParam().read);
    if (GetParam().read) {
        EXPECT_EQ(data->size(), GetParam().size);
        EXPECT_EQ(text, data);
    }
}

// The pairs sit on both sides of the boundary: 65536 bytes pass a limit of 65536 and 65537 do not.
// An empty file passes even a limit of 0. The row of 2^40 bytes can't be read into memory first
// and measured afterwards.
INSTANTIATE_TEST_SUITE_P(
    Table, FileOfSize,
    testing::Values(SizeCase{"Empty", 0, 0, true}, SizeCase{"AtTheLimit", 65536, 65536, true},
                    SizeCase{"OneByteOver", 65537, 65536, false},
                    SizeCase{"LargeAndSparse", std::uintmax_t{1} << 40, 65536, false},
                    SizeCase{"OverAnyBufferAtTheLimit", 300000, 300000, true},
                    SizeCase{"OverAnyBufferOneByteOver", 300001, 300000, false}),
    [](const auto& info) { return info.param.name; });

// A file that reports no size (as those of /proc do) is bounded by what is
// read from it.
TEST(FileReading, FileWithoutSizeIsBoundedByItsContent) {
    // A precondition of the case: a check of the reported size alone would let this file through,
    // since 0 is below 16. The refusal must come from counting the bytes read.
    ASSERT_EQ(std::filesystem::file_size("/proc/self/status"), 0u);
    palvorin::test::DiagnosticCapture systemLog;
    EXPECT_EQ(platform::dataWithContentsOfFile("/proc/self/status", 16), std::nullopt);
    EXPECT_NE(systemLog.text().find("Not read: \"/proc/self/status\" is larger than 16 bytes"),
              std::string::npos);
    // A reported size of 0 must not be taken for an empty file either; with enough room the
    // content arrives. The rfind from position 0 below tests for a prefix.
    const auto whole = platform::stringWithContentsOfFile("/proc/self/status", roomyLimit);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->rfind("Name:", 0), 0u);
}

} // namespace
