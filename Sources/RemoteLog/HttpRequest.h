#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace log4cplus {

// Appends the next batch to body (given empty): the oldest queued lines, in
// order, up to MAX_BATCH_MESSAGES lines and MAX_BATCH_SIZE bytes; count gets
// the number of lines taken. The first line that does not fit ends the
// batch. The queue is not changed.
void buildBatch(const std::deque<std::string>& messages, std::string& body, std::size_t& count);

// The bulk POST of body to host's collector under token.
std::string buildRequest(const std::string& body, const std::string& host,
                         const std::string& token);

// The same request, written over request (whose capacity is reused).
void buildRequestInto(std::string& request, const std::string& body, const std::string& host,
                      const std::string& token);

// Removes count lines (or all, when fewer are queued) from the front.
void popMessages(std::deque<std::string>& messages, std::size_t count);

} // namespace log4cplus
