#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace log4cplus {

// The extent of the next batch: the oldest queued lines, in order, up to
// MAX_BATCH_MESSAGES lines and MAX_BATCH_SIZE bytes. The first line that
// does not fit ends the batch.
struct BatchExtent {
    std::size_t count = 0;
    std::size_t bytes = 0;
};
BatchExtent nextBatch(const std::deque<std::string>& messages);

// Appends the next batch to body (given empty); count gets the number of
// lines taken. The queue is not changed.
void buildBatch(const std::deque<std::string>& messages, std::string& body, std::size_t& count);

// The bulk POST of body to host's collector under token.
std::string buildRequest(const std::string& body, const std::string& host,
                         const std::string& token);

// The same request's head, up to the empty line, for a body of bodyBytes
// bytes, written over head (whose capacity is reused).
void buildRequestHead(std::string& head, std::size_t bodyBytes, const std::string& host,
                      const std::string& token);

// Removes count lines (or all, when fewer are queued) from the front.
void popMessages(std::deque<std::string>& messages, std::size_t count);

} // namespace log4cplus
