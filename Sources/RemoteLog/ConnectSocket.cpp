#include "RemoteLog/ConnectSocket.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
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

// One lookup on a thread of its own, so that the caller can stop waiting.
// The thread keeps the lookup alive until the resolver returns.
struct Lookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    addrinfo* result = nullptr;
    ~Lookup() {
        if (result != nullptr)
            ::freeaddrinfo(result);
    }
};

addrinfo hintsFor(bool udp, bool ipv6, int flags) {
    addrinfo hints{};
    hints.ai_family = ipv6 ? AF_INET6 : AF_INET;
    hints.ai_socktype = udp ? SOCK_DGRAM : SOCK_STREAM;
    hints.ai_protocol = udp ? IPPROTO_UDP : IPPROTO_TCP;
    hints.ai_flags = flags;
    return hints;
}

// Resolves host by deadline; nullptr when that fails. A numeric address is
// taken at once, without a thread.
std::shared_ptr<Lookup> resolve(const tstring& host, unsigned short port, bool udp, bool ipv6,
                                io::Clock::time_point deadline) {
    auto lookup = std::make_shared<Lookup>();
    const std::string service = std::to_string(port);
    const addrinfo numeric = hintsFor(udp, ipv6, AI_NUMERICSERV | AI_NUMERICHOST);
    if (::getaddrinfo(host.c_str(), service.c_str(), &numeric, &lookup->result) == 0)
        return lookup;
    lookup->result = nullptr;

    const addrinfo hints = hintsFor(udp, ipv6, AI_NUMERICSERV);
    try {
        std::thread([lookup, host, service, hints] {
            addrinfo* result = nullptr;
            if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &result) != 0)
                result = nullptr;
            std::lock_guard lock(lookup->mutex);
            lookup->result = result;
            lookup->done = true;
            lookup->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return nullptr; // no thread to be had: as a failed lookup
    }
    std::unique_lock lock(lookup->mutex);
    if (!lookup->finished.wait_until(lock, deadline, [&] { return lookup->done; }) ||
        lookup->result == nullptr)
        return nullptr;
    return lookup;
}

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
                          SocketState& state, const ConnectLimits& limits,
                          io::Clock::time_point end) {
    const auto lookup = resolve(host, port, udp, ipv6, io::deadlineWithin(limits.lookup, end));
    if (!lookup)
        return INVALID_SOCKET_VALUE;
    socket_holder holder;
    for (const addrinfo* address = lookup->result; address != nullptr; address = address->ai_next) {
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
