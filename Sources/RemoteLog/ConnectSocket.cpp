#include "RemoteLog/ConnectSocket.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "RemoteLog/SocketIo.h"

namespace log4cplus::helpers::timed {

namespace {

// Owns at most one descriptor; closes it when given another or when
// destroyed, keeping errno as it was.
class socket_holder {
public:
    socket_holder() = default;
    socket_holder(const socket_holder&) = delete;
    socket_holder& operator=(const socket_holder&) = delete;
    ~socket_holder() { reset(-1); }

    void reset(int descriptor) {
        if (fd >= 0) {
            const int saved = errno;
            ::close(fd);
            errno = saved;
        }
        fd = descriptor;
    }
    int get() const { return fd; }
    int detach() { return std::exchange(fd, -1); }

private:
    int fd = -1;
};

enum class Outcome { connected, failed, timed_out };

void setBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// Waits for the connection's outcome; a signal does not restart the limit.
Outcome awaitConnect(int fd, io::Clock::time_point deadline) {
    if (!io::await(fd, POLLOUT, deadline))
        return errno == ETIMEDOUT ? Outcome::timed_out : Outcome::failed;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return Outcome::failed;
    if (error != 0) {
        errno = error;
        return Outcome::failed;
    }
    return Outcome::connected;
}

// One non-blocking connect to address and the wait for it; the descriptor
// is back in blocking mode when the connection is made.
Outcome connect_with_timeout(socket_holder& holder, const addrinfo& address,
                             io::Clock::time_point deadline) {
    const int fd = holder.get();
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0 && errno != EINPROGRESS)
        return Outcome::failed;
    const Outcome outcome = awaitConnect(fd, deadline);
    if (outcome == Outcome::connected)
        setBlocking(fd);
    return outcome;
}

} // namespace

SOCKET_TYPE connectSocket(const tstring& host, unsigned short port, bool udp, bool ipv6,
                          SocketState& state, NameLookup& names, const ConnectLimits& limits,
                          io::Clock::time_point end) {
    const auto addresses =
        names.resolve(host, port, udp, ipv6, io::deadlineWithin(limits.lookup, end));
    socket_holder holder;
    for (const addrinfo* address = addresses.get(); address != nullptr;
         address = address->ai_next) {
        // Close-on-exec from the start, so a child started meanwhile on
        // another thread never inherits the connection.
        holder.reset(::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC,
                              address->ai_protocol));
        if (holder.get() < 0)
            continue;
        const Outcome outcome =
            connect_with_timeout(holder, *address, io::deadlineWithin(limits.wait, end));
        if (outcome == Outcome::connected) {
            state = ok;
            return holder.detach();
        }
        if (outcome == Outcome::timed_out) {
            errno = ETIMEDOUT;
            break;
        }
    }
    return INVALID_SOCKET_VALUE;
}

} // namespace log4cplus::helpers::timed
