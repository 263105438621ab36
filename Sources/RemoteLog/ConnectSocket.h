#pragma once

#include <chrono>

#include <log4cplus/helpers/socket.h>
#include <log4cplus/tstring.h>

#include "RemoteLog/NameLookup.h"
#include "RemoteLog/SocketIo.h"

// The appender's client connect with time limits. log4cplus exports a
// connectSocket of its own that its sockets call through the dynamic linker,
// so ours lives in a namespace of its own and never replaces the library's.
namespace log4cplus::helpers::timed {

// The seconds that the name lookup, and the connect to each address, wait at
// most by default.
inline constexpr int CONNECT_TIMEOUT_SECONDS = 3;

// The waits of one connect: the name lookup's, and each address's connect.
struct ConnectLimits {
    std::chrono::milliseconds lookup = std::chrono::seconds(CONNECT_TIMEOUT_SECONDS);
    std::chrono::milliseconds wait = std::chrono::seconds(CONNECT_TIMEOUT_SECONDS);
};

/**
 * Connects to host:port and returns a blocking, close-on-exec descriptor,
 * setting state to ok; INVALID_SOCKET_VALUE (state unchanged) when names
 * does not resolve the host within limits.lookup (or is still busy with an
 * earlier lookup) or no address takes the connection.
 *
 * The addresses are tried in order. An address whose connect fails moves the
 * walk on; one that is still not connected after limits.wait ends it as a
 * failure, so a call waits that long at most once. No wait goes past end.
 */
SOCKET_TYPE connectSocket(const tstring& host, unsigned short port, bool udp, bool ipv6,
                          SocketState& state, NameLookup& names, const ConnectLimits& limits,
                          io::Clock::time_point end);

} // namespace log4cplus::helpers::timed
