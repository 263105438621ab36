#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace log4cplus {

// The log service appender's queue of finished JSON lines, oldest first.
// The caller holds the appender's access_mutex.

// Adds a copy of the line at the back; past MAX_BUFFERED_MESSAGES lines the
// oldest one is dropped, with a report.
void pushMessage(std::deque<std::string>& messages, const std::string& message);

// The same, taking the line itself instead of a copy.
void pushMessage(std::deque<std::string>& messages, std::string&& message);

// The byte length of all queued lines together.
std::size_t totalSize(const std::deque<std::string>& messages);

} // namespace log4cplus
