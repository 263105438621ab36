/*
 * Moves bytes over a socket against a fixed deadline. writeAll and readSome use non-blocking calls
 * and leave the waiting to await, which polls for the time left. The deadline is absolute, so
 * retries and partial transfers do not extend it.
 */
#include "RemoteLog/SocketIo.h"

#include <cerrno>

#include <poll.h>
#include <sys/socket.h>

namespace log4cplus::io {

namespace {

// Peeks at the descriptor of log4cplus's socket, which keeps it protected.
struct SocketAccess : helpers::Socket {
    // Naming the member through the derived class satisfies the protected access check, and the
    // resulting pointer still applies to a plain Socket.
    static helpers::SOCKET_TYPE of(const helpers::Socket& socket) {
        return socket.*(&SocketAccess::sock);
    }
};

int millisUntil(Clock::time_point deadline) {
    // Rounds up, so 0.4 ms left becomes 1 and not a poll that returns at once; a deadline already
    // passed gives 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// The pieces that remain once sent bytes of them have gone out.
std::span<iovec> consumed(std::span<iovec> pieces, std::size_t sent) {
    // With pieces of 10 and 20 bytes and 15 sent, the first is dropped and the second starts 5
    // bytes in with 15 left. Empty pieces at the front go even when sent is 0, which lets writeAll
    // finish when there is nothing to send.
    while (!pieces.empty() && sent >= pieces.front().iov_len) {
        sent -= pieces.front().iov_len;
        pieces = pieces.subspan(1);
    }
    if (!pieces.empty()) {
        pieces.front().iov_base = static_cast<char*>(pieces.front().iov_base) + sent;
        pieces.front().iov_len -= sent;
    }
    return pieces;
}

} // namespace

bool await(int fd, short events, Clock::time_point deadline) {
    pollfd entry{fd, events, 0};
    for (;;) {
        const int timeout = millisUntil(deadline);
        const int ready = ::poll(&entry, 1, timeout);
        // Also true for POLLERR or POLLHUP; the caller's next send or receive then finds out what
        // happened.
        if (ready > 0)
            return true;
        if (ready == 0) {
            errno = ETIMEDOUT;
            return false;
        }
        if (errno != EINTR)
            return false;
    }
}

helpers::SOCKET_TYPE descriptorOf(const helpers::Socket& socket) {
    return SocketAccess::of(socket);
}

bool writeAll(helpers::SOCKET_TYPE fd, std::span<iovec> pieces, Clock::time_point deadline) {
    const int descriptor = static_cast<int>(fd);
    pieces = consumed(pieces, 0);
    while (!pieces.empty()) {
        msghdr message{};
        message.msg_iov = pieces.data();
        message.msg_iovlen = pieces.size();
        const ssize_t sent = ::sendmsg(descriptor, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            pieces = consumed(pieces, static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (!await(descriptor, POLLOUT, deadline))
            return false;
    }
    return true;
}

bool idle(helpers::SOCKET_TYPE fd) {
    char byte = 0;
    // A result of 0 means end of stream and 1 means unread data, which the peek leaves in place;
    // neither counts as idle.
    return ::recv(static_cast<int>(fd), &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 &&
           (errno == EAGAIN || errno == EWOULDBLOCK);
}

long readSome(helpers::SOCKET_TYPE fd, char* buffer, std::size_t size, Clock::time_point deadline) {
    const int descriptor = static_cast<int>(fd);
    for (;;) {
        if (!await(descriptor, POLLIN, deadline))
            return -1;
        const ssize_t got = ::recv(descriptor, buffer, size, MSG_DONTWAIT);
        if (got >= 0)
            return static_cast<long>(got);
        if (errno != EAGAIN && errno != EINTR)
            return -1;
    }
}

} // namespace log4cplus::io
