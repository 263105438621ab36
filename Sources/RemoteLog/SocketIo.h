#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <span>

#include <sys/uio.h>

#include <log4cplus/helpers/socket.h>

// Whole writes and bounded reads on a connected blocking socket. Every call
// is limited by a deadline and never raises SIGPIPE.
namespace log4cplus::io {

using Clock = std::chrono::steady_clock;

// The deadline of a wait that lasts at most limit from now and ends by end.
inline Clock::time_point deadlineWithin(std::chrono::milliseconds limit, Clock::time_point end) {
    return std::min(Clock::now() + limit, end);
}

// Waits until fd is ready for events, restarting after signals with the
// time that is left; false on an error, or with errno ETIMEDOUT when the
// deadline passes.
bool await(int fd, short events, Clock::time_point deadline);

// The descriptor that a log4cplus socket holds.
helpers::SOCKET_TYPE descriptorOf(const helpers::Socket& socket);

// Writes all the pieces, in order, by deadline, with as few system calls as
// the socket's buffer allows; false on an error or when time runs out. The
// pieces are used up as they go out.
bool writeAll(helpers::SOCKET_TYPE fd, std::span<iovec> pieces, Clock::time_point deadline);

// Whether the connection can carry another request: nothing waits to be
// read, and the peer has neither ended its stream nor reset it. Never waits.
bool idle(helpers::SOCKET_TYPE fd);

// Reads what has arrived, waiting for something until deadline: the byte
// count, 0 at end of stream, -1 on an error or when time runs out.
long readSome(helpers::SOCKET_TYPE fd, char* buffer, std::size_t size, Clock::time_point deadline);

} // namespace log4cplus::io
