#pragma once

#include <cstddef>

namespace log4cplus {

// Limits of what the log service takes, shared by the line builder, the queue
// and the sender.

// The longest JSON line that is queued, and the most message bytes one takes.
inline constexpr std::size_t MAX_MESSAGE_SIZE = 921600;
// The most lines queued; a push past it drops the oldest line.
inline constexpr std::size_t MAX_BUFFERED_MESSAGES = 1000;
// The most lines in one request, and the queue length that sends at once.
inline constexpr std::size_t MAX_BATCH_MESSAGES = 20;
// The most body bytes in one request, and the queued total above which a
// send starts at once.
inline constexpr std::size_t MAX_BATCH_SIZE = 4608000;

} // namespace log4cplus
