#pragma once

#include <string>

namespace launcher {

// `text` with a backslash before each backslash, double quote, dollar sign
// and backquote: the characters that keep a special meaning between double
// quotes in the POSIX shell. Everything else, line ends included, is kept.
std::string escapedForDoubleQuotes(const std::string& text);

// A shell command that runs `executable` with `argument` as its one argument,
// taken literally: the executable, a blank, then the argument escaped between
// double quotes. The executable itself goes in as it is.
std::string commandFor(const std::string& executable, const std::string& argument);

// The command that hands the descriptor at `descriptorPath` to Tollwick.
std::string tollwickCommand(const std::string& descriptorPath);

} // namespace launcher
