#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Platform/FileReading.h"
#include "TempFolder.h"

namespace {

using namespace std::string_literals;

class ValidUtf8File : public testing::TestWithParam<std::string> {};

TEST_P(ValidUtf8File, ReadsUnchanged) {
    TempFolder temp;
    const std::string path = temp.write("file", GetParam());
    EXPECT_EQ(platform::stringWithContentsOfFile(path), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, ValidUtf8File,
                         testing::Values(""s, "plain"s, "  blanks and line end\r\n"s,
                                         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE"s, "a\0b"s,
                                         "\xEF\xBF\xBF \xF4\x8F\xBF\xBF"s));

class InvalidUtf8File : public testing::TestWithParam<std::string> {};

TEST_P(InvalidUtf8File, GivesNilTextButItsBytes) {
    TempFolder temp;
    const std::string path = temp.write("file", GetParam());
    EXPECT_EQ(platform::stringWithContentsOfFile(path), std::nullopt);
    EXPECT_EQ(platform::dataWithContentsOfFile(path), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, InvalidUtf8File,
                         testing::Values("\xFF"s, "ok \xC3"s, "\xC0\xAF"s, "\xE0\x80\xAF"s,
                                         "\xED\xA0\x80"s, "\xF4\x90\x80\x80"s, "\x80"s,
                                         "\xE2\x82 x"s, "caf\xE9"s));

TEST(FileReading, FolderOrMissingFileGivesNothing) {
    TempFolder temp;
    EXPECT_EQ(platform::stringWithContentsOfFile(temp.path()), std::nullopt);
    EXPECT_EQ(platform::dataWithContentsOfFile(temp.path()), std::nullopt);
    EXPECT_EQ(platform::stringWithContentsOfFile(temp / "missing"), std::nullopt);
    EXPECT_EQ(platform::dataWithContentsOfFile(temp / "missing"), std::nullopt);
}

TEST(FileReading, ReadsALargeFileWhole) {
    TempFolder temp;
    const std::string content(300000, 'x');
    EXPECT_EQ(platform::stringWithContentsOfFile(temp.write("big", content)), content);
}

} // namespace
