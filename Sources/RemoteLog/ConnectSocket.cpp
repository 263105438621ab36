#include "RemoteLog/ConnectSocket.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace log4cplus::helpers::timed {

namespace {

using Clock = std::chrono::steady_clock;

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

// One asynchronous lookup. The resolver writes into it until it is done, so
// one that could not be cancelled in time is kept until it finishes.
struct Lookup {
    std::string host;
    std::string service;
    addrinfo hints{};
    gaicb request{};
    addrinfo* result() const { return request.ar_result; }
    ~Lookup() {
        if (request.ar_result != nullptr)
            ::freeaddrinfo(request.ar_result);
    }
};

std::mutex abandonedMutex;
std::list<std::unique_ptr<Lookup>> abandoned;

void abandon(std::unique_ptr<Lookup> lookup) {
    std::lock_guard lock(abandonedMutex);
    abandoned.push_back(std::move(lookup));
}

void reapAbandoned() {
    std::lock_guard lock(abandonedMutex);
    abandoned.remove_if([](const std::unique_ptr<Lookup>& lookup) {
        return ::gai_error(&lookup->request) != EAI_INPROGRESS;
    });
}

timespec remainingUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
    if (left.count() <= 0)
        return {0, 0};
    return {static_cast<time_t>(left.count() / 1000000000),
            static_cast<long>(left.count() % 1000000000)};
}

// Waits for the lookup until deadline; false when it is not done by then.
bool awaitLookup(Lookup& lookup, Clock::time_point deadline) {
    const gaicb* list[] = {&lookup.request};
    for (;;) {
        const int error = ::gai_error(&lookup.request);
        if (error != EAI_INPROGRESS)
            return error == 0;
        const timespec left = remainingUntil(deadline);
        if (left.tv_sec == 0 && left.tv_nsec == 0)
            return false;
        ::gai_suspend(list, 1, &left);
    }
}

// Resolves host within CONNECT_TIMEOUT_SECONDS; nullptr when that fails.
// A numeric address is taken at once, without the resolver's thread.
std::unique_ptr<Lookup> resolve(const tstring& host, unsigned short port, bool udp, bool ipv6) {
    reapAbandoned();
    auto lookup = std::make_unique<Lookup>();
    lookup->host = host;
    lookup->service = std::to_string(port);
    lookup->hints.ai_family = ipv6 ? AF_INET6 : AF_INET;
    lookup->hints.ai_socktype = udp ? SOCK_DGRAM : SOCK_STREAM;
    lookup->hints.ai_protocol = udp ? IPPROTO_UDP : IPPROTO_TCP;
    lookup->hints.ai_flags = AI_NUMERICSERV;
    lookup->request.ar_name = lookup->host.c_str();
    lookup->request.ar_service = lookup->service.c_str();
    lookup->request.ar_request = &lookup->hints;
    lookup->hints.ai_flags = AI_NUMERICSERV | AI_NUMERICHOST;
    if (::getaddrinfo(lookup->host.c_str(), lookup->service.c_str(), &lookup->hints,
                      &lookup->request.ar_result) == 0)
        return lookup;
    lookup->request.ar_result = nullptr;
    lookup->hints.ai_flags = AI_NUMERICSERV;
    gaicb* list[] = {&lookup->request};
    if (::getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0)
        return nullptr;
    const auto deadline = Clock::now() + std::chrono::seconds(CONNECT_TIMEOUT_SECONDS);
    if (awaitLookup(*lookup, deadline))
        return lookup;
    if (::gai_cancel(&lookup->request) == EAI_NOTCANCELED)
        abandon(std::move(lookup));
    return nullptr;
}

enum class Outcome { connected, failed, timed_out };

void setBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// Waits for the connection's outcome; EINTR does not restart the limit.
Outcome awaitConnect(int fd) {
    const auto deadline = Clock::now() + std::chrono::seconds(CONNECT_TIMEOUT_SECONDS);
    pollfd pending{fd, POLLOUT, 0};
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        const int ready =
            ::poll(&pending, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (ready > 0)
            break;
        if (ready == 0)
            return Outcome::timed_out;
        if (errno != EINTR)
            return Outcome::failed;
    }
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
Outcome connect_with_timeout(socket_holder& holder, const addrinfo& address) {
    const int fd = holder.get();
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0 && errno != EINPROGRESS)
        return Outcome::failed;
    const Outcome outcome = awaitConnect(fd);
    if (outcome == Outcome::connected)
        setBlocking(fd);
    return outcome;
}

} // namespace

SOCKET_TYPE connectSocket(const tstring& host, unsigned short port, bool udp, bool ipv6,
                          SocketState& state) {
    const auto lookup = resolve(host, port, udp, ipv6);
    if (!lookup)
        return INVALID_SOCKET_VALUE;
    socket_holder holder;
    for (const addrinfo* address = lookup->result(); address != nullptr;
         address = address->ai_next) {
        // Close-on-exec from the start, so a child started meanwhile on
        // another thread never inherits the connection.
        holder.reset(::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC,
                              address->ai_protocol));
        if (holder.get() < 0)
            continue;
        const Outcome outcome = connect_with_timeout(holder, *address);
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
