/*
 * Resolves a host by a deadline by handing getaddrinfo, which takes no time limit, to a detached
 * thread. resolve() first tries the host as a numeric address on the calling thread; otherwise
 * start() launches the lookup and awaitRunning() waits for it. Thread and caller share one
 * Pending, whose mutex guards done and result.
 */
#include "RemoteLog/NameLookup.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>

namespace log4cplus::helpers::timed {

// One lookup, shared by its thread and the waiting caller.
struct NameLookup::Pending {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    addrinfo* result = nullptr;
    // Runs once the thread, the client and any returned address list have let go, so a result that
    // arrives after the caller gave up is freed too.
    ~Pending() {
        if (result != nullptr)
            ::freeaddrinfo(result);
    }
};

namespace {

addrinfo hintsFor(bool udp, bool ipv6, int flags) {
    addrinfo hints{};
    hints.ai_family = ipv6 ? AF_INET6 : AF_INET;
    hints.ai_socktype = udp ? SOCK_DGRAM : SOCK_STREAM;
    hints.ai_protocol = udp ? IPPROTO_UDP : IPPROTO_TCP;
    hints.ai_flags = flags;
    return hints;
}

void freeList(const addrinfo* list) {
    ::freeaddrinfo(const_cast<addrinfo*>(list));
}

} // namespace

NameLookup::Addresses NameLookup::resolve(const tstring& host, unsigned short port, bool udp,
                                          bool ipv6, io::Clock::time_point deadline) {
    const std::string service = std::to_string(port);
    const addrinfo numeric = hintsFor(udp, ipv6, AI_NUMERICSERV | AI_NUMERICHOST);
    addrinfo* list = nullptr;
    // AI_NUMERICHOST rules out a name query, so a numeric host is answered even while an earlier
    // lookup hangs.
    if (::getaddrinfo(host.c_str(), service.c_str(), &numeric, &list) == 0)
        return Addresses(list, freeList);
    if (stillRunning() || !start(host, service, hintsFor(udp, ipv6, AI_NUMERICSERV)))
        return nullptr;
    return awaitRunning(deadline);
}

bool NameLookup::stillRunning() const {
    if (!running)
        return false;
    std::lock_guard lock(running->mutex);
    return !running->done;
}

bool NameLookup::start(const tstring& host, const std::string& service, const addrinfo& hints) {
    auto lookup = std::make_shared<Pending>();
    try {
        // The lambda captures copies, because the detached thread can outlive the caller's
        // arguments and this client.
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
        return false; // no thread to be had: as a failed lookup
    }
    running = std::move(lookup);
    return true;
}

NameLookup::Addresses NameLookup::awaitRunning(io::Clock::time_point deadline) {
    // This copy keeps the mutex alive after running is reset below, until the lock has been
    // released.
    const std::shared_ptr<Pending> lookup = running;
    std::unique_lock lock(lookup->mutex);
    if (!lookup->finished.wait_until(lock, deadline, [&] { return lookup->done; }))
        return nullptr; // still running: the next call finds it so
    running.reset();
    if (lookup->result == nullptr)
        return nullptr;
    // Shares ownership of the Pending but points at its list, so ~Pending frees the list and
    // freeList is not needed here.
    return Addresses(lookup, lookup->result);
}

} // namespace log4cplus::helpers::timed
