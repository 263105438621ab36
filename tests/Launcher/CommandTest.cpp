/*
 * Checks the shell command lines that the launcher builds, first as text and then by running them.
 * The text tests compare commandFor and tollwickCommand with exact strings. The shell tests hand a
 * command to bash in a temporary folder, where the recording program writes its arguments to a
 * file that is read back and compared with the original path. That folder is also the shell's
 * current one, so a file created by an expanded path would show up there.
 */
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Launcher/Command.h"
#include "Platform/Task.h"
#include "TempFolder.h"

namespace {

using namespace std::string_literals;

// `quoted` is the text expected between the double quotes, without the quotes themselves.
struct EscapeCase {
    std::string path;
    std::string quoted;

    // Used by the test framework to show a failing case; PrintToString escapes line breaks and
    // tabs, which keeps the output readable.
    friend std::ostream& operator<<(std::ostream& out, const EscapeCase& c) {
        return out << testing::PrintToString(c.path);
    }
};

class CommandEscaping : public testing::TestWithParam<EscapeCase> {};

TEST_P(CommandEscaping, QuotesThePathAfterTheExecutable) {
    // The executable goes in unquoted, so its own path must hold nothing that the shell would
    // split or expand. For a"b the whole command is /T "a\"b".
    EXPECT_EQ(launcher::commandFor("/T", GetParam().path), "/T \"" + GetParam().quoted + "\"");
}

// Only the double quote, dollar sign, backquote and backslash gain a backslash. The rest stays as
// it is, as a backslash before it would reach the program as an extra character.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandEscaping,
    testing::Values(EscapeCase{"/a/My Game.app/game.json", "/a/My Game.app/game.json"},
                    EscapeCase{"a\"b", "a\\\"b"}, EscapeCase{"$HOME", "\\$HOME"},
                    EscapeCase{"`id`", "\\`id\\`"}, EscapeCase{"a\\b", "a\\\\b"},
                    EscapeCase{"new\nline\ttab 'single' !x *?~", "new\nline\ttab 'single' !x *?~"},
                    EscapeCase{"", ""}));

TEST(TollwickCommand, RunsTollwickAtItsFixedPath) {
    EXPECT_EQ(launcher::tollwickCommand("/Games/A B.app/Contents/Resources/game.json"),
              "/Library/Palvorin/tollwick/Tollwick.app/Contents/MacOS/Tollwick "
              "\"/Games/A B.app/Contents/Resources/game.json\"");
}

// Runs the command through the real shell in `folder` and returns what the
// recording program received.
std::vector<std::string> argumentsThroughShell(const std::string& command,
                                               const TempFolder& folder) {
    std::promise<void> ended;
    const auto task = platform::Task::create();
    task->setLaunchPath("/bin/bash");
    task->setArguments({"-c", command});
    task->setCurrentDirectoryPath(folder.path());
    // Set before launch, so that even a shell that ends at once is noticed.
    task->setTerminationHandler([&ended](platform::Task&) { ended.set_value(); });
    // A true result from launch means failure and skips the wait, which would otherwise last the
    // full 30 seconds.
    if (task->launch() ||
        ended.get_future().wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the shell did not run";
        return {};
    }
    const std::string recorded = TempFolder::read(folder / "arguments");
    std::vector<std::string> arguments;
    // The recorder ends each argument with a zero byte, so an empty argument still yields an
    // entry. For "ab", zero, "c", zero the starts are 0 and 3.
    for (std::size_t start = 0; start < recorded.size();) {
        const std::size_t end = recorded.find('\0', start);
        arguments.push_back(recorded.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

class CommandThroughShell : public testing::TestWithParam<std::string> {};

TEST_P(CommandThroughShell, ReachesTheProgramAsOneLiteralArgument) {
    const TempFolder folder;
    const std::string command = launcher::commandFor(COMMAND_RECORDER, GetParam());
    // Comparing the whole list catches a path split at blanks, which gives several entries, as
    // well as one that was expanded.
    EXPECT_EQ(argumentsThroughShell(command, folder), std::vector<std::string>{GetParam()})
        << command;
}

INSTANTIATE_TEST_SUITE_P(Table, CommandThroughShell,
                         testing::Values("/Games/My Game.app/Contents/Resources/game.json"s,
                                         "  two  blanks  "s, "quote\"d"s, "\"\""s, "$HOME"s,
                                         "${HOME}"s, "$(touch pwned)"s, "$"s, "`touch pwned`"s,
                                         "back\\slash"s, "trailing\\"s, "\\\""s, "\\$HOME"s,
                                         "new\nline"s, "tab\there"s, "'single'"s, "!! !$"s,
                                         "*?[a]~"s, "a;b|c&d>e"s, "caf\xC3\xA9"s,
                                         "all \" $ ` \\ \n \t"s));

TEST(CommandThroughShell, RunsNothingFromThePath) {
    const TempFolder folder;
    // The result is ignored because only side effects count here. A shell that did not run still
    // fails the test inside the helper, so a missing file cannot pass for success.
    argumentsThroughShell(launcher::commandFor(COMMAND_RECORDER, "$(touch pwned)`touch pwned`"),
                          folder);
    EXPECT_FALSE(std::filesystem::exists(folder / "pwned"));
}

} // namespace
