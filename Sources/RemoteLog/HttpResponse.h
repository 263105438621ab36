#pragma once

#include <cstddef>
#include <optional>

#include <log4cplus/helpers/socket.h>

#include "RemoteLog/SocketIo.h"

namespace log4cplus::http {

// The final answer to one request.
struct Answer {
    unsigned status = 0;
    // false when the service closes the connection after this answer
    // ("Connection: close", HTTP/1.0) or sent more than the answer.
    bool keepAlive = false;
};

// The most bytes of one answer, interim answers included.
inline constexpr std::size_t MAX_RESPONSE_SIZE = 1024 * 1024;
// The bytes asked for by each read of an answer.
inline constexpr std::size_t RESPONSE_BUFFER_SIZE = 16 * 1024;

/**
 * Reads one whole answer from fd by deadline: status line, headers and body
 * (by Content-Length, chunked, or up to the end of the stream), skipping
 * 1xx interim answers. Nothing when the stream ends or fails first, time
 * runs out, the bytes are not HTTP, or the answer passes MAX_RESPONSE_SIZE.
 */
std::optional<Answer> readAnswer(helpers::SOCKET_TYPE fd, io::Clock::time_point deadline);

} // namespace log4cplus::http
