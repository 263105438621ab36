#pragma once

#include <string>
#include <utility>

#include <fmt/format.h>

namespace platform {

// Writes one entry to the system log (syslog) and, as the Mac's NSLog does
// when run from a terminal, to standard error with a prefix:
//   2024-05-01 12:34:56.789 launcher[1234:1234] message
void systemLog(const std::string& message);

// The entry as standard error shows it, ending in a line end.
std::string systemLogLine(const std::string& message);

template <typename... Args> void systemLog(fmt::format_string<Args...> format, Args&&... args) {
    systemLog(fmt::format(format, std::forward<Args>(args)...));
}

} // namespace platform
