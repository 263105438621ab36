/*
 * Builds the shell command text for Tollwick from inside out: the argument is escaped, put between
 * double quotes, then set after the executable's path.
 */
#include "Launcher/Command.h"

#include "Launcher/SupportPaths.h"

namespace launcher {

std::string escapedForDoubleQuotes(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        // For example, a$b"c becomes a\$b\"c, which the shell reads back as a$b"c.
        if (c == '\\' || c == '"' || c == '$' || c == '`') {
            escaped.push_back('\\');
        }
        escaped.push_back(c);
    }
    return escaped;
}

std::string commandFor(const std::string& executable, const std::string& argument) {
    return executable + " \"" + escapedForDoubleQuotes(argument) + "\"";
}

std::string tollwickCommand(const std::string& descriptorPath) {
    return commandFor(tollwickExecutablePath, descriptorPath);
}

} // namespace launcher
