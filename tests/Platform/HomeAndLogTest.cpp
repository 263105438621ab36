/*
 * Checks where platform::homeDirectory takes its path from, and the form of the lines that
 * platform::systemLog writes. HomeVariable changes HOME for the length of a scope and puts it
 * back, since the environment is shared by the cases of the process.
 */
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "Platform/HomeDirectory.h"
#include "Platform/SystemLog.h"

namespace {

// Sets HOME (or unsets it, for nil) for one test.
class HomeVariable {
public:
    explicit HomeVariable(const std::optional<std::string>& value) {
        if (const char* old = std::getenv("HOME")) {
            // The text is copied because a later setenv or unsetenv may invalidate the pointer
            // from getenv.
            _saved = old;
        }
        if (value) {
            setenv("HOME", value->c_str(), 1);
        } else {
            unsetenv("HOME");
        }
    }
    // A copy would restore HOME a second time when it is destroyed, so copying is ruled out.
    HomeVariable(const HomeVariable&) = delete;
    HomeVariable& operator=(const HomeVariable&) = delete;
    ~HomeVariable() {
        // No saved text means that HOME was unset before, which is restored as unset and not as
        // empty.
        if (_saved) {
            setenv("HOME", _saved->c_str(), 1);
        } else {
            unsetenv("HOME");
        }
    }

private:
    std::optional<std::string> _saved;
};

std::string userDatabaseHome() {
    const passwd* entry = getpwuid(getuid());
    // getpwuid gives null when the user has no entry; the root folder is then expected.
    return entry != nullptr ? entry->pw_dir : "/";
}

TEST(HomeDirectory, ComesFromHome) {
    const HomeVariable home(std::string("/tmp/some home"));
    EXPECT_EQ(platform::homeDirectory(), "/tmp/some home");
}

TEST(HomeDirectory, FallsBackToTheUserDatabase) {
    // An unset HOME and an empty one must both lead to the user database.
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        const HomeVariable home(value);
        EXPECT_EQ(platform::homeDirectory(), userDatabaseHome());
    }
}

// Stands for date, time with milliseconds, a process name without blanks or brackets, and two
// numbers as in "[12:34]", up to and including the blank.
const std::regex logLine(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} [^ \[]+\[\d+:\d+\] )");

TEST(SystemLog, PrefixesDateProcessAndIds) {
    const std::string line = platform::systemLogLine("Cannot set stderr to \"/x\": error - E");
    std::smatch prefix;
    ASSERT_TRUE(std::regex_search(line, prefix, logLine)) << line;
    // regex_search may match further along, so the position is checked to pin the prefix to the
    // start.
    EXPECT_EQ(prefix.position(), 0);
    EXPECT_NE(line.find(std::string(program_invocation_short_name) + "[" +
                        std::to_string(getpid()) + ":"),
              std::string::npos);
    EXPECT_EQ(line.substr(static_cast<std::size_t>(prefix.length())),
              "Cannot set stderr to \"/x\": error - E\n");
}

TEST(SystemLog, WritesOneLineToStandardError) {
    testing::internal::CaptureStderr();
    platform::systemLog("entry {} of {}", 1, "two");
    platform::systemLog("ends in a line end\n");
    const std::string written = testing::internal::GetCapturedStderr();
    // The second message already ends in a line end and must not get another. regex_match covers
    // the whole output, so an extra empty line would fail.
    const std::regex twoLines(
        R"(\S+ \S+ \S+\] entry 1 of two\n\S+ \S+ \S+\] ends in a line end\n)");
    EXPECT_TRUE(std::regex_match(written, twoLines)) << written;
}

} // namespace
