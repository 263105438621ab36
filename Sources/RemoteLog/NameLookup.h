#pragma once

#include <memory>

#include <netdb.h>

#include <log4cplus/tstring.h>

#include "RemoteLog/SocketIo.h"

namespace log4cplus::helpers::timed {

/**
 * The name lookups of one client, each with a deadline, one at a time.
 *
 * A lookup runs on a thread of its own, so that the caller can stop waiting;
 * the thread goes on until the resolver returns. While it does, resolve()
 * starts no further lookup and fails at once: a resolver that hangs holds
 * one thread, not one per attempt. A numeric address needs no lookup.
 * Use it from one thread at a time.
 */
class NameLookup {
public:
    // A resolved address list, freed with its last holder.
    using Addresses = std::shared_ptr<const addrinfo>;

    // The IPv6 or IPv4, TCP or UDP addresses of host:port by deadline;
    // empty when the lookup fails or runs out of time, or while an earlier
    // lookup is still running.
    Addresses resolve(const tstring& host, unsigned short port, bool udp, bool ipv6,
                      io::Clock::time_point deadline);

private:
    struct Pending;

    bool stillRunning() const;
    bool start(const tstring& host, const std::string& service, const addrinfo& hints);
    Addresses awaitRunning(io::Clock::time_point deadline);

    // The lookup whose thread may still be running; empty otherwise.
    std::shared_ptr<Pending> running;
};

} // namespace log4cplus::helpers::timed
